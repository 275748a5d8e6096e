#include "entity/control/PadKeys.h"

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

} // namespace

float ReadKey(const PadReading& reading, int32_t key)
{
    if (key >= kRight && key <= kR2)
    {
        // The buttons with a pressure are the reading's pressure values, in key order.
        return Pressure(reading, key);
    }
    if (key >= kSelect && key <= kR3)
    {
        return float(reading.mDigital[key - kSelect]) / 255.0f;
    }
    // Widened first: a stored binding may be any 32-bit value, the most negative among them.
    const int64_t axis = key < 0 ? -int64_t(key) : int64_t(key);
    const float sign = key < 0 ? -1.0f : 1.0f;
    if (axis >= kLeftX && axis <= kRightX)
    {
        return sign * Shaped(reading.mStick[kStickOfAxis[axis - kLeftX]]);
    }
    if (axis == kRightMinusLeft)
    {
        return sign * Shaped(Pressure(reading, kRight) - Pressure(reading, kLeft));
    }
    if (axis == kUpMinusDown)
    {
        return sign * Shaped(Pressure(reading, kUp) - Pressure(reading, kDown));
    }
    // The menu keys are read by the menus, not through a binding; any other code is no key.
    return 0.0f;
}

bool IsKeyDown(const PadReading& reading, int32_t key)
{
    return ReadKey(reading, key) > kDownThreshold;
}

} // namespace PadKeys
