/*
 * Turns a text map into waypoints, links, sight and area tables, and prints those as object-file
 * text. ParseNavMap or GenerateNavMap fills a NavMap, BuildNavData derives a NavData from it, and
 * WriteNavText needs both, since the names and object indices come from the map. A waypoint's id
 * is its position in the order of floor cells, west to east and then south to north, and the
 * per-waypoint tables are indexed by it. BuildNavData therefore numbers the cells and places the
 * waypoints before it links them, casts sight rays or groups areas.
 */
#include "tools/navbuild/NavBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

namespace navbuild
{

namespace
{

constexpr double kPi = 3.14159265358979323846;
// Eye heights above the floor: standing, crouching, lying.
constexpr float kEyeHeights[3] = {1.6f, 1.0f, 0.4f};
// A half wall hides the two lower eyes, not the standing one.
constexpr float kHalfWallHeight = 1.2f;
// Rays are sampled at this spacing, so a reach is a multiple of it or the limit itself.
constexpr float kRayStep = 0.25f;
// Ids run from 0 to 65534 and fit 16 bits; 65535 stays free, the value NavArea::mCenter holds
// until a centre is chosen.
constexpr int kMaxWaypoints = 65535;

// Cells that become waypoints. 'h' is left out of the letters because it is a half wall; 'v' is
// left out there because it is an arrow, and comes back in with the other arrows.
bool IsFloor(char c)
{
    return c == '.' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z' && c != 'h' && c != 'v') || c == '>' ||
           c == '<' || c == '^' || c == 'v' || c == '=';
}

// Besides floor a map may hold walls, half walls and blanks. A blank is no waypoint, but it does
// not stop a line of sight either.
bool IsKnown(char c)
{
    return IsFloor(c) || c == '#' || c == 'h' || c == ' ';
}

// Packs a distance into three bits: 0 below 2, then one code per 8 units, capped at 7. So 5 gives
// 1, 8 gives 2, 47 gives 6, and 48 or more gives 7.
int RangeCode(int distance)
{
    if (distance < 2)
    {
        return 0;
    }
    return std::min(distance / 8 + 1, 7);
}

// Accepts a word only when all of it is one finite number: an empty parse, trailing characters as
// in "2m", infinities and NaN fail. The value is overwritten even on failure.
bool ReadFloat(const std::string& word, float& value)
{
    char* end = nullptr;
    value = std::strtof(word.c_str(), &end);
    return end != word.c_str() && *end == 0 && std::isfinite(value);
}

// The map as a grid of cells, with their floor heights.
class Cells
{
public:
    // Keeps a reference, so the map must outlive this object. The width is that of the longest
    // row; At fills the shorter ones with blanks.
    explicit Cells(const NavMap& map) : mMap(map)
    {
        mRows = static_cast<int>(map.mRows.size());
        for (const std::string& row : map.mRows)
        {
            mColumns = std::max(mColumns, static_cast<int>(row.size()));
        }
    }

