/*
 * Sets up a small physics scene in a database, steps it and draws it, and can take it all out
 * again. Create passes the worlds, the floor and the crates through Own, which records them in the
 * order they were added; Destroy walks that list backwards. A non-null mDatabase marks the scene
 * as standing, so Destroy does nothing on a scene that is not there and Create can start by
 * calling it.
 */
#include "tools/sceneview/SceneCrates.h"

#include "base/math/Matrix.h"
#include "collision/physics/PhysicsInstance.h"
#include "collision/physics/PhysicsWorld.h"
#include "collision/resources/CollisionResourceBox.h"
#include "collision/world/CollisionInstance.h"
#include "collision/world/CollisionWorld.h"
#include "core/object/ObjectDatabase.h"
#include "render/vertex/VertexArray.h"
#include "tools/sceneview/SceneBox.h"

#include <cmath>

namespace
{
// The crates' wood, as blue, green, red, alpha.
constexpr uint8_t kCrateTint[4] = {50, 110, 170, 255};
// How deep the floor's collision box reaches under the floor.
constexpr float kFloorDepth = 1.0f;

// Where each crate starts, and its turn about z and x: tilted, so they land on an edge and tumble.
struct CrateStart
{
    float mX, mY, mZ;
    float mTurnZ, mTurnX;
};
constexpr CrateStart kCrateStarts[] = {
    {-1.4f, 4.5f, 1.2f, 0.3f, 0.5f},
    {1.2f, 5.0f, 2.0f, -0.6f, 0.2f},
    {-0.2f, 6.0f, 2.6f, 1.1f, -0.4f},
    {1.6f, 3.6f, 1.6f, 0.2f, 0.9f},
};
} // namespace

// The constructor and destructor are defined here because mBox's unique_ptr needs the complete
// VertexArray, which the header only declares.
SceneCrates::SceneCrates() = default;

SceneCrates::~SceneCrates()
{
    Destroy();
}

// Needs mDatabase set. The counted reference in mOwned keeps the object alive until Destroy drops
// it, and mCrates, mCollision and mPhysics are plain pointers that lean on it.
void SceneCrates::Own(CoreObject* object)
{
    mOwned.Add(Counted<CoreObject>(object));
    mDatabase->AddObject(object);
}

void SceneCrates::Create(ObjectDatabase* database, const Box& floors)
{
    Destroy();
    mDatabase = database;
    // Saved before the new collision world goes in; any later, and Destroy would put back the
    // world it has just let go.
    mSaved.Assign(gGlobalContext);
    mCollision = new CollisionWorld();
    mPhysics = new PhysicsWorld();
    gGlobalContext.mCollisionInterface = mCollision;
    Own(mCollision);
    Own(mPhysics);

    mFloorShape.Reset(new CollisionResourceBox());
    // The top of the slab lies at the floors' lowest z: with mMin.z at 0 it reaches from -1 to 0,
    // and mMax.z plays no part.
    mFloorShape->SetLocalBounds(Box(Vector3(floors.mMin.x, floors.mMin.y, floors.mMin.z - kFloorDepth),
                                    Vector3(floors.mMax.x, floors.mMax.y, floors.mMin.z)));
    auto* floor = new CollisionInstance();
    floor->SetResource(mFloorShape.Get(), kAttributeReasonDefault);
    floor->SetChanged();
    Own(floor);

    mCrateShape.Reset(new CollisionResourceBox());
    const float half = 0.5f * kCrateSize;
    mCrateShape->SetLocalBounds(Box(Vector3(-half, -half, -half), Vector3(half, half, half)));
    for (const CrateStart& start : kCrateStarts)
    {
        Matrix4x4 turnZ = Matrix4x4::Identity;
        turnZ.SetRotationZ(start.mTurnZ);
        Matrix4x4 turnX = Matrix4x4::Identity;
        turnX.SetRotationX(start.mTurnX);
        // With row vectors the turn about x applies first, then the one about z. The position is
        // written after the product, so neither turn moves it.
        Matrix4x4 placement = turnX * turnZ;
        placement.SetRow3(3, Vector3(start.mX, start.mY, start.mZ));
        auto* crate = new PhysicsInstance();
        crate->SetResource(mCrateShape.Get(), kAttributeReasonDefault);
        crate->SetLocalTransform(placement);
        crate->SetChanged();
        Own(crate);
        mCrates.Add(crate);
    }
    // The same edge about the same origin as mCrateShape, 0.3 to each side, so the drawn box
    // matches the colliding one.
    mBox.reset(MakeSceneBox(kCrateSize, kCrateTint));
}

void SceneCrates::Destroy()
{
    if (mDatabase == nullptr)
    {
        return;
    }
    // The instances leave their worlds before the worlds leave the database.
    for (int i = mOwned.GetCount() - 1; i >= 0; --i)
    {
        mDatabase->RemoveObject(mOwned[i].Get());
        mOwned[i] = nullptr;
    }
    mOwned.Clear(false);
    mCrates.Clear(false);
    mFloorShape = nullptr;
    mCrateShape = nullptr;
    mCollision = nullptr;
    mPhysics = nullptr;
    gGlobalContext.Assign(mSaved);
    mDatabase = nullptr;
    mBox.reset();
}

void SceneCrates::Step(float step)
{
    if (mPhysics == nullptr)
    {
        return;
    }
    // Rounding keeps a quotient such as 1.9999 from losing a sub-step. What is left over is not
    // carried on: a step of 2.4 sub-steps runs 2, and one under half a sub-step runs none.
    const int subSteps = int(std::lround(step / PhysicsWorld::kSubStep));
    for (int i = 0; i < subSteps; ++i)
    {
        mPhysics->Step(PhysicsWorld::kSubStep);
    }
}

void SceneCrates::Draw(LightingManager* lighting)
{
    for (PhysicsInstance* crate : mCrates)
    {
        DrawSceneBox(mBox.get(), crate->GetWorldTransform(), crate->GetWorldBox(), lighting);
    }
}
