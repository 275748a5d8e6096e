#pragma once

#include <cstdint>

struct PadReading;

// A pad's keys as the player's button bindings name them, and the actions they are bound to. A key code is a
// button (0 to 15: its pressure / 255), an axis (100 to 103: the stick's value cubed, 0 below 0.02; the negated code
// reads the axis inverted), a pressure difference (104 "Right" minus "Left", 105 "Up" minus "Down", cubed the same
// way) or a menu key (200, 201); a key is down when its value exceeds 0.1. Any other code, and the unbound -1, reads
// 0 and is never down: a binding from a stored profile cannot reach outside the reading.
namespace PadKeys
{

// The key codes: the buttons in the pad's pressure order, then select, start and the stick presses; the axes; the
// d-pad's two axes; the region's confirm and cancel; no key and the invalid key.
enum JoyKeyCode : int32_t
{
    kUnbound = -1,
    kInvalid = -2,
    kRight = 0,
    kLeft = 1,
    kUp = 2,
    kDown = 3,
    kTriangle = 4,
    kCircle = 5,
    kCross = 6,
    kSquare = 7,
    kL1 = 8,
    kR1 = 9,
    kL2 = 10,
    kR2 = 11,
    kSelect = 12,
    kStart = 13,
    kL3 = 14,
    kR3 = 15,
    kLeftX = 100,
    kLeftY = 101,
    kRightY = 102,
    kRightX = 103,
    kRightMinusLeft = 104,
    kUpMinusDown = 105,
    kConfirm = 200,
    kCancel = 201,
};

// The 18 actions of a player's binding table, in the table's order.
enum Action : int32_t
{
    kWalk,
    kStrafe,
    kPitch,
    kTurn,
    kAllowLook,
    kSprint,
    kPrimaryFire,
    kSecondaryFire,
    kAction,
    kSelectWeapon,
    kGrenadeThrow,
    kSpecialItem,
    kReload,
    kStanceChange,
    kZoomMode,
    kZoom,
    kSelectAction,
    kStartAction,
    kActionCount,
};

// The binding each action has until a profile changes it.
extern const int32_t kDefaultBindings[kActionCount];

// The key's value in the reading: a button's pressure / 255 (never negated), a menu key's button by the region (cross
// confirms in regions 1 and 2, triangle elsewhere), an axis shaped as above; 0 for every other code.
float GetKeyValue(const PadReading& reading, int32_t key);
bool IsKeyDown(const PadReading& reading, int32_t key);

} // namespace PadKeys
