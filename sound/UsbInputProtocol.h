#pragma once

// The input protocol between the main program and the USB input module Tessiv (iop/input): one server, two calls
// that send nothing. Shared with the module, which includes this header and nothing else of the main program.
//
// Call 0x200 answers the 64-byte input state, little-endian 32-bit words: the keyboard half (modifier byte, lock
// lights, six key usages; the modifier word is -1 when no keyboard is attached or nothing arrived since the previous
// call) and the mouse half at byte 32 (OR of the buttons, sums of x, y and wheel movements; -1 as for the keyboard).

#include <stdint.h>

namespace UsbInputProtocol
{
constexpr uint32_t kServerId = 0x66602012;
constexpr uint32_t kDriverVersion = 0x25012002;
constexpr int kCallVersion = 0x100;
constexpr int kCallInputState = 0x200;

constexpr uint32_t kVersionReplyBytes = 16;
constexpr uint32_t kStateBytes = 64;
constexpr uint32_t kKeyboardOffset = 0;
constexpr uint32_t kMouseOffset = 32;
constexpr int kKeyCount = 6;
// The first word of a half when there is nothing to read.
constexpr int32_t kNoInput = -1;

// Lock-light bits.
constexpr uint32_t kLightNumLock = 0x01;
constexpr uint32_t kLightCapsLock = 0x02;
constexpr uint32_t kLightScrollLock = 0x04;
constexpr uint32_t kLightCompose = 0x08;
constexpr uint32_t kLightKana = 0x10;

// Keyboard usage that a keyboard reports in every key slot when more keys are held than a report holds.
constexpr int32_t kRollOverError = 1;

struct KeyboardState
{
    int32_t modifier;
    int32_t lights;
    int32_t keys[kKeyCount];
};

struct MouseState
{
    int32_t buttons;
    int32_t dx;
    int32_t dy;
    int32_t wheel;
};

static_assert(sizeof(KeyboardState) == kMouseOffset - kKeyboardOffset, "the keyboard half is 32 bytes");
} // namespace UsbInputProtocol
