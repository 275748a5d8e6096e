/*
 * Turns the polled state of USB keyboards into a list of key events per update and answers which
 * keys are held. Update passes the state and the time to Apply, which compares the state with
 * mState, lists the differences through AddEvent and then stores the new state. The held-key
 * queries read mState, so they keep answering from the last usable report when a poll brings none.
 */
#include "sound/UsbKeyboard.h"

#include "base/system/Timer.h"
#include "sound/UsbInputModule.h"

using namespace UsbInputProtocol;

namespace
{
// Each mask covers the left and the right key of its kind: 0x22 is bits 1 and 5 of the modifier
// byte.
constexpr int32_t kShift = 0x22;
constexpr int32_t kCtrl = 0x11;
constexpr int32_t kAlt = 0x44;

constexpr int kFirstLetter = 4;
constexpr int kLastLetter = 29;
constexpr int kFirstDigit = 30;
constexpr int kLastDigit = 39;
constexpr int kFirstKeypadDigit = 89;
constexpr int kLastKeypadDigit = 98;
constexpr int kKeypadPoint = 99;

constexpr char kDigits[] = "1234567890";
constexpr char kShiftedDigits[] = "!@#$%^&*()";
constexpr char kKeypadDigits[] = "1234567890";

struct KeyCharacters
{
    int key;
    char plain;
    char shifted;
};

// Keys whose character does not depend on the lock lights.
constexpr KeyCharacters kFixedKeys[] = {
    {40, '\n', '\n'}, {42, '\b', '\b'}, {43, '\t', '\t'}, {44, ' ', ' '},  {45, '-', '_'},
    {46, '=', '+'},   {47, '[', '{'},   {48, ']', '}'},   {49, '\\', '|'}, {51, ';', ':'},
    {52, '\'', '"'},  {53, '`', '~'},   {54, ',', '<'},   {55, '.', '>'},  {56, '/', '?'},
    {84, '/', '/'},   {85, '*', '*'},   {86, '-', '-'},   {87, '+', '+'},  {88, '\n', '\n'},
};

bool Contains(const int32_t (&keys)[kKeyCount], int32_t key)
{
    for (int32_t k : keys)
    {
        if (k == key)
        {
            return true;
        }
    }
    return false;
}
} // namespace

UsbKeyboard::UsbKeyboard() : mBound(UsbInputModule::Bind()) {}

// A key still held after this counts as new at the next report and gives another press event.
// Events already listed stay until the next Apply.
void UsbKeyboard::Reset()
{
    mState = {};
    mRepeatKey = 0;
    mRepeatPressTime = 0;
}

void UsbKeyboard::Update()
{
    Apply(*UsbInputModule::GetKeyboardState(), GetTimeMs());
}

void UsbKeyboard::AddEvent(int32_t key, int8_t character, bool down, bool repeat)
{
    KeyEvent event = {key, character, uint8_t(down ? 1 : 0), uint8_t(repeat ? 1 : 0), 0};
    mEvents.Add(event);
}

