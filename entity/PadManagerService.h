#pragma once

#include "core/world/InstalledService.h"

class DualShockPad;

// The pad manager as the folders beneath the game system call it (the player controllers): the pad of each of the two
// controller ports, null where the port's pad did not open, and the in-use mark a controller sets while it drives an
// actor from the port. Ports outside 0 and 1 have no pad. The game system implements it and the start-up installs
// it; while none is installed, callers have no pad. Main thread only.
class PadManagerService : public InstalledService<PadManagerService>
{
public:
    static constexpr int kPorts = 2;

    virtual ~PadManagerService() = default;

    virtual DualShockPad* GetPad(int port) = 0;
    // The port's pad, marking the port in use; null (and the port stays free) without one.
    virtual DualShockPad* AcquirePad(int port) = 0;
    // The port's in-use mark, which is cleared.
    virtual bool ReleasePad(int port) = 0;
    // True when a controller is plugged into the port and ready.
    virtual bool IsPadConnected(int port) = 0;

protected:
    PadManagerService() = default;
};
