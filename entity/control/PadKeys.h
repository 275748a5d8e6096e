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

constexpr int32_t kUnbound = -1;
constexpr int32_t kInvalid = -2;
constexpr int32_t kRight = 0;
constexpr int32_t kLeft = 1;
constexpr int32_t kUp = 2;
constexpr int32_t kDown = 3;
constexpr int32_t kTriangle = 4;
constexpr int32_t kCircle = 5;
constexpr int32_t kCross = 6;
constexpr int32_t kSquare = 7;
constexpr int32_t kL1 = 8;
constexpr int32_t kR1 = 9;
constexpr int32_t kL2 = 10;
constexpr int32_t kR2 = 11;
constexpr int32_t kSelect = 12;
constexpr int32_t kStart = 13;
constexpr int32_t kL3 = 14;
constexpr int32_t kR3 = 15;
constexpr int32_t kLeftX = 100;
constexpr int32_t kLeftY = 101;
constexpr int32_t kRightY = 102;
constexpr int32_t kRightX = 103;
constexpr int32_t kRightMinusLeft = 104;
constexpr int32_t kUpMinusDown = 105;
constexpr int32_t kConfirm = 200;
constexpr int32_t kCancel = 201;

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
