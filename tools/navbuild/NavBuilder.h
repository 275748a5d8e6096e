#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The navigation data of a level built from an ASCII map of square cells (tools/README.md): the waypoints,
// their links and costs, the visibility bytes of each sector, the two tables of tactical values and the areas, and
// their object-file text for make_core_file.
namespace navbuild
{

struct NavMap
{
    std::string mName = "Nav";
    float mCell = 2.0f;
    float mOriginX = 0.0f;
    float mOriginY = 0.0f;
    float mHeight = 0.0f;
    float mRadius = 1.0f;
    float mMaxDistance = 70.0f;
    uint32_t mFirstIndex = 1;
    // Rows as written, the first the northmost (largest y).
    std::vector<std::string> mRows;
};

struct NavWaypoint
{
    float mX = 0.0f;
    float mY = 0.0f;
    float mZ = 0.0f;
    uint8_t mFlags = 0;
    uint8_t mRadius64 = 0;
};

struct NavArea
{
    std::string mName;
    uint16_t mCenter = 65535;
    std::vector<uint16_t> mWaypoints;
};

struct NavData
{
    std::vector<NavWaypoint> mWaypoints;
    // Ascending ids and their cost bytes.
    std::vector<std::vector<uint16_t>> mLinks;
    std::vector<std::vector<uint8_t>> mCosts;
    std::vector<std::array<uint8_t, 16>> mVisibility;
    std::array<std::vector<std::array<uint8_t, 8>>, 2> mTactical;
    std::vector<NavArea> mAreas;
    std::vector<uint8_t> mAreaMap;
    float mMaxDistance = 70.0f;
};

// The source text: settings lines, then "map", the rows, "end". False with a message naming the line.
bool ParseNavMap(const std::string& text, NavMap& map, std::string& error);
// A map of about `count` floor cells: rows 50 wide with pillars set by a fixed seed, for benchmarks.
NavMap GenerateNavMap(int count, uint32_t seed);
// False with a message when the map has more waypoints than ids can name or a cell it does not know.
bool BuildNavData(const NavMap& map, NavData& data, std::string& error);
// The object-file text of the terrain manager and its resources, object indices from the map's first index on.
std::string WriteNavText(const NavMap& map, const NavData& data);

} // namespace navbuild
