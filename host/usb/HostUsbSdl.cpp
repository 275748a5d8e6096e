/*
 * Turns SDL input events into reports of a virtual USB keyboard and mouse. HostUsbFeedSdlEvent
 * sorts each event: key events update the held keys through Key, which sends a keyboard report
 * when they change, and mouse events go to SendMouse. The state lives in sFeed, since a keyboard
 * report carries the full set of held keys and a mouse report the full set of buttons.
 * HostUsbAttachSdlDevices must run first, because it stores the ids the reports are sent to.
 */
#include "host/usb/HostUsbSdl.h"

#include "host/sdl/HostSdl.h"
#include "host/usb/HostUsb.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{
constexpr int kReportKeys = 6;
constexpr uint8_t kRollOver = 1;
constexpr int kFirstModifier = 224;
constexpr int kLastModifier = 231;
constexpr int kLastUsage = 255;
constexpr int kMaxStep = 127;

struct Feed
{
    int mKeyboard = 0;
    int mMouse = 0;
    bool mListening = false;
    uint8_t mModifier = 0;
    // Holds more than kReportKeys when needed, so the six left after a roll-over can be listed
    // again.
    std::vector<uint8_t> mKeys; // in the order they went down
    uint8_t mButtons = 0;
};

Feed sFeed;

void SendKeyboard()
{
    uint8_t report[8] = {sFeed.mModifier, 0, 0, 0, 0, 0, 0, 0};
    // With seven keys held, bytes 2 to 7 become 1 while the modifier byte stays true.
    bool rolledOver = int(sFeed.mKeys.size()) > kReportKeys;
    for (int i = 0; i < kReportKeys; ++i)
    {
        report[2 + i] = rolledOver ? kRollOver : (i < int(sFeed.mKeys.size()) ? sFeed.mKeys[size_t(i)] : 0);
    }
    HostUsbSendReport(sFeed.mKeyboard, report, sizeof(report));
}

void SendMouse(int dx, int dy, int wheel)
{
    // Each report moves at most a signed byte on each axis; what is left goes in the next.
    do
    {
        // A dx of 300 goes out as 127, 127 and 46. The loop tests at its end, so a call with zeros
        // still sends one report, which is how a button change travels.
        int stepX = std::clamp(dx, -kMaxStep, kMaxStep);
        int stepY = std::clamp(dy, -kMaxStep, kMaxStep);
        int stepWheel = std::clamp(wheel, -kMaxStep, kMaxStep);
        uint8_t report[4] = {sFeed.mButtons, uint8_t(int8_t(stepX)), uint8_t(int8_t(stepY)),
                             uint8_t(int8_t(stepWheel))};
        HostUsbSendReport(sFeed.mMouse, report, sizeof(report));
        dx -= stepX;
        dy -= stepY;
        wheel -= stepWheel;
    } while (dx != 0 || dy != 0 || wheel != 0);
}

// SDL numbers the middle button 2 and the right one 3, the reverse of the report's bit order, so
// the number can't be used as a shift. -1 marks a button without a bit.
int ButtonBit(uint8_t button)
{
    switch (button)
    {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        case SDL_BUTTON_X1:
            return 3;
        case SDL_BUTTON_X2:
            return 4;
        default:
            return -1;
    }
}

void Key(int usage, bool down)
{
    // Usage 0 fills empty report slots and 1 is the roll-over code, so neither may enter mKeys.
    // The upper bound keeps the cast to a byte exact.
    if (usage <= kRollOver || usage > kLastUsage)
    {
        return;
    }
    if (usage >= kFirstModifier && usage <= kLastModifier)
    {
        uint8_t bit = uint8_t(1u << (usage - kFirstModifier));
        uint8_t modifier = down ? uint8_t(sFeed.mModifier | bit) : uint8_t(sFeed.mModifier & ~bit);
        if (modifier != sFeed.mModifier)
        {
            sFeed.mModifier = modifier;
            SendKeyboard();
        }
        return;
    }
    auto held = std::find(sFeed.mKeys.begin(), sFeed.mKeys.end(), uint8_t(usage));
    // Drops a press of a key already held and a release of one not held, such as a key that went
    // down before the state was cleared.
    if (down == (held != sFeed.mKeys.end()))
    {
        return;
    }
    if (down)
    {
        sFeed.mKeys.push_back(uint8_t(usage));
    }
    else
    {
        sFeed.mKeys.erase(held);
    }
    SendKeyboard();
}

void Listener(const SDL_Event& event, void*)
{
    HostUsbFeedSdlEvent(event);
}
} // namespace

void HostUsbAttachSdlDevices()
{
    sFeed.mModifier = 0;
    sFeed.mKeys.clear();
    sFeed.mButtons = 0;
    sFeed.mKeyboard = HostUsbAttach(HostUsbDeviceSpec::BootKeyboard());
    sFeed.mMouse = HostUsbAttach(HostUsbDeviceSpec::BootMouse());
}

bool HostUsbStartSdlFeed()
{
    // A second start must not plug in another pair of devices.
    if (sFeed.mListening)
    {
        return true;
    }
    if (!HostSdlStart(HostSdlSubsystem::Events))
    {
        return false;
    }
    HostUsbAttachSdlDevices();
    HostSdlAddListener({SDL_KEYDOWN, SDL_KEYUP}, Listener, nullptr);
    HostSdlAddListener({SDL_MOUSEMOTION, SDL_MOUSEWHEEL}, Listener, nullptr);
    sFeed.mListening = true;
    return true;
}

void HostUsbStopSdlFeed()
{
    if (!sFeed.mListening)
    {
        return;
    }
    HostSdlRemoveListener(Listener, nullptr);
    HostSdlStop(HostSdlSubsystem::Events);
    sFeed.mListening = false;
}

void HostUsbFeedSdlEvent(const SDL_Event& event)
{
    switch (event.type)
    {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // Auto-repeat changes nothing in the set of held keys.
            if (!event.key.repeat)
            {
                Key(int(event.key.keysym.scancode), event.type == SDL_KEYDOWN);
            }
            return;
        case SDL_MOUSEMOTION:
            if (event.motion.xrel != 0 || event.motion.yrel != 0)
            {
                SendMouse(event.motion.xrel, event.motion.yrel, 0);
            }
            return;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        {
            int bit = ButtonBit(event.button.button);
            if (bit < 0)
            {
                return;
            }
            sFeed.mButtons = event.type == SDL_MOUSEBUTTONDOWN ? uint8_t(sFeed.mButtons | (1u << bit))
                                                               : uint8_t(sFeed.mButtons & ~(1u << bit));
            SendMouse(0, 0, 0);
            return;
        }
        case SDL_MOUSEWHEEL:
            if (event.wheel.y != 0)
            {
                // SDL negates the wheel values when the direction is flipped; negating again gives
                // the same sign for both, so a flipped -1 is sent as 1.
                SendMouse(0, 0, event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y);
            }
            return;
        default:
            return;
    }
}
