/*
 * Feeds two pad ports from SDL game controllers and the keyboard, and sends motor commands back as
 * SDL rumble. GetState drives it all: it runs Refresh, which dispatches device events, drops
 * detached controllers, fills free ports and renews running rumbles. Read then samples whatever
 * controllers the last GetState left in place, so a caller has to keep querying the state for
 * ports and rumble to stay current. Device events only set mRosterChanged, and the handles in
 * mControllers are opened and closed in Refresh, FindControllers and End. Init must have succeeded
 * before a controller can appear.
 */
#include "host/pad/HostSdlPad.h"

#include "host/sdl/HostSdl.h"

#include <SDL.h>

#include <algorithm>

namespace
{

SDL_GameController* HandleOf(void* handle)
{
    return static_cast<SDL_GameController*>(handle);
}

// A trigger (0..32767) as a pressure; it counts as pressed from a quarter of the way.
uint8_t TriggerPressure(int16_t value)
{
    // The product is taken in int, where 32767 * 255 fits. Half way, 16384 gives 127; the full
    // 32767 gives 255.
    return value <= 0 ? 0 : uint8_t(int(value) * 255 / 32767);
}
// Compared with the scaled pressure, not the axis value: 8224 is the first axis value that scales
// to 64.
constexpr uint8_t kTriggerPressed = 64;

// A scan code beyond the array reads as not pressed, so a short key array is never read past its
// end.
bool Key(const uint8_t* keys, int count, SDL_Scancode code)
{
    return int(code) < count && keys[code];
}

// One digital axis from two keys.
uint8_t KeyAxis(const uint8_t* keys, int count, SDL_Scancode negative, SDL_Scancode positive)
{
    // Opposite keys held together cancel out: 1 - 1 is 0, which gives the centre, 128.
    int value = (Key(keys, count, positive) ? 1 : 0) - (Key(keys, count, negative) ? 1 : 0);
    return value < 0 ? 0 : (value > 0 ? 255 : 128);
}

// The pressure argument is an index into mPressure, or -1 for a button without one. The sources
// here are on or off, so a held button gets the full 255.
void Press(HostPadInput& input, uint16_t button, int pressure)
{
    input.mButtons |= button;
    if (pressure >= 0)
    {
        input.mPressure[pressure] = 255;
    }
}

} // namespace

HostSdlPad::HostSdlPad() = default;

HostSdlPad::~HostSdlPad()
{
    End();
}

bool HostSdlPad::Init()
{
    // A second Init must not start the subsystem or add the listeners again, because End gives
    // them back only once.
    if (mInitialised)
    {
        return true;
    }
    // Controllers keep working while the window is not in front (and when there is no window at all).
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // On failure mInitialised stays false, so End has nothing to undo and Init can be called
    // again.
    if (!HostSdlStart(HostSdlSubsystem::Controllers))
    {
        return false;
    }
    // A joystick arrives or leaves as such; one SDL learns a mapping for later arrives as a controller only.
    HostSdlAddListener({SDL_JOYDEVICEADDED, SDL_JOYDEVICEREMOVED}, OnDeviceEvent, this);
    HostSdlAddListener({SDL_CONTROLLERDEVICEADDED, SDL_CONTROLLERDEVICEREMAPPED}, OnDeviceEvent, this);
    // Devices already there announced themselves before this listened.
    mRosterChanged = true;
    mInitialised = true;
    return true;
}

void HostSdlPad::End()
{
    if (!mInitialised)
    {
        return;
    }
    // The motors are stopped and the handles closed while the subsystem is still up; SDL may free
    // the controllers itself when it stops, and the handles would then dangle.
    for (Controller& controller : mControllers)
    {
        if (controller.mHandle)
        {
            SDL_GameControllerRumble(HandleOf(controller.mHandle), 0, 0, 0);
            SDL_GameControllerClose(HandleOf(controller.mHandle));
        }
        controller = Controller();
    }
    // The registration holds this object's address, so it has to go before the object does.
    HostSdlRemoveListener(OnDeviceEvent, this);
    HostSdlStop(HostSdlSubsystem::Controllers);
    mInitialised = false;
}

bool HostSdlPad::PortOpen(int port, int slot, void* dmaBuffer)
{
    // The buffer is only checked for null, neither kept nor written. A port that is already open
    // refuses a second open until PortClose.
    if (!ValidPort(port, slot) || !dmaBuffer || mOpen[port])
    {
        return false;
    }
    mOpen[port] = true;
    return true;
}

void HostSdlPad::PortClose(int port, int slot)
{
    if (!ValidPort(port, slot))
    {
        return;
    }
    // The controller itself stays with the port, so opening the port again finds the same one.
    // Pressure mode has to be entered anew.
    mOpen[port] = false;
    mPressure[port] = false;
    Controller& controller = mControllers[port];
    // Refresh renews a rumble without looking at mOpen, so motors left on here would keep running
    // on a closed port.
    if (controller.mSmall || controller.mLarge)
    {
        controller.mSmall = 0;
        controller.mLarge = 0;
        Rumble(controller);
    }
}

