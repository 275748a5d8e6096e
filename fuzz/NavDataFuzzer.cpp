// A level's navigation from outside: the input's first byte picks a block of the built 3 x 3 grid (0 the waypoints,
// 1 the links, 2 the visibility, 3 the first tactical values, 4 the area graph's waypoint map), the rest replaces that
// block's data (the map's bytes are its entries). The level is loaded through the object-file reader and started as a
// level's start does; then every lookup runs: the nearest waypoint at fixed points and at each waypoint, the
// visibility and cover of every pair, every listed link's cost, a flood from each waypoint and a path between every
// pair, a path start fixed, a region's neighbourhood, and the waypoints of a box. Any bytes must load
// whole or be refused with a report, the level then running without navigation, never read past a block or index
// past a store. Seeds: each fixture's blocks, and the spoilt ones (a count of 16, an id at N, a short block, an area
// map shorter than N).

#include "ai/AILibrary.h"
#include "ai/squads/navigation/AIAStarConstraint.h"
#include "ai/squads/navigation/AIAStarCostFn.h"
#include "ai/squads/navigation/AIAStarSearch.h"
#include "ai/squads/navigation/AIAreaGraph.h"
#include "ai/squads/navigation/AINavigationServices.h"
#include "ai/squads/navigation/AINearestWaypoint.h"
#include "ai/squads/navigation/AIPositionEvaluator.h"
#include "ai/squads/navigation/AITerrainManager.h"
#include "ai/squads/navigation/AIWaypointBuffer.h"
#include "ai/squads/navigation/AIWaypointClaims.h"
#include "ai/squads/navigation/AIWaypointGrid.h"
#include "ai/squads/navigation/AIWaypointNeighbors.h"
#include "ai/squads/navigation/AIWaypointRef.h"
#include "ai/squads/navigation/AIWaypointTacticalValues.h"
#include "ai/squads/navigation/AIWaypointVisibility.h"
#include "base/files/FileSystem.h"
#include "base/math/Box.h"
#include "base/math/Matrix.h"
#include "core/object/ClassRegistry.h"
#include "core/object/CountedLists.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "fuzz/FuzzHeapLeaks.h"
#include "fuzz/FuzzQuietSystem.h"
#include "tests/support/MemoryFileDevice.h"
#include "tools/corefile/CoreFileText.h"
#include "tools/corefile/CoreFileWriter.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

constexpr size_t kLargestInput = 0x8000;
MemoryFileDevice* gDevice = nullptr;
std::string gGridText;

void Setup()
{
    CreateQuietSystem();
    gDevice = new MemoryFileDevice("fuzz:");
    if (!FileSystem::Mount("fuzz:", gDevice, false))
    {
        std::abort();
    }
    RegisterAI();
    ObjectReferenceTracker::Create();
    std::ifstream in(DROVMARK_NAV_FIXTURES "/grid3x3.txt", std::ios::binary);
    gGridText.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (gGridText.empty())
    {
        std::fprintf(stderr, "navdata_fuzzer: no fixture in %s\n", DROVMARK_NAV_FIXTURES);
        std::abort();
    }
}

std::string Hex(const uint8_t* data, size_t size)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < size; ++i)
    {
        text += kDigits[data[i] >> 4];
        text += kDigits[data[i] & 15];
    }
    return text;
}

// The grid's text with the chosen block's data replaced by the input.
std::string Spoilt(int block, const uint8_t* data, size_t size)
{
    if (block == 4)
    {
        std::string values;
        for (size_t i = 0; i < size; ++i)
        {
            values += " " + std::to_string(data[i]);
        }
        const std::string key = "set \"General.Waypoint map\"";
        const size_t at = gGridText.find(key);
        const size_t end = gGridText.find('\n', at);
        return gGridText.substr(0, at) + key + values + gGridText.substr(end);
    }
    const char* const records[] = {"record \"AIWaypointGrid\"", "record \"AIWaypointNeighbors\"",
                                   "record \"AIWaypointVisibility\"", "record \"AIWaypointTacticalValuesGeneral\""};
    const size_t record = gGridText.find(records[block]);
    // The first "own" line of the record's (first) object, and every "own" line after it up to the next object.
    const size_t first = gGridText.find("\nown ", record) + 1;
    size_t end = first;
    while (gGridText.compare(end, 4, "own ") == 0)
    {
        end = gGridText.find('\n', end) + 1;
    }
    const std::string own = size > 0 ? "own hex " + Hex(data, size) + "\n" : std::string();
    return gGridText.substr(0, first) + own + gGridText.substr(end);
}

