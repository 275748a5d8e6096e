/*
 * Adds up the movements polled from USB mice and turns changes of position, wheel and buttons into
 * a list of events per update. Update passes the polled state and the time to Apply, which brings
 * sCurrent up to date one button at a time; AddEvent then compares it with sLast, the state as of
 * the last event. FirstEvent and NextEvent walk the resulting list.
 */
#include "sound/UsbMouse.h"

#include "base/system/Timer.h"
#include "sound/UsbInputModule.h"

#include <algorithm>
#include <cstring>
#include <iterator>

using namespace UsbInputProtocol;

namespace
{
constexpr float kMsPerSecond = 1000.0f;
constexpr float kSecondsPerMs = 0.001f;
constexpr int kKindsPerButton = 3;
// A button never pressed: no press can make a double-click with it.
constexpr uint32_t kNeverPressed = 0xffffffff;

struct SharedMouse
{
    int32_t x;
    int32_t y;
    int32_t wheel;
    uint8_t button[UsbMouse::kButtons];
};

SharedMouse sCurrent;
// Shared like sCurrent, so a button change is reported once, by whichever mouse object applies it
// first.
SharedMouse sLast;
uint32_t sLastDown[UsbMouse::kButtons] = {kNeverPressed, kNeverPressed, kNeverPressed, kNeverPressed,
                                          kNeverPressed, kNeverPressed, kNeverPressed, kNeverPressed};
} // namespace

UsbMouse* UsbMouse::Create()
{
    return new UsbMouse();
}

bool UsbMouse::Open()
{
    if (!mBound)
    {
        mBound = UsbInputModule::Bind();
    }
    return mBound;
}

void UsbMouse::Close()
{
    mBound = false;
}

// Within one display field the module can hand back the same state, and a second Update would then
// add its movements again.
void UsbMouse::Update()
{
    Apply(*UsbInputModule::GetMouseState(), uint32_t(GetTimeMs()));
}

void UsbMouse::Apply(const MouseState& state, uint32_t timeMs)
{
    mEvents = Array<MouseEvent>();
    mIteration = 0;
    if (state.buttons == kNoInput)
    {
        return;
    }
    sCurrent.x += state.dx;
    sCurrent.y += state.dy;
    sCurrent.wheel += state.wheel;
    for (int i = 0; i < kButtons; ++i)
    {
        sCurrent.button[i] = uint8_t((uint32_t(state.buttons) >> i) & 1);
        // Called after each button, so that every change gets its own event: buttons 0 and 1
        // pressed in one report give kinds 2 and 5.
        AddEvent(timeMs);
    }
    AddEvent(timeMs);
}

void UsbMouse::AddEvent(uint32_t timeMs)
{
    int kind = -1;
    if (sCurrent.wheel != sLast.wheel)
    {
        kind = kKindWheel;
    }
    if (sCurrent.x != sLast.x || sCurrent.y != sLast.y)
    {
        kind = kKindMoved;
    }
    for (int i = 0; i < kButtons; ++i)
    {
        if (sCurrent.button[i] == sLast.button[i])
        {
            continue;
        }
        if (sCurrent.button[i])
        {
            // Unsigned subtraction stays right when the 32-bit time wraps. With the default 500,
            // presses at 1000 and 1400 make a double-click, and so does a third at 1800, since
            // every press is stored as the previous one.
            bool twice = sLastDown[i] != kNeverPressed && timeMs - sLastDown[i] < mDoubleClickMs;
            kind = kKindButtonDown + kKindsPerButton * i + (twice ? 2 : 0);
            sLastDown[i] = timeMs;
        }
        else
        {
            kind = kKindButtonDown + kKindsPerButton * i + 1;
        }
        break;
    }
    if (kind < 0)
    {
        return;
    }
    // A movement at the end of the list is overwritten instead of followed by a new entry; the
    // position survives because x and y come from sCurrent.
    if (mEvents.IsEmpty() || mEvents.GetLast().kind != kKindMoved)
    {
        mEvents.Add(MouseEvent());
    }
    MouseEvent& event = mEvents.GetLast();
    event.kind = kind;
    event.x = std::clamp(sCurrent.x, mBounds.minX, mBounds.maxX);
    event.y = std::clamp(sCurrent.y, mBounds.minY, mBounds.maxY);
    event.wheel = sCurrent.wheel;
    memcpy(event.button, sCurrent.button, kButtons);
    event.dx = sCurrent.x - sLast.x;
    event.dy = sCurrent.y - sLast.y;
    event.dwheel = sCurrent.wheel - sLast.wheel;
    for (int i = 0; i < kButtons; ++i)
    {
        event.changed[i] = sCurrent.button[i] != sLast.button[i] ? 1 : 0;
    }
    event.time = timeMs;
    sLast = sCurrent;
}

bool UsbMouse::IsEnabled() const
{
    return mEnabled;
}

void UsbMouse::SetEnabled(bool enabled)
{
    mEnabled = enabled;
}

void UsbMouse::GetPosition(int* x, int* y) const
{
    *x = sCurrent.x;
    *y = sCurrent.y;
}

float UsbMouse::GetDoubleClickTime() const
{
    return float(mDoubleClickMs) * kSecondsPerMs;
}

const MouseBounds* UsbMouse::GetBounds() const
{
    return &mBounds;
}

// Each minimum must not exceed its maximum, as std::clamp in AddEvent requires. Events already
// listed keep their positions.
void UsbMouse::SetBounds(const MouseBounds& bounds)
{
    mBounds = bounds;
}

void UsbMouse::SetDoubleClickTime(float seconds)
{
    // Out-of-range times (negative, not a number, beyond the counter) are held to what the counter can compare.
    float ms = seconds * kMsPerSecond;
    // Not-a-number fails the first comparison and becomes 0, which turns double-clicks off because
    // no time difference is below 0.
    mDoubleClickMs = ms > 0.0f ? (ms < float(kNeverPressed) ? uint32_t(ms) : kNeverPressed) : 0;
}

const MouseEvent* UsbMouse::FirstEvent()
{
    mIteration = 0;
    return NextEvent();
}

const MouseEvent* UsbMouse::NextEvent()
{
    return mIteration < mEvents.GetCount() ? &mEvents[mIteration++] : nullptr;
}

const String& UsbMouse::GetName() const
{
    return mName;
}

void UsbMouse::ResetSharedState()
{
    sCurrent = SharedMouse();
    sLast = SharedMouse();
    std::fill(std::begin(sLastDown), std::end(sLastDown), kNeverPressed);
}
