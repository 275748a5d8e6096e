/*
 * Attaches a virtual joystick to SDL so that HostSdlPad can find and read it like a real
 * controller. Axis and button values go in through the opened joystick, and rumble comes back
 * through a callback into the public counters. The controller subsystem is held from a successful
 * constructor to the destructor; after a failed start or attach the setters do nothing.
 */
#include "host/pad/HostSdlVirtualController.h"

#include "host/pad/HostSdlPad.h"
#include "host/sdl/HostSdl.h"

#include <SDL.h>

#include <cstdlib>
#include <vector>

HostSdlVirtualController::HostSdlVirtualController()
{
    if (!HostSdlStart(HostSdlSubsystem::Controllers))
    {
        return;
    }
    SDL_VirtualJoystickDesc description{};
    description.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    description.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    description.naxes = AxisCount;
    description.nbuttons = ButtonCount;
    // One bit for each control: 15 buttons give 0x7fff, and 6 axes give 0x3f below.
    description.button_mask = (1u << ButtonCount) - 1;
    description.axis_mask = (1u << AxisCount) - 1;
    description.name = "Drovmark test controller";
    // SDL hands this address back to the rumble callback, so the object must stay where it is
    // until the device is detached.
    description.userdata = this;
    description.Rumble = [](void* self, Uint16 low, Uint16 high) { return Rumble(self, low, high); };
    mDeviceIndex = SDL_JoystickAttachVirtualEx(&description);
    if (mDeviceIndex < 0)
    {
        // The destructor returns early on a negative index, so the start has to be undone here.
        HostSdlStop(HostSdlSubsystem::Controllers);
        return;
    }
    // If the open fails, the device is still attached: IsAttached says false, yet the destructor
    // detaches it.
    mJoystick = SDL_JoystickOpen(mDeviceIndex);
}

HostSdlVirtualController::~HostSdlVirtualController()
{
    if (mDeviceIndex < 0)
    {
        return;
    }
    SDL_Joystick* joystick = static_cast<SDL_Joystick*>(mJoystick);
    // Read before the close, which invalidates the handle. Without a handle the id is -1, and the
    // loop below takes the first virtual joystick it meets.
    SDL_JoystickID instance = joystick ? SDL_JoystickInstanceID(joystick) : -1;
    if (joystick)
    {
        SDL_JoystickClose(joystick);
    }
    // The device index may have moved since the controller was attached.
    for (int index = 0; index < SDL_NumJoysticks(); ++index)
    {
        if (SDL_JoystickIsVirtual(index) && (instance < 0 || SDL_JoystickGetDeviceInstanceID(index) == instance))
        {
            SDL_JoystickDetachVirtual(index);
            break;
        }
    }
    HostSdlStop(HostSdlSubsystem::Controllers);
}

void HostSdlVirtualController::SetAxis(int axis, int16_t value)
{
    if (mJoystick)
    {
        SDL_JoystickSetVirtualAxis(static_cast<SDL_Joystick*>(mJoystick), axis, value);
    }
}

void HostSdlVirtualController::SetButton(int button, bool pressed)
{
    if (mJoystick)
    {
        SDL_JoystickSetVirtualButton(static_cast<SDL_Joystick*>(mJoystick), button, pressed ? 1 : 0);
    }
}

// Called by SDL with the userdata pointer from the description; returning 0 reports success.
int HostSdlVirtualController::Rumble(void* self, uint16_t low, uint16_t high)
{
    HostSdlVirtualController* controller = static_cast<HostSdlVirtualController*>(self);
    controller->mLowRumble = low;
    controller->mHighRumble = high;
    ++controller->mRumbles;
    return 0;
}

bool HostSdlVirtualController::StartDummyVideo()
{
    // SDL reads the variable while starting video, so it has to be set first. It overrides an
    // existing value and stays set for the process.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    return HostSdlStart(HostSdlSubsystem::Video);
}

void HostSdlVirtualController::StopVideo()
{
    HostSdlStop(HostSdlSubsystem::Video);
}

HostPadInput HostSdlVirtualController::KeyboardInput(std::initializer_list<const char*> keys)
{
    std::vector<uint8_t> state(SDL_NUM_SCANCODES, 0);
    for (const char* key : keys)
    {
        SDL_Scancode code = SDL_GetScancodeFromName(key);
        // Names SDL does not know are skipped. The state array is built by hand, so no video is
        // needed: "W" alone gives a left Y of 0, "W" with "S" gives 128.
        if (code != SDL_SCANCODE_UNKNOWN)
        {
            state[code] = 1;
        }
    }
    return HostSdlPad::InputFromKeyboard(state.data(), int(state.size()));
}
