/*
 * Gives navigation tests a level held in memory: an object file's bytes are placed on a memory
 * device, read through the file system into a private database, and the loaded objects are then
 * initialised. Bytes come from a built fixture or from a text description, and PointsNavText
 * writes such a text for loose waypoints. The constructor replaces the database in the global
 * context and the destructor puts the saved context back, so levels must be nested or follow one
 * another.
 */
#include "tests/ai/squads/navigation/NavigationTestLevel.h"

#include "ai/AILibrary.h"
#include "ai/squads/navigation/AITerrainManager.h"
#include "ai/squads/navigation/AIWaypointGrid.h"
#include "base/files/FileSystem.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistry.h"
#include "core/object/CountedLists.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "tests/support/MemoryFileDevice.h"
#include "tools/corefile/CoreFileText.h"
#include "tools/corefile/CoreFileWriter.h"
#include "tools/navbuild/NavBuilder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace
{

std::string ReadHostFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // An ASSERT cannot be used in a function that returns a value. A missing file therefore
    // records a failure and the caller goes on with an empty string.
    EXPECT_TRUE(in.good()) << "cannot read " << path;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

std::string ReadNavFixtureText(const char* name)
{
    return ReadHostFile(std::string(DROVMARK_NAV_FIXTURES) + "/" + name + ".txt");
}

std::string ReadNavFixtureBytes(const char* name)
{
    return ReadHostFile(std::string(DROVMARK_NAV_FIXTURES) + "/" + name + ".Core");
}

std::string BuildCoreBytes(const std::string& text)
{
    CoreFileWriter writer;
    std::string error;
    EXPECT_TRUE(ParseCoreFileText(text, writer, error, std::string())) << error;
    std::string bytes;
    EXPECT_TRUE(writer.Build(bytes, error)) << error;
    return bytes;
}

// The context is saved in the initialiser, before the body puts the new database into it; saving
// later would lose the original pointer.
NavigationTestLevel::NavigationTestLevel() : mSaved(gGlobalContext)
{
    RegisterAI();
    mDatabase = ClassRegistry::CreateObjectDatabase();
    gGlobalContext.mDatabase = mDatabase;
    mDevice = new MemoryFileDevice("nav:");
    EXPECT_TRUE(FileSystem::Mount("nav:", mDevice, true));
}

NavigationTestLevel::~NavigationTestLevel()
{
    // The references in mLoaded are released while the database still exists, and the database is
    // emptied before it is deleted. The terrain pointer refers to one of these objects and is not
    // usable afterwards.
    ReleaseAll(mLoaded);
    mDatabase->RemoveAllObjects();
    delete mDatabase;
    FileSystem::Unmount("nav:");
    gGlobalContext.Assign(mSaved);
}

bool NavigationTestLevel::LoadBytes(const std::string& bytes, const char* name)
{
    // The name becomes the path: "grid3x3" is stored as "grid3x3.core" and read back as
    // "nav:grid3x3.core".
    const std::string file = std::string(name) + ".core";
    mDevice->SetFile(file, bytes);
    if (!ReadBinaryFile(String(("nav:" + file).c_str()), mDatabase, nullptr, &mLoaded, nullptr, nullptr))
    {
        return false;
    }
    // The list may hold null entries, which both loops skip. The terrain is looked up before any
    // message is sent, and if a file held several, the last would be kept.
    for (CoreObject* object : mLoaded)
    {
        if (object == nullptr)
        {
            continue;
        }
        if (auto* terrain = RttiCast<AITerrainManager>(object))
        {
            mTerrain = terrain;
        }
    }
    // In file order, as a level's start sends it.
    for (CoreObject* object : mLoaded)
    {
        if (object != nullptr)
        {
            MsgInit message(nullptr, mDatabase);
            (void)object->SendMessage(message);
        }
    }
    return true;
}

std::string PointsNavText(const std::vector<Vector3>& points, const std::string& areas, float radius)
{
    navbuild::NavMap map;
    map.mName = "Points";
    navbuild::NavData data;
    const size_t n = points.size();
    for (size_t i = 0; i < n; ++i)
    {
        navbuild::NavWaypoint waypoint;
        waypoint.mX = points[i].x;
        waypoint.mY = points[i].y;
        waypoint.mZ = points[i].z;
        // The radius is stored in 64ths, so 1 becomes 64. It must not be negative and must stay
        // below 4, since 4 * 64 = 256 no longer fits in the byte.
        waypoint.mRadius64 = static_cast<uint8_t>(radius * 64.0f);
        data.mWaypoints.push_back(waypoint);
    }
    // These lists run parallel to the waypoints and need an entry for each of them, even though
    // the entries stay at their defaults.
    data.mLinks.resize(n);
    data.mCosts.resize(n);
    data.mVisibility.resize(n);
    data.mTactical[0].resize(n);
    data.mTactical[1].resize(n);
    // 255 marks a waypoint without an area and stays for blanks and for points beyond the end of
    // the letters.
    data.mAreaMap.assign(n, 255);
    for (size_t i = 0; i < n && i < areas.size(); ++i)
    {
        if (areas[i] == ' ')
        {
            continue;
        }
        // Letters must be 'a' or later. With three points and "a c", waypoint 0 goes to area 0,
        // waypoint 1 to none and waypoint 2 to area 2; area 1 is created empty, because the loop
        // below fills the list up to the index.
        const size_t index = static_cast<size_t>(areas[i] - 'a');
        while (data.mAreas.size() <= index)
        {
            navbuild::NavArea area;
            area.mName = "Area" + std::to_string(data.mAreas.size());
            data.mAreas.push_back(area);
        }
        data.mAreas[index].mWaypoints.push_back(static_cast<uint16_t>(i));
        data.mAreaMap[i] = static_cast<uint8_t>(index);
    }
    return navbuild::WriteNavText(map, data);
}

uint16_t NavigationTestLevel::WaypointAt(float x, float y) const
{
    const AIWaypointGrid& grid = *mTerrain->GetGrid();
    for (int id = 0; id < grid.GetCount(); ++id)
    {
        // Exact comparison, with z ignored: of two waypoints above one another, the lower id is
        // returned. A level with a terrain must have been loaded before.
        if (grid.Get(id).x == x && grid.Get(id).y == y)
        {
            return static_cast<uint16_t>(id);
        }
    }
    ADD_FAILURE() << "no waypoint at (" << x << ", " << y << ")";
    return 0;
}
