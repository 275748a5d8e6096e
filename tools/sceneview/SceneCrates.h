#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/math/Box.h"
#include "core/object/GlobalContext.h"

#include <memory>

class CollisionResourceBox;
class CollisionWorld;
class CoreObject;
class LightingManager;
class ObjectDatabase;
class PhysicsInstance;
class PhysicsWorld;
class VertexArray;

// The crates of the sample scene: a few boxes dropped from under the ceiling onto the floor, each a physics instance
// of a rigid-body world made for the scene in its database, with the floor a collision box of a collision world of
// its own. Create makes the worlds current (the collision world in the global context) until Destroy puts back what
// was there. Each Step advances the world by the scene's step in its fixed sub-steps; Draw draws each crate as a lit
// box where its body lies. Main thread only.
class SceneCrates
{
public:
    // The edge of a crate, in metres.
    static constexpr float kCrateSize = 0.6f;

    SceneCrates();
    ~SceneCrates();
    SceneCrates(const SceneCrates&) = delete;
    SceneCrates& operator=(const SceneCrates&) = delete;

    // The worlds, the floor (the box under z = 0 that the floors box spans) and the crates, into the database.
    void Create(ObjectDatabase* database, const Box& floors);
    // Takes all of it out of the database again and restores the global context.
    void Destroy();

    // Advances the bodies by one step of the given length.
    void Step(float step);
    // Draws the crates into the frame begun, each lit by the lighting manager (if any) where it lies.
    void Draw(LightingManager* lighting);

    int GetCrateCount() const { return mCrates.GetCount(); }
    PhysicsInstance* GetCrate(int index) const { return mCrates[index]; }

private:
    void Own(CoreObject* object);

    ObjectDatabase* mDatabase = nullptr;
    GlobalContext mSaved;
    CollisionWorld* mCollision = nullptr;
    PhysicsWorld* mPhysics = nullptr;
    Counted<CollisionResourceBox> mFloorShape;
    Counted<CollisionResourceBox> mCrateShape;
    Array<Counted<CoreObject>> mOwned;
    Array<PhysicsInstance*> mCrates;
    std::unique_ptr<VertexArray> mBox;
};
