/*
 * Reads a weapon's speed curve at a given input by scanning from the lowest key upwards, and
 * rejects curves whose keys would mislead that scan.
 */
#include "entity/humanoid/SpeedMapping.h"

#include "base/system/Report.h"

#include <cmath>

float LookupSpeedMapping(const Array<SpeedPoint>& curve, float x)
{
    const int count = curve.GetCount();
    if (count == 0)
    {
        return 0.0f;
    }
    // Preset for an input above the last key, where the loop ends without a hit.
    float value = curve[count - 1].mValue;
    for (int i = 0; i < count; ++i)
    {
        const SpeedPoint& point = curve[i];
        if (x < point.mKey)
        {
            value = point.mValue;
            break;
        }
        if (i + 1 < count && x <= curve[i + 1].mKey)
        {
            const SpeedPoint& next = curve[i + 1];
            const float span = next.mKey - point.mKey;
            // Neighbouring points may share a key, so a zero span gives 0 instead of a division.
            // With (50, key 1) and (100, key 3), x = 1.5 gives t = 0.25, value 62.5 and the result
            // 0.625.
            const float t = span > 0.0f ? (x - point.mKey) / span : 0.0f;
            value = point.mValue + t * (next.mValue - point.mValue);
            break;
        }
    }
    return value * 0.01f;
}

bool ValidateSpeedCurve(Array<SpeedPoint>& curve, const char* ownerName, const char* curveName)
{
    for (int i = 0; i < curve.GetCount(); ++i)
    {
        const SpeedPoint& point = curve[i];
        const bool finite = std::isfinite(point.mValue) && std::isfinite(point.mKey);
        if (!finite || (i > 0 && point.mKey < curve[i - 1].mKey))
        {
            ReportUnder("Entity", "'%s': speed curve '%s' has %s at point %d; the curve is left empty", ownerName,
                        curveName, finite ? "a key below the one before" : "a number that is not finite", i);
            curve.Clear(false);
            return false;
        }
    }
    return true;
}
