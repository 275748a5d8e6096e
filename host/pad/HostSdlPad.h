#pragma once

#include "host/pad/HostPadLibrary.h"

#include <cstdint>

union SDL_Event;

// The pad library over SDL2: port 0 is the first game controller SDL knows a mapping for, merged with the keyboard;
// port 1 the second controller. Either shows as a DualShock 2 in analog mode that offers two motors and pressure-
// sensitive buttons; requests complete at once. Controllers may come and go at any time: the host's SDL owner
// (host/sdl) tells of devices arriving and leaving, and each state query has it hand out what is pending, so a port
// follows the devices without waiting for HostPoll. The motor commands become rumble on the controller (large motor:
// low-frequency rumble at its strength; small motor: high-frequency rumble, full or off), renewed while it lasts.
//
// The keyboard (while SDL's video is up, whoever made the window): arrow keys the directional buttons, W A S D the
// left stick, I J K L the right stick, Space cross, E circle, Q square, R triangle, Left Shift L1, Left Ctrl L2,
// Right Shift R1, Right Ctrl R2, F L3, H R3, Return start, Backspace select.
class HostSdlPad : public HostPadLibrary
{
public:
    static constexpr int kPorts = 2;
    // How long one rumble command lasts; it is renewed at half that while the motors stay on.
    static constexpr uint32_t kRumbleMilliseconds = 1000;

    HostSdlPad();
    ~HostSdlPad() override;
    // Listens to the SDL owner under its own address.
    HostSdlPad(const HostSdlPad&) = delete;
    HostSdlPad& operator=(const HostSdlPad&) = delete;

    [[nodiscard]] bool Init() override;
    void End() override;
    bool PortOpen(int port, int slot, void* dmaBuffer) override;
    void PortClose(int port, int slot) override;
    int GetState(int port, int slot) override;
    int GetRequestState(int port, int slot) override;
    int InfoMode(int port, int slot, int term, int index) override;
    bool SetMainMode(int port, int slot, int mode, int lock) override;
    int InfoActuators(int port, int slot) override;
    bool SetActuatorAlign(int port, int slot, const uint8_t alignment[6]) override;
    bool InfoPressMode(int port, int slot) override;
    bool EnterPressMode(int port, int slot) override;
    int Read(int port, int slot, uint8_t report[kHostPadReportSize]) override;
    bool SetActuatorDirect(int port, int slot, const uint8_t data[6]) override;

    // The keyboard's input from a key state array indexed by SDL scan code (count entries).
    static HostPadInput InputFromKeyboard(const uint8_t* keys, int count);
    // A stick axis of SDL (-32768..32767) as a report byte (0..255, centre 128).
    static uint8_t StickByte(int16_t value);
    // Adds one input to another: buttons and pressures combine, a stick away from the centre wins.
    static void Merge(HostPadInput& into, const HostPadInput& from);

    // Whether the port has a game controller now (after the last state query).
    bool HasController(int port) const;

private:
    struct Controller
    {
        void* mHandle = nullptr;
        int32_t mInstance = -1;
        uint8_t mSmall = 0;
        uint8_t mLarge = 0;
        uint32_t mRumbleSent = 0;
    };

    bool ValidPort(int port, int slot) const { return port >= 0 && port < kPorts && slot == 0; }
    bool Connected(int port) const;
    void Refresh();
    void FindControllers();
    static void OnDeviceEvent(const SDL_Event& event, void* self);
    void Rumble(Controller& controller);
    HostPadInput ReadInput(int port) const;

    bool mInitialised = false;
    // Set by a device arriving or leaving (and at Init): only then are the joysticks searched for free ports.
    bool mRosterChanged = false;
    Controller mControllers[kPorts];
    bool mOpen[kPorts] = {};
    bool mPressure[kPorts] = {};
};
