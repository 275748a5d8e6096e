#pragma once

#include "sound/UsbInputProtocol.h"

#include <cstdint>

// The main program's client of the USB input module Tessiv: binding loads the USB driver module and Tessiv on the I/O
// processor and binds its server once for the program's life; polling issues the state call without waiting, at most
// once per display field, so a state read returns the reply of the call issued one poll earlier. Main thread only.
class UsbInputModule
{
public:
    // True when the module answered the expected version, and at once on every call after a bind. The server bound, the
    // module stays bound even when its version differs (reported, false once); a failure before that is reported and
    // the next call tries again.
    [[nodiscard]] static bool Bind();
    // Copies the reply of the previous call into the state (unless that call is still in flight) and issues the next.
    static void Poll();
    // The state's halves; each polls first when a new display field began. Unbound: the first word is -1.
    static const UsbInputProtocol::KeyboardState* GetKeyboardState();
    static const UsbInputProtocol::MouseState* GetMouseState();
    static bool IsBound();
    // Forgets the binding and the state (the program's starting state), for tests; the processor is left alone.
    static void Reset();
};