bool HostSdlPad::HasController(int port) const
{
    return port >= 0 && port < kPorts && mControllers[port].mHandle;
}

// The port must be checked before the call, as it indexes the array directly; callers put
// ValidPort first. With video up and no controller at all, port 0 is connected through the
// keyboard and port 1 is not.
bool HostSdlPad::Connected(int port) const
{
    return mControllers[port].mHandle || (port == 0 && SDL_WasInit(SDL_INIT_VIDEO));
}

void HostSdlPad::OnDeviceEvent(const SDL_Event&, void* self)
{
    // Only notes the change. The search waits for Refresh, so several events in one dispatch cost
    // one search.
    static_cast<HostSdlPad*>(self)->mRosterChanged = true;
}

void HostSdlPad::Refresh()
{
    if (!mInitialised)
    {
        return;
    }
    // Comes before the dispatch so that device changes it notices can be handed out in this same
    // call.
    SDL_GameControllerUpdate();
    // Brings the device events (and, with a display, the keyboard's state) up to date.
    HostSdlDispatchEvents();
    for (Controller& controller : mControllers)
    {
        // Checked every time rather than trusted to an event, so a port never reads a controller that is gone.
        if (controller.mHandle && !SDL_GameControllerGetAttached(HandleOf(controller.mHandle)))
        {
            SDL_GameControllerClose(HandleOf(controller.mHandle));
            // The reset also clears the motor values, so the next controller on this port does not
            // inherit a running rumble. Setting the flag afterwards lets the freed port be
            // searched for in this same call.
            controller = Controller();
            mRosterChanged = true;
        }
    }
    if (mRosterChanged)
    {
        // Cleared before the search, so a change reported during it stays noted for the next
        // Refresh.
        mRosterChanged = false;
        FindControllers();
    }
    uint32_t now = SDL_GetTicks();
    for (Controller& controller : mControllers)
    {
        // The unsigned difference stays right when the tick counter wraps: sent at 4294967000 and
        // now at 300 gives 596, which is past 500 and renews. A rumble runs out if no state query
        // comes between 500 and 1000 milliseconds after it was sent.
        if (controller.mHandle && (controller.mSmall || controller.mLarge) &&
            now - controller.mRumbleSent >= kRumbleMilliseconds / 2)
        {
            Rumble(controller);
        }
    }
}

// Gives each free port the first game controller no port holds. A controller that fails to open is tried again at
// the next arrival or departure.
void HostSdlPad::FindControllers()
{
    // Ports are filled in order and a held controller never moves. If port 0 loses its controller
    // while port 1 keeps one, port 0 stays without until another arrives.
    for (Controller& controller : mControllers)
    {
        for (int index = 0; !controller.mHandle && index < SDL_NumJoysticks(); ++index)
        {
            if (!SDL_IsGameController(index))
            {
                continue;
            }
            // Device indices shift as devices come and go, so a held controller is recognised by
            // its instance id, which stays the same while it is attached.
            SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(index);
            bool taken = false;
            for (const Controller& other : mControllers)
            {
                taken = taken || (other.mHandle && other.mInstance == instance);
            }
            if (taken)
            {
                continue;
            }
            if (SDL_GameController* handle = SDL_GameControllerOpen(index))
            {
                controller.mHandle = handle;
                controller.mInstance = instance;
            }
        }
    }
}

void HostSdlPad::Rumble(Controller& controller)
{
    if (!controller.mHandle)
    {
        return;
    }
    // SDL takes 16-bit strengths: times 257 maps 255 to exactly 65535 and 128 to 32896. With both
    // motors off the call carries zero strengths and so stops a running rumble.
    bool on = controller.mSmall || controller.mLarge;
    SDL_GameControllerRumble(HandleOf(controller.mHandle), uint16_t(controller.mLarge * 257),
                             controller.mSmall ? 0xffff : 0, on ? kRumbleMilliseconds : 0);
    controller.mRumbleSent = SDL_GetTicks();
}

// The only method that refreshes the devices; the others answer from what it last found.
int HostSdlPad::GetState(int port, int slot)
{
    if (!ValidPort(port, slot))
    {
        return HostPadDisconnected;
    }
    Refresh();
    if (!Connected(port))
    {
        // A port seen empty forgets pressure mode, so the caller must enter it again once a
        // controller is back.
        mPressure[port] = false;
        return HostPadDisconnected;
    }
    return HostPadStable;
}

int HostSdlPad::GetRequestState(int, int)
{
    return HostPadRequestComplete;
}

