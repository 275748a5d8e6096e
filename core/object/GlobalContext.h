#pragma once

class CollisionInterface;
class ObjectDatabase;
class RenderQueue;
class StreamingManager;
class VisibilitySystem;

// The current-world record: the values that messages, scripts and many other parts read as the current world, above
// all the current object database. Code that works in a world of its own for a while (loading an object file into a
// database of its own, running the menus, drawing the sky scene) copies the record aside, installs its own values and
// assigns the copy back; the record is always copied whole.
//
// The classes of the last four words belong to layers above the object model (visibility, rendering, collision,
// streaming), which define them; here they are only named, and the record never looks inside them.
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
    VisibilitySystem* mVisibilitySystem = nullptr;     // keeps the drawables; drawing and spatial queries go through it
    RenderQueue* mRenderQueue = nullptr;               // what the visibility system draws the visible objects into
    CollisionInterface* mCollisionInterface = nullptr; // the collision world's queries
    StreamingManager* mStreamingManager = nullptr;     // the resource loader
};

extern GlobalContext gGlobalContext;
