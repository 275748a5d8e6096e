#pragma once

#include "sound/UsbKeyboard.h"

#include <cstdint>
#include <set>

// A keyboard whose keys and modifier byte the test sets: the modifier byte holds the eight modifier keys from left
// Ctrl (bit 0) to right GUI (bit 7), as USB reports them.
class FakeKeyboard : public KeyboardDevice
{
public:
    static constexpr uint8_t kLeftCtrl = 0x01;
    static constexpr uint8_t kLeftShift = 0x02;
    static constexpr uint8_t kLeftAlt = 0x04;
    static constexpr uint8_t kRightCtrl = 0x10;
    static constexpr uint8_t kRightShift = 0x20;
    static constexpr uint8_t kRightAlt = 0x40;

    void Reset() override { mKeys.clear(); }
    void Update() override {}
    bool AnyKeyDown() const override { return !mKeys.empty(); }
    bool IsKeyDown(int code) const override { return mKeys.count(code) != 0; }
    bool IsAltDown() const override { return (mModifiers & (kLeftAlt | kRightAlt)) != 0; }
    bool IsCtrlDown() const override { return (mModifiers & (kLeftCtrl | kRightCtrl)) != 0; }
    bool IsShiftDown() const override { return (mModifiers & (kLeftShift | kRightShift)) != 0; }
    const KeyEvent* FirstEvent() override { return nullptr; }
    const KeyEvent* NextEvent() override { return nullptr; }

    std::set<int> mKeys;
    uint8_t mModifiers = 0;
};