int HostSdlPad::InfoMode(int port, int slot, int term, int)
{
    if (!ValidPort(port, slot) || !Connected(port))
    {
        return 0;
    }
    // The current and the listed ids are all the same DualShock id, whatever the index; any other
    // term answers 0.
    switch (term)
    {
        case HostPadInfoCurrentId:
        case HostPadInfoCurrentExtendedId:
        case HostPadInfoExtendedId:
            return kHostPadIdDualShock;
        default:
            return 0;
    }
}

bool HostSdlPad::SetMainMode(int port, int slot, int mode, int)
{
    // Nothing is stored: reports carry the DualShock id whatever is asked, so only mode 1 is
    // accepted and the lock argument has no effect.
    return ValidPort(port, slot) && Connected(port) && mode == 1;
}

int HostSdlPad::InfoActuators(int port, int slot)
{
    return ValidPort(port, slot) && Connected(port) ? 2 : 0;
}

// The alignment is not kept. SetActuatorDirect takes the small motor from byte 0 and the large one
// from byte 1 in any case.
bool HostSdlPad::SetActuatorAlign(int port, int slot, const uint8_t*)
{
    return InfoActuators(port, slot) > 0;
}

bool HostSdlPad::InfoPressMode(int port, int slot)
{
    return ValidPort(port, slot) && Connected(port);
}

bool HostSdlPad::EnterPressMode(int port, int slot)
{
    if (!InfoPressMode(port, slot))
    {
        return false;
    }
    mPressure[port] = true;
    return true;
}