void Fail(const char* what)
{
    std::fprintf(stderr, "navdata_fuzzer: %s\n", what);
    std::abort();
}

void Exercise(AITerrainManager& terrain)
{
    AINavigationServices& services = AINavigationServices::Instance();
    if (!terrain.HasNavigation())
    {
        if (services.HasWaypoints() || services.FindNearestWaypoint(Vector3(0, 0, 0), 0) != kNoWaypoint ||
            terrain.GetGrid() != nullptr || terrain.GetClaims() == nullptr || terrain.GetClaims()->GetWaypointCount())
        {
            Fail("a level without navigation answers a lookup");
        }
        return;
    }
    const AIWaypointGrid& grid = *terrain.GetGrid();
    const AIWaypointNeighbors& neighbours = *terrain.GetNeighbors();
    const AIWaypointVisibility& visibility = *terrain.GetVisibility();
    const int n = grid.GetCount();
    const Vector3 points[] = {Vector3(0, 0, 0), Vector3(2, 2, 0), Vector3(-50, 3, 1), Vector3(1e30f, -1e30f, 0)};
    for (const Vector3& p : points)
    {
        const uint16_t found = services.FindNearestWaypoint(p, kNoWaypoint);
        if (found != kNoWaypoint && found >= n)
        {
            Fail("a nearest waypoint beyond the grid");
        }
    }
    for (int from = 0; from < n; ++from)
    {
        const uint16_t found = services.FindNearestWaypoint(grid.Get(from).GetPosition(), static_cast<uint16_t>(from));
        if (found >= n)
        {
            Fail("a waypoint's own position finds none");
        }
        const uint16_t* ids = nullptr;
        const int count = neighbours.GetNeighbors(from, ids);
        for (int k = 0; k < count; ++k)
        {
            if (ids[k] >= n)
            {
                Fail("a link beyond the grid");
            }
            (void)neighbours.GetLinkCost(from, ids[k]);
        }
        (void)visibility.HasCoverInSectors(from, 0xFFFF);
        (void)visibility.HasLowCoverInSectors(from, 0xFFFF);
        for (int to = 0; to < n; ++to)
        {
            if (visibility.IsVisible(grid, from, to, (from & 1) != 0) > 3)
            {
                Fail("a visibility grade above 3");
            }
        }
        for (int octant = 0; octant < 8; ++octant)
        {
            for (int group : {0, 1, -1})
            {
                if (const AIWaypointTacticalValues* values = terrain.GetTacticalValues(group))
                {
                    (void)values->GetValue(from, octant);
                }
            }
        }
    }
    // Paths and floods between every pair, over whatever links and costs were admitted.
    AIAStarSearch& search = *terrain.GetSearch();
    AIAStarCoverPathCostFn cover(terrain, 0x0001, 0x0002);
    AIAStarAreaConstraint areas;
    Array<uint8_t> first;
    first.Add(0);
    areas.SetAreas(first);
    std::vector<uint16_t> path(static_cast<size_t>(n) + 1);
    std::vector<AIWaypointScore> scores(static_cast<size_t>(n) + 1);
    for (int from = 0; from < n; ++from)
    {
        const int reached = search.Flood(static_cast<uint16_t>(from), 60, scores.data(), neighbours, (from & 1) != 0);
        if (reached < 1 || reached > n)
        {
            Fail("a flood reached more than the grid");
        }
        for (int to = 0; to < n; ++to)
        {
            cover.mThreatWaypoints.Add(static_cast<uint16_t>(n - 1 - to));
            const int count = search.FindPath(static_cast<uint16_t>(from), static_cast<uint16_t>(to), cover, areas,
                                              neighbours, path.data());
            for (int i = 1; i < count; ++i)
            {
                if (path[static_cast<size_t>(i)] >= n ||
                    !neighbours.HasNeighbor(path[static_cast<size_t>(i) - 1], path[static_cast<size_t>(i)]))
                {
                    Fail("a path over a link that is not listed");
                }
            }
        }
    }
    uint16_t fixed[3] = {0, static_cast<uint16_t>(n > 1 ? 1 : 0), 0};
    (void)terrain.FixPathStart(Vector3(-3.0f, 1.0f, 0.0f), fixed, n > 1 ? 2 : 1);
    AIWaypointRef region(0, 100);
    (void)region.IsInNeighbourhood(static_cast<uint16_t>(n - 1));
    // Every criterion of the evaluator over the admitted data, with waypoints of the grid and beyond it.
    AIPositionQuery query;
    query.mRegion = region;
    query.mFlags = 0xFFFF;
    query.mKeepWaypoint = 0;
    query.SetAnchorWaypoint(static_cast<uint16_t>(n / 2));
    query.SetTarget(Vector3(3.0f, 1.0f, 0.0f), static_cast<uint16_t>(n - 1));
    query.AddThreat(Vector3(-2.0f, 4.0f, 0.0f), 65535);
    query.AddThreat(Vector3(1.0f, 1.0f, 0.0f), static_cast<uint16_t>(n / 3));
    query.AddThreat(Vector3(1.0f, 1.0f, 0.0f), static_cast<uint16_t>(n + 7));
    query.SetRangeBand(Vector3(0.0f, 0.0f, 0.0f), 2.0f, 6.0f, 6.0f);
    query.SetCoverSector(3);
    query.mSpacingPositions.Add(Vector3(2.0f, 2.0f, 0.0f));
    query.AddCapsule(AICapsule(Vector3(0.0f, 0.0f, 0.0f), Vector3(4.0f, 0.0f, 0.0f), 1.0f, 2.0f), 1);
    Counted<AIDangerArea> danger(new AIDangerArea());
    danger->mRadius = 3.0f;
    query.AddDangerArea(danger.Get());
    AIPositionWeights weights;
    weights.SetOrigin(1, 1);
    for (int word = 2; word < AIPositionWeights::kWordCount; ++word)
    {
        weights[word] = (word & 1) != 0 ? 30000 : -7;
    }
    AIWaypointBuffer buffer;
    const int evaluated = AIPositionEvaluator::Evaluate(query, weights, buffer.GetScores());
    for (int i = 0; i < evaluated; ++i)
    {
        const AIWaypointScore& entry = buffer.GetScores()[i];
        if (entry.mId >= n || i > AIPositionEvaluator::kMaxTargetCandidates ||
            (i > 0 && (uint32_t(buffer.GetScores()[i - 1].mValue) << 16 | buffer.GetScores()[i - 1].mId) <=
                          (uint32_t(entry.mValue) << 16 | entry.mId)))
        {
            Fail("an evaluated candidate beyond the grid or out of order");
        }
    }
    Array<uint16_t> ids;
    (void)terrain.GetNearestWaypoints()->FindWaypointsInBox(Box(Vector3(-1, -1, -1), Vector3(3, 3, 1)),
                                                            Matrix4x4::Identity, ids);
    for (uint16_t id : ids)
    {
        if (id >= n)
        {
            Fail("a box holds a waypoint beyond the grid");
        }
    }
}

int RunInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > kLargestInput)
    {
        return 0;
    }
    CoreFileWriter writer;
    std::string error;
    if (!ParseCoreFileText(Spoilt(data[0] % 5, data + 1, size - 1), writer, error, std::string()))
    {
        Fail(error.c_str());
    }
    std::string bytes;
    if (!writer.Build(bytes, error))
    {
        Fail(error.c_str());
    }
    gDevice->SetFile("nav.core", bytes);
    ObjectDatabase* database = new ObjectDatabase();
    gGlobalContext.mDatabase = database;
    Array<CoreObject*> loaded;
    if (ReadBinaryFile("fuzz:nav.core", database, nullptr, &loaded, nullptr, nullptr))
    {
        AITerrainManager* terrain = nullptr;
        for (CoreObject* object : loaded)
        {
            MsgInit message(nullptr, database);
            (void)object->SendMessage(message);
            terrain = terrain != nullptr ? terrain : RttiCast<AITerrainManager>(object);
        }
        if (terrain == nullptr)
        {
            Fail("the terrain manager did not load");
        }
        Exercise(*terrain);
    }
    ReleaseAll(loaded);
    database->RemoveAllObjects();
    gGlobalContext.mDatabase = nullptr;
    delete database;
    if (AITerrainManager::GetCurrent() != nullptr || AIAreaGraph::GetCurrent() != nullptr)
    {
        Fail("the level's navigation outlived it");
    }
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (gDevice == nullptr)
    {
        Setup();
    }
    return RunCheckingHeapLeaks([&] { return RunInput(data, size); });
}
