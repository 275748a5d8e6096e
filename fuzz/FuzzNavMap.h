#pragma once

#include "ai/squads/navigation/AITerrainManager.h"
#include "base/containers/Counted.h"
#include "base/math/Vector.h"
#include "bench/ai/GeneratedNavLevel.h"
#include "fuzz/FuzzBytes.h"
#include "tools/navbuild/NavBuilder.h"

#include <string>

// The AI fuzzers' levels: the input draws a small walled map of floor and wall cells (3 to 9 each way), which
// tools/navbuild's builder turns into waypoints, links and visibility for a terrain of its own.
namespace fuzz_nav
{

constexpr float kCell = 2.0f;

struct Map
{
    int mWidth = 0;
    int mHeight = 0;
    // None when the map has no floor or does not build.
    Counted<AITerrainManager> mTerrain;
};

inline Map DrawMap(FuzzBytes& bytes)
{
    Map result;
    result.mWidth = 3 + bytes.Byte() % 7;
    result.mHeight = 3 + bytes.Byte() % 7;
    std::string source = "name Fuzz\nmap\n";
    for (int row = result.mHeight - 1; row >= 0; --row)
    {
        for (int column = 0; column < result.mWidth; ++column)
        {
            const bool border = row == 0 || column == 0 || row == result.mHeight - 1 || column == result.mWidth - 1;
            source += !border && (bytes.Byte() & 3) != 0 ? '.' : '#';
        }
        source += '\n';
    }
    source += "end\n";
    navbuild::NavMap map;
    navbuild::NavData navigation;
    std::string error;
    if (navbuild::ParseNavMap(source, map, error) && navbuild::BuildNavData(map, navigation, error) &&
        !navigation.mWaypoints.empty())
    {
        result.mTerrain = generated_level::MakeTerrain(navigation);
        if (!result.mTerrain->HasNavigation())
        {
            result.mTerrain.Reset(nullptr);
        }
    }
    return result;
}

// A point in an inner cell of the map, up to most of a cell off its centre.
inline Vector3 PointIn(FuzzBytes& bytes, const Map& map)
{
    const int column = 1 + bytes.Byte() % (map.mWidth - 2);
    const int row = 1 + bytes.Byte() % (map.mHeight - 2);
    const float dx = (static_cast<float>(bytes.Byte()) / 255.0f - 0.5f) * 1.6f;
    const float dy = (static_cast<float>(bytes.Byte()) / 255.0f - 0.5f) * 1.6f;
    return Vector3(static_cast<float>(column) * kCell + dx, static_cast<float>(row) * kCell + dy, 0.0f);
}

} // namespace fuzz_nav
