#pragma once

#include "base/containers/Array.h"
#include "sound/UsbInputProtocol.h"

#include <cstdint>

// Keyboards on the USB input module. Each update compares the polled keyboard state with the stored one and lists
// this frame's events: modifier changes (usages 224 to 231), releases, then presses, each with the character a US
// layout gives it. The newest pressed key repeats: once it has been held 301 ms without a new report, every update
// without a report adds one repeat event.

struct KeyEvent
{
    int32_t key;      // usage code of the keyboard page
    int8_t character; // 0 when the key gives none
    uint8_t down;     // 1 down or repeat, 0 up
    uint8_t repeat;   // 1 for an auto-repeat
    uint8_t unused;
};

class KeyboardDevice
{
public:
    virtual ~KeyboardDevice() = default;
    virtual void Reset() = 0;
    virtual void Update() = 0;
    virtual bool AnyKeyDown() const = 0;
    virtual bool IsKeyDown(int code) const = 0;
    virtual bool IsAltDown() const = 0;
    virtual bool IsCtrlDown() const = 0;
    virtual bool IsShiftDown() const = 0;
    virtual const KeyEvent* FirstEvent() = 0;
    virtual const KeyEvent* NextEvent() = 0;
};

class UsbKeyboard : public KeyboardDevice
{
public:
    static constexpr int kFirstModifierKey = 224;
    static constexpr int kModifierKeys = 8;
    static constexpr int kQueryCapsLock = 512;
    static constexpr int kQueryNumLock = 513;
    static constexpr int kQueryScrollLock = 514;
    static constexpr uint64_t kRepeatDelayMs = 301;

    // Binds the module; the result is this keyboard's bound flag.
    UsbKeyboard();

    void Reset() override;
    void Update() override;
    bool AnyKeyDown() const override;
    bool IsKeyDown(int code) const override;
    bool IsAltDown() const override;
    bool IsCtrlDown() const override;
    bool IsShiftDown() const override;
    const KeyEvent* FirstEvent() override;
    const KeyEvent* NextEvent() override;

    bool IsBound() const { return mBound; }

    // What Update does with a polled state at a given time.
    void Apply(const UsbInputProtocol::KeyboardState& state, uint64_t nowMs);

    // The character of a key on a US layout under the lock lights and modifier byte given; 0 for none.
    static int8_t KeyToChar(int key, int32_t lights, int32_t modifier);

private:
    void AddEvent(int32_t key, int8_t character, bool down, bool repeat);

    bool mBound = false;
    UsbInputProtocol::KeyboardState mState = {};
    int32_t mRepeatKey = 0;
    uint64_t mRepeatPressTime = 0;
    Array<KeyEvent> mEvents;
    int mIteration = 0;
};
