#pragma once

class CoreObject;
class ObjectDatabase;
class StreamingManager;

// The current-world record: the values that messages, scripts and many other parts read as the current world, above
// all the current object database. Code that works in a world of its own for a while (loading an object file into a
// database of its own, running the menus) copies the record aside, installs its own values and assigns the copy back.
class GlobalContext
{
public:
    constexpr GlobalContext() = default;
    GlobalContext(const GlobalContext& other) = default;
    GlobalContext& operator=(const GlobalContext& other) = default;

    void Clear() { *this = GlobalContext(); }
    void Assign(const GlobalContext& other) { *this = other; }

    ObjectDatabase* mDatabase = nullptr;
    float mTime = 0.0f; // game time in seconds, set by the game clock
    // Set by the game and menu systems for their worlds.
    void* mLightLookupTable = nullptr;
    void* mRenderQueue = nullptr;
    CoreObject* mWorldObject = nullptr;
    StreamingManager* mStreamingManager = nullptr;
};

extern GlobalContext gGlobalContext;
