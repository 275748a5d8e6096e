/*
 * Sorts a horizontal direction into one of 16 sectors or 8 octants by comparing slopes instead of
 * computing an angle. The slope |y| / |x| gives the place in the first quadrant, then the signs of
 * x and y mirror it into the right one. Both functions share one set of slope limits, filled on
 * first use.
 */
#include "ai/squads/navigation/AIDirectionSectors.h"

#include <cmath>
#include <numbers>

namespace
{

// The boundaries between sectors as slopes |y| / |x|, computed once.
struct SectorSlopes
{
    float mSector[4];
    float mOctant[2];

    SectorSlopes()
    {
        const double step = std::numbers::pi / 16.0;
        for (int i = 0; i < 4; ++i)
        {
            // Odd multiples of 11.25 degrees, halfway between the sector centres: 11.25, 33.75,
            // 56.25 and 78.75.
            mSector[i] = static_cast<float>(std::tan(step * (2 * i + 1)));
        }
        mOctant[0] = static_cast<float>(std::tan(std::numbers::pi / 8.0));
        mOctant[1] = static_cast<float>(std::tan(3.0 * std::numbers::pi / 8.0));
    }
};

const SectorSlopes& Slopes()
{
    static const SectorSlopes slopes;
    return slopes;
}

const char* const kSectorNames[16] = {"Nnnn", "NnnE", "NnEe", "EnEe", "Eeee", "ESee", "SsEe", "SssE",
                                      "Ssss", "SssW", "SsWw", "WSww", "Wwww", "WNww", "NnWw", "NnnW"};
const char* const kOctantNames[8] = {"NN", "NE", "EE", "SE", "SS", "SW", "WW", "NW"};

} // namespace

int GetDirectionSector(float x, float y)
{
    int v = 4;
    const float ax = std::fabs(x);
    if (ax >= 1e-6f)
    {
        const float q = std::fabs(y) / ax;
        const SectorSlopes& slopes = Slopes();
        v = 0;
        while (v < 4 && q >= slopes.mSector[v])
        {
            ++v;
        }
    }
    // Negative zero counts as the negative side, as "x <= 0" has it.
    if (x <= 0.0f)
    {
        // For (-1, -1) the slope 1 gives 2, this step mirrors it to 6 and the y step to 10.
        v = 8 - v;
    }
    if (y <= 0.0f)
    {
        // The mask brings 16 back to 0 for a direction along +x, where y is 0.
        v = (16 - v) & 15;
    }
    return v;
}

int GetDirectionOctant(float x, float y)
{
    int v = 2;
    const float ax = std::fabs(x);
    if (ax >= 1e-6f)
    {
        const float q = std::fabs(y) / ax;
        const SectorSlopes& slopes = Slopes();
        v = q < slopes.mOctant[0] ? 0 : (q < slopes.mOctant[1] ? 1 : 2);
    }
    if (x <= 0.0f)
    {
        v = 4 - v;
    }
    if (y <= 0.0f)
    {
        v = (8 - v) & 7;
    }
    return v;
}

const char* GetSectorName(int sector)
{
    return kSectorNames[sector & 15];
}

const char* GetOctantName(int octant)
{
    return kOctantNames[octant & 7];
}