// Expects a checked port. With neither a controller nor a keyboard to read, the result is a
// default HostPadInput.
HostPadInput HostSdlPad::ReadInput(int port) const
{
    HostPadInput input;
    if (SDL_GameController* handle = HandleOf(mControllers[port].mHandle))
    {
        input.mLeftX = StickByte(SDL_GameControllerGetAxis(handle, SDL_CONTROLLER_AXIS_LEFTX));
        input.mLeftY = StickByte(SDL_GameControllerGetAxis(handle, SDL_CONTROLLER_AXIS_LEFTY));
        input.mRightX = StickByte(SDL_GameControllerGetAxis(handle, SDL_CONTROLLER_AXIS_RIGHTX));
        input.mRightY = StickByte(SDL_GameControllerGetAxis(handle, SDL_CONTROLLER_AXIS_RIGHTY));
        struct
        {
            SDL_GameControllerButton mButton;
            uint16_t mBit;
            int mPressure;
        } const buttons[] = {
            {SDL_CONTROLLER_BUTTON_A, HostPadCross, HostPadPressureCross},
            {SDL_CONTROLLER_BUTTON_B, HostPadCircle, HostPadPressureCircle},
            {SDL_CONTROLLER_BUTTON_X, HostPadSquare, HostPadPressureSquare},
            {SDL_CONTROLLER_BUTTON_Y, HostPadTriangle, HostPadPressureTriangle},
            {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, HostPadL1, HostPadPressureL1},
            {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, HostPadR1, HostPadPressureR1},
            {SDL_CONTROLLER_BUTTON_DPAD_UP, HostPadUp, HostPadPressureUp},
            {SDL_CONTROLLER_BUTTON_DPAD_DOWN, HostPadDown, HostPadPressureDown},
            {SDL_CONTROLLER_BUTTON_DPAD_LEFT, HostPadLeft, HostPadPressureLeft},
            {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, HostPadRight, HostPadPressureRight},
            {SDL_CONTROLLER_BUTTON_BACK, HostPadSelect, -1},
            {SDL_CONTROLLER_BUTTON_START, HostPadStart, -1},
            {SDL_CONTROLLER_BUTTON_LEFTSTICK, HostPadL3, -1},
            {SDL_CONTROLLER_BUTTON_RIGHTSTICK, HostPadR3, -1},
        };
        for (const auto& button : buttons)
        {
            if (SDL_GameControllerGetButton(handle, button.mButton))
            {
                Press(input, button.mBit, button.mPressure);
            }
        }
        uint8_t left = TriggerPressure(SDL_GameControllerGetAxis(handle, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
        uint8_t right = TriggerPressure(SDL_GameControllerGetAxis(handle, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
        // The pressure is stored even below the pressed threshold: an axis value of 6000 gives
        // pressure 46 without the L2 or R2 bit.
        input.mPressure[HostPadPressureL2] = left;
        input.mPressure[HostPadPressureR2] = right;
        if (left >= kTriggerPressed)
        {
            input.mButtons |= HostPadL2;
        }
        if (right >= kTriggerPressed)
        {
            input.mButtons |= HostPadR2;
        }
    }
    if (port == 0 && SDL_WasInit(SDL_INIT_VIDEO))
    {
        int count = 0;
        const uint8_t* keys = SDL_GetKeyboardState(&count);
        if (keys)
        {
            // The keyboard is merged last, so a stick key held down overrides the controller's
            // value on that axis.
            Merge(input, InputFromKeyboard(keys, count));
        }
    }
    return input;
}

// Returns 0 and leaves the report untouched when the port is invalid, closed or not connected. It
// does not refresh, so a controller that arrived since the last GetState is not seen yet.
int HostSdlPad::Read(int port, int slot, uint8_t report[kHostPadReportSize])
{
    if (!ValidPort(port, slot) || !mOpen[port] || !Connected(port))
    {
        return 0;
    }
    HostPadBuildReport(ReadInput(port), kHostPadIdDualShock, mPressure[port], report);
    return kHostPadReportSize;
}

bool HostSdlPad::SetActuatorDirect(int port, int slot, const uint8_t data[6])
{
    if (!ValidPort(port, slot) || !mOpen[port])
    {
        return false;
    }
    // The values are kept even when the port has no controller; one found later gets them through
    // the renewal in Refresh. Bytes 2 to 5 are not read.
    Controller& controller = mControllers[port];
    controller.mSmall = data[0] ? 1 : 0;
    controller.mLarge = data[1];
    Rumble(controller);
    return true;
}

HostPadInput HostSdlPad::InputFromKeyboard(const uint8_t* keys, int count)
{
    HostPadInput input;
    if (!keys)
    {
        return input;
    }
    // The first key of each pair gives 0 and the second 255, so W is stick up and S stick down.
    input.mLeftX = KeyAxis(keys, count, SDL_SCANCODE_A, SDL_SCANCODE_D);
    input.mLeftY = KeyAxis(keys, count, SDL_SCANCODE_W, SDL_SCANCODE_S);
    input.mRightX = KeyAxis(keys, count, SDL_SCANCODE_J, SDL_SCANCODE_L);
    input.mRightY = KeyAxis(keys, count, SDL_SCANCODE_I, SDL_SCANCODE_K);
    struct
    {
        SDL_Scancode mKey;
        uint16_t mBit;
        int mPressure;
    } const map[] = {
        {SDL_SCANCODE_UP, HostPadUp, HostPadPressureUp},
        {SDL_SCANCODE_DOWN, HostPadDown, HostPadPressureDown},
        {SDL_SCANCODE_LEFT, HostPadLeft, HostPadPressureLeft},
        {SDL_SCANCODE_RIGHT, HostPadRight, HostPadPressureRight},
        {SDL_SCANCODE_SPACE, HostPadCross, HostPadPressureCross},
        {SDL_SCANCODE_E, HostPadCircle, HostPadPressureCircle},
        {SDL_SCANCODE_Q, HostPadSquare, HostPadPressureSquare},
        {SDL_SCANCODE_R, HostPadTriangle, HostPadPressureTriangle},
        {SDL_SCANCODE_LSHIFT, HostPadL1, HostPadPressureL1},
        {SDL_SCANCODE_LCTRL, HostPadL2, HostPadPressureL2},
        {SDL_SCANCODE_RSHIFT, HostPadR1, HostPadPressureR1},
        {SDL_SCANCODE_RCTRL, HostPadR2, HostPadPressureR2},
        {SDL_SCANCODE_F, HostPadL3, -1},
        {SDL_SCANCODE_H, HostPadR3, -1},
        {SDL_SCANCODE_RETURN, HostPadStart, -1},
        {SDL_SCANCODE_BACKSPACE, HostPadSelect, -1},
    };
    for (const auto& entry : map)
    {
        if (Key(keys, count, entry.mKey))
        {
            Press(input, entry.mBit, entry.mPressure);
        }
    }
    return input;
}

uint8_t HostSdlPad::StickByte(int16_t value)
{
    // Shifts the range up to 0..65535 and keeps the high byte: -32768 gives 0, -1 gives 127, 0
    // gives 128 and 32767 gives 255.
    return uint8_t((int(value) + 32768) >> 8);
}

void HostSdlPad::Merge(HostPadInput& into, const HostPadInput& from)
{
    into.mButtons |= from.mButtons;
    for (int i = 0; i < HostPadPressureCount; ++i)
    {
        // The larger pressure wins instead of a sum, which could wrap around in a byte.
        into.mPressure[i] = std::max(into.mPressure[i], from.mPressure[i]);
    }
    // Each axis is decided alone, and only exactly 128 counts as centred. With 200 in into, a 0 in
    // from replaces it, while a 128 leaves the 200.
    if (from.mLeftX != 128)
    {
        into.mLeftX = from.mLeftX;
    }
    if (from.mLeftY != 128)
    {
        into.mLeftY = from.mLeftY;
    }
    if (from.mRightX != 128)
    {
        into.mRightX = from.mRightX;
    }
    if (from.mRightY != 128)
    {
        into.mRightY = from.mRightY;
    }
}
