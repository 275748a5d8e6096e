#pragma once

#include "host/pad/HostPadLibrary.h"

#include <array>
#include <vector>

// The pad library for tests. Each port holds a scripted controller: connected or not, digital-only or able to go
// analog, its actuators and pressure-sensitive buttons, how many frames a request stays busy, refusals and failures,
// and the input its next reports show. A frame passes for a port at each GetState of it (the pad device asks once
// per update); a request completes at the first frame after its latency has run out.
class HostFakePad : public HostPadLibrary
{
public:
    static constexpr int kPorts = 2;

    struct Port
    {
        // The controller.
        bool mConnected = true;
        bool mAnalogCapable = true;
        int mActuators = 2;
        bool mPressureCapable = true;
        // A mode id other than 4 or 7 to answer instead (0: none), for controllers of other kinds.
        int mOtherId = 0;
        // Frames a request stays busy beyond the one it is made in.
        int mLatency = 0;
        // The next requests are refused (the call answers false) this many times.
        int mRefusals = 0;
        // The next request ends failed.
        bool mFailNext = false;
        bool mRefuseOpen = false;
        bool mReadFails = false;
        // Byte 0 of the next reports.
        uint8_t mReportStatus = 0;
        HostPadInput mInput;

        // What the controller is doing.
        bool mAnalog = false;
        bool mPressure = false;
        bool mOpen = false;
        int mRequestState = HostPadRequestComplete;
        int mFramesLeft = 0;
        int mPendingRequest = 0;
        int mPendingMode = 0;
        std::array<uint8_t, 6> mAlignment = {};
        // Every motor command, in order.
        std::vector<std::array<uint8_t, 6>> mMotorCommands;
        int mFrames = 0;
    };

    Port& GetPort(int port) { return mPorts[port < 0 || port >= kPorts ? 0 : port]; }
    // Plugging a controller in starts it in digital mode, as a real one does.
    void SetConnected(int port, bool connected);
    int GetInitCount() const { return mInitCount; }
    int GetEndCount() const { return mEndCount; }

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

private:
    enum Request
    {
        RequestNone,
        RequestMainMode,
        RequestAlign,
        RequestPressure,
    };

    // The controller at a port and slot, or null for an address without one.
    Port* Find(int port, int slot);
    bool StartRequest(Port& port, int request);

    Port mPorts[kPorts];
    int mInitCount = 0;
    int mEndCount = 0;
};
