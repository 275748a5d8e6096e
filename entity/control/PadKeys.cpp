#include "entity/control/PadKeys.h"

#include "base/system/ApplicationVersion.h"
#include "base/system/PadReading.h"

#include <cmath>

namespace PadKeys
{

const int32_t kDefaultBindings[kActionCount] = {
    -kLeftY, kLeftX, kRightY, -kRightX,  kUnbound, kL3, kR1,          kR2,     kCross,
    kCircle, kL1,    kSquare, kTriangle, kL2,      kR3, kUpMinusDown, kSelect, kStart,
};

namespace
{

constexpr float kAxisDeadZone = 0.02f;
constexpr float kDownThreshold = 0.1f;
// The reading's stick slot of each axis code (100 left X, 101 left Y, 102 right Y, 103 right X).
constexpr int kStickOfAxis[4] = {0, 1, 3, 2};

float Shaped(float value)
{
    const float cubed = value * value * value;
    return std::fabs(cubed) < kAxisDeadZone ? 0.0f : cubed;
}

float Pressure(const PadReading& reading, int index)
{
    return float(reading.mPressure[index]) / 255.0f;
}

// Buttons 0 to 11 have a pressure, select, start, L3 and R3 are on or off.
float Button(const PadReading& reading, int button)
{
    return button <= kR2 ? Pressure(reading, button) : float(reading.mDigital[button - kSelect]) / 255.0f;
}

} // namespace

float GetKeyValue(const PadReading& reading, int32_t key)
{
    if (key == kUnbound || key == kInvalid)
    {
        return 0.0f;
    }
    // Widened first: a stored binding may be any 32-bit value, the most negative among them.
    const int64_t code = key < 0 ? -int64_t(key) : int64_t(key);
    const float sign = key < 0 ? -1.0f : 1.0f;
    if (code == kConfirm || code == kCancel)
    {
        // Europe and America confirm with cross; the other regions with triangle, and cancel with the other one.
        const bool crossConfirms = gApplicationVersion.mRegion == 1 || gApplicationVersion.mRegion == 2;
        return Button(reading, (code == kConfirm) == crossConfirms ? kCross : kTriangle);
    }
    if (code <= kR3)
    {
        // Buttons are never negated.
        return Button(reading, int(code));
    }
    if (code >= kLeftX && code <= kRightX)
    {
        return sign * Shaped(reading.mStick[kStickOfAxis[code - kLeftX]]);
    }
    if (code == kRightMinusLeft)
    {
        return sign * Shaped(Pressure(reading, kRight) - Pressure(reading, kLeft));
    }
    if (code == kUpMinusDown)
    {
        return sign * Shaped(Pressure(reading, kUp) - Pressure(reading, kDown));
    }
    return 0.0f;
}

bool IsKeyDown(const PadReading& reading, int32_t key)
{
    return GetKeyValue(reading, key) > kDownThreshold;
}

} // namespace PadKeys
