#pragma once

#include "base/containers/String.h"
#include "base/system/PadReading.h"

#include <cstdint>

// The base of the game's controllers.
class ControllerDevice
{
public:
    static constexpr int kKindPad = 16;

    ControllerDevice() = default;
    ControllerDevice(const ControllerDevice&) = delete;
    ControllerDevice& operator=(const ControllerDevice&) = delete;
    virtual ~ControllerDevice();

    [[nodiscard]] virtual bool Open(int port) = 0;
    virtual void Close() = 0;
    virtual bool IsConnected() = 0;
    // Fills the reading; true when it is valid.
    virtual bool Update(PadReading* out) = 0;
    virtual void SetDeadZones(float leftX, float leftY, float rightX, float rightY) = 0;

    uint8_t mOpen = 0;
    String mName;
    int mKind = 0;
    // Set once the controller reports pressure-sensitive buttons.
    uint8_t mPressureMode = 0;
    uint8_t mFlags[3] = {};
};

// A DualShock 2 controller through the pad library. While any pad is open the serial-I/O and pad modules stay
// loaded on the I/O processor. A small state machine, one step per frame, brings the controller into analog mode with
// its motors and pressure-sensitive buttons enabled; then each frame's report becomes sticks and button values.
class DualShockPad : public ControllerDevice
{
public:
    using Step = void (DualShockPad::*)();

    DualShockPad();
    ~DualShockPad() override;

    [[nodiscard]] bool Open(int port) override;
    [[nodiscard]] virtual bool Open(int port, int slot);
    void Close() override;
    bool IsConnected() override;
    bool Update(PadReading* out) override;
    // Each dead zone is the size of its argument, at most 1.
    void SetDeadZones(float leftX, float leftY, float rightX, float rightY) override;

    // The steps.
    void CheckMode();
    void CheckAnalogCapable();
    void SetAnalogMode();
    void WaitAnalogMode();
    void AlignActuators();
    void WaitAlignActuators();
    void CheckPressure();
    void EnterPressureMode();
    void WaitPressureMode();
    void Read();

    Step mStep = &DualShockPad::CheckMode;
    uint8_t mStable = 0;
    uint8_t mValid = 0;
    PadReading* mReading = nullptr;
    // Byte 0 the small motor (0 off, 1 on), byte 1 the large motor's strength.
    uint8_t mActuators[6] = {};
    uint8_t mAlignment[6] = {};
    int mPort = -1;
    int mSlot = -1;
    void* mDmaBuffer = nullptr;
    // Left X, left Y, right X, right Y.
    float mDeadZone[4] = {};

    // The open pad of a port and the number of pads open on it.
    static DualShockPad* GetOpenPad(int port);
    static int GetOpenCount(int port);

private:
    float Axis(uint8_t value, int deadZone) const;
};

DualShockPad* CreatePadDevice();

// Drives the motors; nothing is sent when the values are those sent last. strength 0..1 (clamped).
void SetActuator(DualShockPad* pad, uint8_t small, float strength);

// The reference count of the pad modules on the I/O processor.
class PadModules
{
public:
    static bool AddRef();
    static void Release();
    static int GetRefCount();
};