    int Rows() const { return mRows; }
    int Columns() const { return mColumns; }
    // Row 0 is the southmost here (the last line of the map).
    char At(int column, int row) const
    {
        if (column < 0 || row < 0 || row >= mRows)
        {
            return ' ';
        }
        // The rows are stored north first, so the index is flipped: with 10 rows, row 0 reads
        // mRows[9]. Callers can then let y grow with the row number.
        const std::string& line = mMap.mRows[static_cast<size_t>(mRows - 1 - row)];
        return column < static_cast<int>(line.size()) ? line[static_cast<size_t>(column)] : ' ';
    }
    // A digit raises the floor by that many units above the map's height: with height 10, '3' lies
    // at 13. Other cells, half walls included, lie at the height itself.
    float Floor(int column, int row) const
    {
        const char c = At(column, row);
        return mMap.mHeight + (c >= '0' && c <= '9' ? static_cast<float>(c - '0') : 0.0f);
    }
    // Gives the centre of a cell, so the map's origin is the centre of the south-west cell, not
    // its corner.
    float X(int column) const { return mMap.mOriginX + static_cast<float>(column) * mMap.mCell; }
    float Y(int row) const { return mMap.mOriginY + static_cast<float>(row) * mMap.mCell; }
    // The cell a point lies in; false outside the map.
    bool CellOf(float x, float y, int& column, int& row) const
    {
        // Adding a half before the floor rounds to the nearest cell centre, the inverse of X and
        // Y. With cells of 2 from origin 0, x = 0.9 falls in column 0 and x = 1.0 in column 1.
        // floor, unlike a plain cast, also keeps points just west or south of the map negative, so
        // they count as outside.
        column = static_cast<int>(std::floor((x - mMap.mOriginX) / mMap.mCell + 0.5f));
        row = static_cast<int>(std::floor((y - mMap.mOriginY) / mMap.mCell + 0.5f));
        return column >= 0 && row >= 0 && column < mColumns && row < mRows;
    }

private:
    const NavMap& mMap;
    int mRows = 0;
    int mColumns = 0;
};

// How far a line of sight at the eye height reaches from the point along the direction.
float Reach(const Cells& cells, float x, float y, float eye, float dx, float dy, float limit)
{
    int ownColumn = 0;
    int ownRow = 0;
    (void)cells.CellOf(x, y, ownColumn, ownRow);
    // Walks the ray in steps and returns the first distance at which a sample is blocked. With
    // cells of 2, a wall in the next cell along x is met at 1.0, its near edge.
    for (float t = kRayStep; t < limit; t += kRayStep)
    {
        int column = 0;
        int row = 0;
        if (!cells.CellOf(x + dx * t, y + dy * t, column, row))
        {
            // Nothing stands outside the map, so a ray that leaves it counts as unobstructed.
            return limit;
        }
        // The cell the viewer stands in never blocks its own view.
        if (column == ownColumn && row == ownRow)
        {
            continue;
        }
        const char c = cells.At(column, row);
        // A wall blocks at any height, a half wall only eyes below its top, and a floor cell only
        // when its floor is above the eye. From level ground the crouching eye at 1.0 is stopped
        // by a half wall of 1.2, while from a floor one unit higher even the lying eye at 1.4
        // passes over it.
        if (c == '#' || (c == 'h' && eye < cells.Floor(column, row) + kHalfWallHeight) ||
            (IsFloor(c) && cells.Floor(column, row) > eye))
        {
            return t;
        }
    }
    return limit;
}

// The attribute has the compiler check the arguments against the format; 2 and 3 are the positions
// of the format and of the first variable argument.
void AppendLine(std::ostringstream& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AppendLine(std::ostringstream& out, const char* format, ...)
{
    // Holds 511 characters and the terminator. Lists that grow with the map are built as strings
    // by WriteNavText and do not pass through here.
    char line[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof(line), format, arguments);
    va_end(arguments);
    out << line << '\n';
}

} // namespace

// Reads line by line in two states, settings outside the map block and raw cells inside it.
// Settings may also follow the end line. Values go into the map as they are read and rows are
// appended, so the caller passes a fresh map and does not use it after a failure.
bool ParseNavMap(const std::string& text, NavMap& map, std::string& error)
{
    std::istringstream in(text);
    std::string line;
    int number = 0;
    bool inMap = false;
    bool ended = false;
    while (std::getline(in, line))
    {
        ++number;
        // getline leaves the carriage return of a CRLF file on the line, where it would count as
        // an unknown cell.
        if (!line.empty() && line.back() == '\r')
        {
            line.pop_back();
        }
        if (inMap)
        {
            // Tested before the cells are checked, because 'e', 'n' and 'd' are valid area
            // letters: a row of exactly these three cells cannot be written.
            if (line == "end")
            {
                inMap = false;
                ended = true;
                continue;
            }
            for (char c : line)
            {
                if (!IsKnown(c))
                {
                    error = "line " + std::to_string(number) + ": the cell '" + std::string(1, c) + "' is unknown";
                    return false;
                }
            }
            map.mRows.push_back(line);
            continue;
        }
        // '#' starts a comment only out here; inside the map it is a wall, which is why the map
        // branch comes first.
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
        {
            line.erase(hash);
        }
        std::istringstream words(line);
        std::string key;
        if (!(words >> key))
        {
            continue;
        }
        if (key == "map")
        {
            if (ended)
            {
                error = "line " + std::to_string(number) + ": a second map";
                return false;
            }
            inMap = true;
            continue;
        }
        std::string value;
        std::string extra;
        if (!(words >> value))
        {
            error = "line " + std::to_string(number) + ": " + key + " takes a value";
            return false;
        }
        float number1 = 0.0f;
        if (key == "name")
        {
            map.mName = value;
        }
        else if (key == "origin")
        {
            std::string y;
            if (!(words >> y) || !ReadFloat(value, map.mOriginX) || !ReadFloat(y, map.mOriginY))
            {
                error = "line " + std::to_string(number) + ": origin takes two numbers";
                return false;
            }
        }
        else if (key == "first-index")
        {
            char* end = nullptr;
            const unsigned long index = std::strtoul(value.c_str(), &end, 10);
            // Text without digits gives 0 and an overflowing number gives the largest unsigned
            // long, so the range test refuses both.
            if (*end != 0 || index < 1 || index > 0x7fffffffUL)
            {
                error = "line " + std::to_string(number) + ": first-index takes a positive number";
                return false;
            }
            map.mFirstIndex = static_cast<uint32_t>(index);
        }
        else if (ReadFloat(value, number1) &&
                 (key == "cell" || key == "height" || key == "radius" || key == "max-distance"))
        {
            // A radius must stay below 4 because BuildNavData stores it in 64ths in one byte, and
            // 4 would be 256. The height may be any finite number.
            if ((key == "cell" && number1 <= 0.0f) || (key == "radius" && (number1 < 0.0f || number1 >= 4.0f)) ||
                (key == "max-distance" && number1 <= 0.0f))
            {
                error = "line " + std::to_string(number) + ": " + key + " is out of range";
                return false;
            }
            (key == "cell"     ? map.mCell
             : key == "height" ? map.mHeight
             : key == "radius" ? map.mRadius
                               : map.mMaxDistance) = number1;
        }
        else
        {
            error = "line " + std::to_string(number) + ": unknown setting or bad value: " + key;
            return false;
        }
        // Origin has already taken its second number, so any word left here is one too many for
        // every setting.
        if (words >> extra)
        {
            error = "line " + std::to_string(number) + ": more than " + key + " takes";
            return false;
        }
    }
    if (inMap)
    {
        error = "the map has no end line";
        return false;
    }
    // Reached when there was no map block or when it held no rows.
    if (map.mRows.empty())
    {
        error = "no map";
        return false;
    }
    return true;
}

// Builds rows until exactly `count` cells are floor; the same count and seed give the same map. A
// count of zero or less gives no rows.
NavMap GenerateNavMap(int count, uint32_t seed)
{
    NavMap map;
    map.mName = "Generated";
    const int width = 50;
    int floors = 0;
    uint32_t state = seed;
    std::vector<std::string> rows;
    while (floors < count)
    {
        std::string row(width, ' ');
        for (int c = 0; c < width; ++c)
        {
            // A linear congruential step that wraps at 32 bits. The pick below uses the upper half
            // of the state, since the low bits of such a generator repeat after short periods.
            state = state * 1664525u + 1013904223u;
            // About one cell in twelve is a pillar, one in forty a half wall; past the count the row stays open.
            const uint32_t pick = (state >> 16) % 120u;
            char& cell = row[static_cast<size_t>(c)];
            // Cells after the last floor stay blank, which keeps the row at full width without
            // adding waypoints.
            if (floors == count)
            {
                continue;
            }
            if (pick < 10)
            {
                cell = '#';
            }
            else if (pick < 13)
            {
                cell = 'h';
            }
            else
            {
                cell = '.';
                ++floors;
            }
        }
        rows.push_back(row);
    }
    // Written north first.
    map.mRows.assign(rows.rbegin(), rows.rend());
    return map;
}

// Starts from empty data and fills it in passes that depend on each other. On failure the data may
// be partly filled. A map without floor cells succeeds with empty tables.
bool BuildNavData(const NavMap& map, NavData& data, std::string& error)
{
    data = NavData();
    data.mMaxDistance = map.mMaxDistance;
    const Cells cells(map);
    // Maps each cell to its waypoint id, with -1 for cells that are not floor. idOf answers -1
    // outside the grid too, so the link pass needs no border checks of its own.
    std::vector<int> ids(static_cast<size_t>(cells.Rows() * cells.Columns()), -1);
    auto idOf = [&](int column, int row) -> int
    {
        if (column < 0 || row < 0 || column >= cells.Columns() || row >= cells.Rows())
        {
            return -1;
        }
        return ids[static_cast<size_t>(row * cells.Columns() + column)];
    };
    std::vector<std::pair<int, int>> places;
    for (int row = 0; row < cells.Rows(); ++row)
    {
        for (int column = 0; column < cells.Columns(); ++column)
        {
            const char c = cells.At(column, row);
            // Checked again here because a map need not have come through ParseNavMap.
            if (!IsKnown(c))
            {
                error = std::string("the cell '") + c + "' is unknown";
                return false;
            }
            if (!IsFloor(c))
            {
                continue;
            }
            if (static_cast<int>(places.size()) >= kMaxWaypoints)
            {
                error = "more than 65535 waypoints";
                return false;
            }
            ids[static_cast<size_t>(row * cells.Columns() + column)] = static_cast<int>(places.size());
            places.emplace_back(column, row);
        }
    }
    const int n = static_cast<int>(places.size());
    // Rounds to the nearest 64th: a radius of 1 becomes 64. The cap matters just below 4, where
    // 3.999 would round to 256 and not fit the byte.
    const uint8_t radius64 = static_cast<uint8_t>(std::min(255.0f, std::floor(map.mRadius * 64.0f + 0.5f)));
    for (const auto& [column, row] : places)
    {
        NavWaypoint waypoint;
        waypoint.mX = cells.X(column);
        waypoint.mY = cells.Y(row);
        waypoint.mZ = cells.Floor(column, row);
        waypoint.mRadius64 = radius64;
        const int around[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (const auto& d : around)
        {
            if (cells.At(column + d[0], row + d[1]) == 'h')
            {
                // The same bit is set for a half wall on any of the four sides, so the flag tells
                // that there is one, not where or how many. Diagonal neighbours do not count.
                waypoint.mFlags |= 0x10;
            }
        }
        data.mWaypoints.push_back(waypoint);
    }
    // Links: the eight neighbours, a diagonal only where both cells beside it are floor; an arrow cell's neighbour
    // in its direction does not link back; links that touch the bridge cost 255.
    auto arrowOf = [](char c, int& dx, int& dy)
    {
        dx = c == '>' ? 1 : c == '<' ? -1 : 0;
        dy = c == '^' ? 1 : c == 'v' ? -1 : 0;
        return dx != 0 || dy != 0;
    };
    data.mLinks.resize(static_cast<size_t>(n));
    data.mCosts.resize(static_cast<size_t>(n));
    for (int id = 0; id < n; ++id)
    {
        const auto [column, row] = places[static_cast<size_t>(id)];
        std::vector<std::pair<uint16_t, uint8_t>> links;
        for (int dy = -1; dy <= 1; ++dy)
        {
            for (int dx = -1; dx <= 1; ++dx)
            {
                const int other = idOf(column + dx, row + dy);
                if ((dx == 0 && dy == 0) || other < 0)
                {
                    continue;
                }
                // Keeps a link from cutting the corner of a wall, half wall or blank.
                if (dx != 0 && dy != 0 && (idOf(column + dx, row) < 0 || idOf(column, row + dy) < 0))
                {
                    continue;
                }
                int ax = 0;
                int ay = 0;
                // Skips the link when the target is an arrow pointing back at this cell. With '>'
                // in column 3, the cell in column 4 gets no link to it, while column 3 still links
                // to column 4. Arrows have no diagonal direction, so diagonal links are
                // unaffected.
                if (arrowOf(cells.At(column + dx, row + dy), ax, ay) && ax == -dx && ay == -dy)
                {
                    continue;
                }
                const NavWaypoint& a = data.mWaypoints[static_cast<size_t>(id)];
                const NavWaypoint& b = data.mWaypoints[static_cast<size_t>(other)];
                const float distance = std::sqrt((a.mX - b.mX) * (a.mX - b.mX) + (a.mY - b.mY) * (a.mY - b.mY) +
                                                 (a.mZ - b.mZ) * (a.mZ - b.mZ));
                // Tenths of a unit, cut to whole numbers: with cells of 2 on level floor a
                // straight link costs 20 and a diagonal one 28. The cap of 254 keeps 255 for links
                // that touch a bridge cell.
                uint8_t cost = static_cast<uint8_t>(std::min(254.0f, std::trunc(distance * 10.0f)));
                if (cells.At(column, row) == '=' || cells.At(column + dx, row + dy) == '=')
                {
                    cost = 255;
                }
                links.emplace_back(static_cast<uint16_t>(other), cost);
            }
        }
        // Sorting the pairs orders the links by id and keeps each cost with its link, before they
        // are split into two lists that match by position.
        std::sort(links.begin(), links.end());
        for (const auto& [other, cost] : links)
        {
            data.mLinks[static_cast<size_t>(id)].push_back(other);
            data.mCosts[static_cast<size_t>(id)].push_back(cost);
        }
    }
    // Visibility: in each sector the reach of the three eye heights, as range codes.
    data.mVisibility.resize(static_cast<size_t>(n));
    for (int table = 0; table < 2; ++table)
    {
        data.mTactical[static_cast<size_t>(table)].resize(static_cast<size_t>(n));
    }
    for (int id = 0; id < n; ++id)
    {
        const NavWaypoint& w = data.mWaypoints[static_cast<size_t>(id)];
        for (int s = 0; s < 16; ++s)
        {
            // Sixteen sectors of 22.5 degrees, counter-clockwise from +x, so sector 4 looks along
            // +y.
            const double angle = s * kPi / 8.0;
            const float dx = static_cast<float>(std::cos(angle));
            const float dy = static_cast<float>(std::sin(angle));
            int codes[3] = {};
            for (int e = 0; e < 3; ++e)
            {
                const float reach = Reach(cells, w.mX, w.mY, w.mZ + kEyeHeights[e], dx, dy, map.mMaxDistance);
                codes[e] = RangeCode(static_cast<int>(reach));
            }
            // How many codes the view shrinks from crouching to lying, limited to 3 to fit the top
            // two bits. Codes 7, 5 and 2 pack to 7 | 5 << 3 | 3 << 6 = 0xEF.
            const int reduction = std::clamp(codes[1] - codes[2], 0, 3);
            data.mVisibility[static_cast<size_t>(id)][static_cast<size_t>(s)] =
                static_cast<uint8_t>(codes[0] | codes[1] << 3 | reduction << 6);
        }
        // The first table: the cover a waypoint gives against each octant (the less one sees crouching, the more);
        // the second: the view it gives (the farther one sees standing, the more).
        for (int o = 0; o < 8; ++o)
        {
            // An octant takes the byte of its even sector, so only every second ray counts here.
            // The factor 36 spreads the codes 0 to 7 over 0 to 252: a crouching code of 2 gives
            // cover (7 - 2) * 36 = 180.
            const uint8_t byte = data.mVisibility[static_cast<size_t>(id)][static_cast<size_t>(2 * o)];
            data.mTactical[0][static_cast<size_t>(id)][static_cast<size_t>(o)] =
                static_cast<uint8_t>((7 - ((byte >> 3) & 7)) * 36);
            data.mTactical[1][static_cast<size_t>(id)][static_cast<size_t>(o)] = static_cast<uint8_t>((byte & 7) * 36);
        }
    }
    // Areas: one per letter, in the letters' order; the centre is the area's waypoint nearest its middle.
    std::map<char, std::vector<uint16_t>> letters;
    for (int id = 0; id < n; ++id)
    {
        const auto [column, row] = places[static_cast<size_t>(id)];
        const char c = cells.At(column, row);
        if (c >= 'a' && c <= 'z' && c != 'h' && c != 'v')
        {
            letters[c].push_back(static_cast<uint16_t>(id));
        }
    }
    // 255 marks a waypoint without an area. It cannot clash with an index, as only 24 letters name
    // areas.
    data.mAreaMap.assign(static_cast<size_t>(n), 255);
    for (const auto& [letter, members] : letters)
    {
        NavArea area;
        area.mName = map.mName + "_" + std::string(1, letter);
        area.mWaypoints = members;
        float mx = 0.0f;
        float my = 0.0f;
        for (uint16_t id : members)
        {
            mx += data.mWaypoints[id].mX;
            my += data.mWaypoints[id].mY;
        }
        // An entry exists only once a waypoint was added to it, so the division is never by zero.
        mx /= static_cast<float>(members.size());
        my /= static_cast<float>(members.size());
        float best = 1e30f;
        for (uint16_t id : members)
        {
            const float d = (data.mWaypoints[id].mX - mx) * (data.mWaypoints[id].mX - mx) +
                            (data.mWaypoints[id].mY - my) * (data.mWaypoints[id].mY - my);
            // The mean may fall on a wall or outside the area, so a member is chosen instead. The
            // strict comparison lets the lowest id win a tie.
            if (d < best)
            {
                best = d;
                area.mCenter = id;
            }
            // The size is the index this area is about to get, so the area must be pushed only
            // after this loop.
            data.mAreaMap[id] = static_cast<uint8_t>(data.mAreas.size());
        }
        data.mAreas.push_back(area);
    }
    return true;
}

// Fixes all object indices first, so that the manager can refer to objects written further down.
// Nine objects take the first nine indices and the areas follow from first + 9, the last because
// their number varies.
std::string WriteNavText(const NavMap& map, const NavData& data)
{
    std::ostringstream out;
    const uint32_t first = map.mFirstIndex;
    const uint32_t manager = first;
    const uint32_t grid = first + 1;
    const uint32_t nearest = first + 2;
    const uint32_t neighbours = first + 3;
    const uint32_t visibility = first + 4;
    const uint32_t buffers = first + 5;
    const uint32_t tactical1 = first + 6;
    const uint32_t tactical2 = first + 7;
    const uint32_t graph = first + 8;
    const uint32_t areas = first + 9;
    const size_t n = data.mWaypoints.size();
    const char* name = map.mName.c_str();
    AppendLine(out, "# Navigation data of \"%s\" (%zu waypoints), made by navbuild.", name, n);
    AppendLine(out, "record \"AITerrainManager\"");
    AppendLine(out, "entry \"General.Name\" string");
    const char* const references[] = {"Terrain.Grid",
                                      "Terrain.Outgoing Neighbors",
                                      "Terrain.Nearest Waypoints",
                                      "Terrain.Visibility",
                                      "Terrain.Buffer Manager",
                                      "Areas.Area Graph",
                                      "Tactical.Tactical Values Faction 1",
                                      "Tactical.Tactical Values Faction 2"};
    // Matches the names above position by position; a change to one list needs the same change in
    // the other and in the count of the loop below.
    const uint32_t targets[] = {grid, neighbours, nearest, visibility, buffers, graph, tactical1, tactical2};
    for (const char* reference : references)
    {
        AppendLine(out, "entry \"%s\" resref", reference);
    }
    AppendLine(out, "object %u", manager);
    AppendLine(out, "set \"General.Name\" \"%s_Terrain\"", name);
    for (size_t i = 0; i < 8; ++i)
    {
        AppendLine(out, "set \"%s\" %u", references[i], targets[i]);
    }

    AppendLine(out, "record \"AIWaypointGrid\"");
    AppendLine(out, "object %u", grid);
    AppendLine(out, "own u32 %zu", n);
    for (const NavWaypoint& w : data.mWaypoints)
    {
        // Flags in the lowest byte and radius in the highest: radius 1 beside a half wall gives
        // 0x40000010.
        const uint32_t word = uint32_t(w.mFlags) | uint32_t(w.mRadius64) << 24;
        // Nine significant digits are enough to read back the same float.
        AppendLine(out, "own f32 %.9g f32 %.9g f32 %.9g u32 0x%08x", static_cast<double>(w.mX),
                   static_cast<double>(w.mY), static_cast<double>(w.mZ), word);
    }

    AppendLine(out, "record \"AINearestWaypoint\"");
    AppendLine(out, "object %u", nearest);

    AppendLine(out, "record \"AIWaypointNeighbors\"");
    AppendLine(out, "object %u", neighbours);
    AppendLine(out, "own u32 %zu", data.mLinks.size());
    for (const std::vector<uint16_t>& links : data.mLinks)
    {
        std::string line = "own align 4 u16 " + std::to_string(links.size());
        for (uint16_t id : links)
        {
            line += " u16 " + std::to_string(id);
        }
        out << line << '\n';
    }
    // The cost lines carry no count of their own: they follow the order of the link lines, one
    // byte for each id there.
    for (const std::vector<uint8_t>& costs : data.mCosts)
    {
        std::string line = "own align 4";
        for (uint8_t cost : costs)
        {
            line += " u8 " + std::to_string(cost);
        }
        out << line << '\n';
    }

    AppendLine(out, "record \"AIWaypointVisibility\"");
    AppendLine(out, "object %u", visibility);
    AppendLine(out, "own u32 %zu f32 %.9g f32 0.3 f32 0.3", data.mVisibility.size(),
               static_cast<double>(data.mMaxDistance));
    for (const auto& row : data.mVisibility)
    {
        std::string line = "own align 4 hex ";
        // Two hex digits and the terminator.
        char byte[4];
        for (uint8_t value : row)
        {
            std::snprintf(byte, sizeof(byte), "%02x", value);
            line += byte;
        }
        out << line << '\n';
    }

    AppendLine(out, "record \"AIWaypointBufferManager\"");
    AppendLine(out, "object %u", buffers);

    AppendLine(out, "record \"AIWaypointTacticalValuesGeneral\"");
    AppendLine(out, "entry \"General.Name\" string");
    for (int table = 0; table < 2; ++table)
    {
        AppendLine(out, "object %u", table == 0 ? tactical1 : tactical2);
        AppendLine(out, "set \"General.Name\" \"%s_Tactical%d\"", name, table + 1);
        const size_t count = data.mTactical[static_cast<size_t>(table)].size();
        AppendLine(out, "own u32 %zu", count);
        // One zero byte per waypoint goes before the octant rows. Without waypoints the line would
        // have no digits, so it is left out.
        if (count > 0)
        {
            out << "own hex " << std::string(count * 2, '0') << '\n';
        }
        for (const auto& octants : data.mTactical[static_cast<size_t>(table)])
        {
            std::string line = "own align 4 hex ";
            char byte[4];
            for (uint8_t value : octants)
            {
                std::snprintf(byte, sizeof(byte), "%02x", value);
                line += byte;
            }
            out << line << '\n';
        }
    }

    // Without areas this record is dropped, while the graph below is still written with an empty
    // list.
    if (!data.mAreas.empty())
    {
        AppendLine(out, "record \"AIArea\"");
        AppendLine(out, "entry \"General.Name\" string");
        AppendLine(out, "entry \"General.Center\" u16");
        // A list of unsigned 16-bit values: "UNT2" with the list bit.
        AppendLine(out, "entry \"Containment.Waypoints\" code 0xD54E5432 0x20000002");
        for (size_t a = 0; a < data.mAreas.size(); ++a)
        {
            const NavArea& area = data.mAreas[a];
            // The graph's list below computes the same numbers, areas + a, so both loops must run
            // over the areas in the same order.
            AppendLine(out, "object %zu", areas + a);
            AppendLine(out, "set \"General.Name\" \"%s\"", area.mName.c_str());
            AppendLine(out, "set \"General.Center\" %u", area.mCenter);
            std::string line = "set \"Containment.Waypoints\"";
            for (uint16_t id : area.mWaypoints)
            {
                line += " " + std::to_string(id);
            }
            out << line << '\n';
        }
    }
    AppendLine(out, "record \"AIAreaGraph\"");
    AppendLine(out, "entry \"General.Areas\" reslist");
    // A list of unsigned 8-bit values: "UNT1" with the list bit.
    AppendLine(out, "entry \"General.Waypoint map\" code 0xD54E5431 0x10000001");
    AppendLine(out, "object %u", graph);
    std::string line = "set \"General.Areas\"";
    for (size_t a = 0; a < data.mAreas.size(); ++a)
    {
        line += " " + std::to_string(areas + a);
    }
    out << line << '\n';
    line = "set \"General.Waypoint map\"";
    // One index per waypoint in id order, with 255 for those outside any area.
    for (uint8_t index : data.mAreaMap)
    {
        line += " " + std::to_string(index);
    }
    out << line << '\n';
    return out.str();
}

} // namespace navbuild