void UsbKeyboard::Apply(const KeyboardState& next, uint64_t nowMs)
{
    mEvents = Array<KeyEvent>();
    mIteration = 0;
    // Without a usable report the stored state is kept, so no key seems released during a gap or a
    // roll-over.
    if (next.modifier == kNoInput || next.keys[0] == kRollOverError)
    {
        // The delay runs from the press and a repeat does not restart it: a key pressed at 1000
        // repeats at 1301 and again in the next update without a report.
        if (mRepeatKey != 0 && nowMs - mRepeatPressTime >= kRepeatDelayMs)
        {
            AddEvent(mRepeatKey, KeyToChar(mRepeatKey, mState.lights, mState.modifier), true, true);
        }
        return;
    }
    for (int i = 0; i < kModifierKeys; ++i)
    {
        int32_t bit = 1 << i;
        // The exclusive or keeps the changed bits: going from 0x00 to 0x02 gives one event, key
        // 225 down.
        if ((mState.modifier ^ next.modifier) & bit)
        {
            AddEvent(kFirstModifierKey + i, 0, (next.modifier & bit) != 0, false);
        }
    }
    for (int32_t key : mState.keys)
    {
        if (key != 0 && !Contains(next.keys, key))
        {
            // The old lights and modifiers apply, so with caps lock off, letting go of A and Shift
            // in one report still gives 'A'.
            AddEvent(key, KeyToChar(key, mState.lights, mState.modifier), false, false);
            if (key == mRepeatKey)
            {
                mRepeatKey = 0;
            }
        }
    }
    for (int32_t key : next.keys)
    {
        if (key != 0 && !Contains(mState.keys, key))
        {
            AddEvent(key, KeyToChar(key, next.lights, next.modifier), true, false);
            // Of several new keys in one report the last slot repeats. When that key is released,
            // an older key still held does not take over.
            mRepeatKey = key;
            mRepeatPressTime = nowMs;
        }
    }
    // Stored last, because the loops above need the old state to find the changes.
    mState = next;
}

int8_t UsbKeyboard::KeyToChar(int key, int32_t lights, int32_t modifier)
{
    bool shift = (modifier & kShift) != 0;
    if (key >= kFirstLetter && key <= kLastLetter)
    {
        // Shift and caps lock cancel each other: key 5 gives 'B' with one of them, 'b' with both
        // or neither.
        bool upper = shift != ((lights & int32_t(kLightCapsLock)) != 0);
        return int8_t((upper ? 'A' : 'a') + key - kFirstLetter);
    }
    if (key >= kFirstDigit && key <= kLastDigit)
    {
        return int8_t((shift ? kShiftedDigits : kDigits)[key - kFirstDigit]);
    }
    for (const KeyCharacters& fixed : kFixedKeys)
    {
        if (fixed.key == key)
        {
            return int8_t(shift ? fixed.shifted : fixed.plain);
        }
    }
    if ((lights & int32_t(kLightNumLock)) != 0)
    {
        if (key >= kFirstKeypadDigit && key <= kLastKeypadDigit)
        {
            return int8_t(kKeypadDigits[key - kFirstKeypadDigit]);
        }
        if (key == kKeypadPoint)
        {
            return '.';
        }
    }
    return 0;
}

bool UsbKeyboard::AnyKeyDown() const
{
    if (mState.modifier != 0)
    {
        return true;
    }
    for (int32_t key : mState.keys)
    {
        if (key != 0)
        {
            return true;
        }
    }
    return false;
}

bool UsbKeyboard::IsKeyDown(int code) const
{
    if (code >= kFirstModifierKey && code < kFirstModifierKey + kModifierKeys)
    {
        return (mState.modifier & (1 << (code - kFirstModifierKey))) != 0;
    }
    switch (code)
    {
        case kQueryCapsLock:
            return (mState.lights & int32_t(kLightCapsLock)) != 0;
        case kQueryNumLock:
            return (mState.lights & int32_t(kLightNumLock)) != 0;
        case kQueryScrollLock:
            return (mState.lights & int32_t(kLightScrollLock)) != 0;
        default:
            return Contains(mState.keys, code);
    }
}

bool UsbKeyboard::IsAltDown() const
{
    return (mState.modifier & kAlt) != 0;
}

bool UsbKeyboard::IsCtrlDown() const
{
    return (mState.modifier & kCtrl) != 0;
}

bool UsbKeyboard::IsShiftDown() const
{
    return (mState.modifier & kShift) != 0;
}

// Restarts the walk through this update's events. Pointers handed out are good until the next
// Apply, which replaces the list.
const KeyEvent* UsbKeyboard::FirstEvent()
{
    mIteration = 0;
    return NextEvent();
}

const KeyEvent* UsbKeyboard::NextEvent()
{
    return mIteration < mEvents.GetCount() ? &mEvents[mIteration++] : nullptr;
}
