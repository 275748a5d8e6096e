#pragma once

#include "base/containers/Array.h"
#include "core/object/GlobalContext.h"

#include <cstdint>
#include <string>
#include <vector>

class AITerrainManager;
class CoreObject;
class MemoryFileDevice;
class ObjectDatabase;

// The built navigation fixtures (tools/navbuild from data/nav/): the object-file text and the file itself.
std::string ReadNavFixtureText(const char* name);
std::string ReadNavFixtureBytes(const char* name);
// The object file of a text description; fails the test when the text does not build.
std::string BuildCoreBytes(const std::string& text);

// A level's navigation read from an object file into a database of its own, every loaded object then sent MsgInit in
// file order as a level's start does. Current while it lives.
class NavigationTestLevel
{
public:
    NavigationTestLevel();
    ~NavigationTestLevel();
    NavigationTestLevel(const NavigationTestLevel&) = delete;
    NavigationTestLevel& operator=(const NavigationTestLevel&) = delete;

    // False when the file could not be read at all.
    bool LoadFixture(const char* name) { return LoadBytes(ReadNavFixtureBytes(name), name); }
    bool LoadBytes(const std::string& bytes, const char* name = "level");
    bool LoadText(const std::string& text, const char* name = "level") { return LoadBytes(BuildCoreBytes(text), name); }

    AITerrainManager* GetTerrain() const { return mTerrain; }
    // The waypoint at exactly that place (the builder's cells lie on whole multiples of the cell size); a failure of
    // the test and 0 when there is none.
    uint16_t WaypointAt(float x, float y) const;
    AITerrainManager& Terrain() const { return *mTerrain; }
    const Array<CoreObject*>& GetLoaded() const { return mLoaded; }

private:
    GlobalContext mSaved;
    ObjectDatabase* mDatabase = nullptr;
    MemoryFileDevice* mDevice = nullptr;
    Array<CoreObject*> mLoaded;
    AITerrainManager* mTerrain = nullptr;
};

struct Vector3;

// The object-file text of a navigation with waypoints at the points (radius 1, no links, nothing visible), each in the
// area of its letter ('a' for area 0, ...; ' ' for none).
std::string PointsNavText(const std::vector<Vector3>& points, const std::string& areas, float radius = 1.0f);
