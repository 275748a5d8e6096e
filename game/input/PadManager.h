#pragma once

#include "base/system/PadDevice.h"
#include "entity/services/PadManagerService.h"

#include <cstdint>
#include <memory>

class UsbKeyboard;
class UsbMouse;

// The process's one pad manager: the pad device of each of the two controller ports (opened on slot 0 by Initialize;
// a pad that did not open is left out) with the in-use mark of each port, and, when the settings ask for them, the USB
// mouse and keyboard. Built on first use, emptied by Shutdown (again harmless), never destroyed. The application polls
// the keyboard every frame; the menus read its events. Main thread only.
class PadManager : public PadManagerService
{
public:
    static PadManager& GetInstance();

    // Creates the devices: the mouse when asked (left out when it does not open), the keyboard when asked, then the
    // pads of port 0 and port 1. Every port is free afterwards.
    void Initialize(bool useMouse, bool useKeyboard);
    // Deletes the keyboard, the mouse, then the pads of port 0 and 1.
    void Shutdown();

    static constexpr int kPorts = 2;

    // The port's pad; null for a port without one, and for ports outside 0 and 1.
    DualShockPad* GetPad(int port);
    // The port's pad, marking the port in use; null (and the port stays free) without one.
    DualShockPad* AcquirePad(int port) override;
    // The port's in-use mark, which is cleared; false for ports outside 0 and 1.
    bool ReleasePad(int port) override;
    // True when a controller is plugged into the port and ready.
    bool IsPadConnected(int port);

    UsbMouse* GetMouse() const { return mMouse.get(); }
    UsbKeyboard* GetKeyboard() const { return mKeyboard.get(); }
    bool IsPortInUse(int port) const { return IsPort(port) && mPorts[port].mInUse != 0; }

private:
    struct Port
    {
        std::unique_ptr<DualShockPad> mPad;
        uint8_t mInUse = 0;
    };

    PadManager();
    ~PadManager() override;
    static bool IsPort(int port) { return port >= 0 && port < kPorts; }

    Port mPorts[kPorts];
    std::unique_ptr<UsbMouse> mMouse;
    std::unique_ptr<UsbKeyboard> mKeyboard;
};
