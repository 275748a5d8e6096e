#pragma once

#include "host/pad/HostPadLibrary.h"

#include <cstdint>
#include <initializer_list>

// A game controller that exists only inside SDL (its virtual joystick driver), for tests of the SDL back end without
// any hardware. Buttons and axes are numbered as SDL's game controllers number them.
class HostSdlVirtualController
{
public:
    enum Button
    {
        ButtonA,
        ButtonB,
        ButtonX,
        ButtonY,
        ButtonBack,
        ButtonGuide,
        ButtonStart,
        ButtonLeftStick,
        ButtonRightStick,
        ButtonLeftShoulder,
        ButtonRightShoulder,
        ButtonDpadUp,
        ButtonDpadDown,
        ButtonDpadLeft,
        ButtonDpadRight,
        ButtonCount,
    };

    enum Axis
    {
        AxisLeftX,
        AxisLeftY,
        AxisRightX,
        AxisRightY,
        AxisTriggerLeft,
        AxisTriggerRight,
        AxisCount,
    };

    HostSdlVirtualController();
    ~HostSdlVirtualController();
    HostSdlVirtualController(const HostSdlVirtualController&) = delete;
    HostSdlVirtualController& operator=(const HostSdlVirtualController&) = delete;

    bool IsAttached() const { return mJoystick != nullptr; }
    // Values take effect at SDL's next joystick update.
    void SetAxis(int axis, int16_t value);
    void SetButton(int button, bool pressed);

    // The last rumble asked of it, and how many times the motors were changed.
    uint16_t mLowRumble = 0;
    uint16_t mHighRumble = 0;
    int mRumbles = 0;

    // Brings SDL's video up on its dummy driver (keyboard state without a display); false when that fails.
    [[nodiscard]] static bool StartDummyVideo();
    static void StopVideo();
    // The keyboard's input, as the back end maps it, for the named keys held down (SDL key names).
    static HostPadInput KeyboardInput(std::initializer_list<const char*> keys);

private:
    static int Rumble(void* self, uint16_t low, uint16_t high);

    int mDeviceIndex = -1;
    void* mJoystick = nullptr;
};
