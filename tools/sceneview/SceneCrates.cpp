#include "tools/sceneview/SceneCrates.h"

#include "base/math/Matrix.h"
#include "collision/physics/PhysicsInstance.h"
#include "collision/physics/PhysicsWorld.h"
#include "collision/resources/CollisionResourceBox.h"
#include "collision/world/CollisionInstance.h"
#include "collision/world/CollisionWorld.h"
#include "core/object/ObjectDatabase.h"
#include "lighting/LightingManager.h"
#include "render/core/HwLayer.h"
#include "render/core/HwRenderer.h"
#include "render/vertex/PrimitiveBatch.h"
#include "render/vertex/VertexArray.h"

#include <cmath>
#include <cstring>

namespace
{
// Vertex format: position, normal, colour.
constexpr uint32_t kPositionNormalColour = 0xe0;
constexpr int32_t kLightingCubic = 2;
constexpr int kFaceCount = 6;
constexpr int kVerticesPerFace = 6;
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

VertexArray* MakeSceneBox(float size, const uint8_t tint[4])
{
    static constexpr float kNormals[kFaceCount][3] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                                      {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};
    VertexArray* box = VertexArray::Create(kFaceCount * kVerticesPerFace, kPositionNormalColour, 2);
    box->Lock(kVertexLockWrite);
    float* positions = reinterpret_cast<float*>(box->GetMappedStream(kVertexStreamPosition));
    float* normals = reinterpret_cast<float*>(box->GetMappedStream(kVertexStreamNormal));
    uint8_t* colours = box->GetMappedStream(kVertexStreamDiffuse);
    const float half = 0.5f * size;
    int v = 0;
    for (const auto& n : kNormals)
    {
        const Vector3 normal(n[0], n[1], n[2]);
        // Two axes across the face, chosen so that u x w points along the normal.
        const Vector3 u =
            std::fabs(normal.z) > 0.5f ? Vector3(normal.z, 0, 0) : Vector3::Cross(Vector3(0, 0, 1), normal);
        const Vector3 w = Vector3::Cross(normal, u);
        const Vector3 centre = normal * half;
        const Vector3 corners[4] = {centre - u * half - w * half, centre + u * half - w * half,
                                    centre + u * half + w * half, centre - u * half + w * half};
        const int order[kVerticesPerFace] = {0, 1, 2, 0, 2, 3};
        for (int index : order)
        {
            std::memcpy(positions + 3 * v, &corners[index].x, sizeof(float) * 3);
            std::memcpy(normals + 3 * v, &normal.x, sizeof(float) * 3);
            std::memcpy(colours + 4 * v, tint, 4);
            ++v;
        }
    }
    box->Unlock(kVertexLockWrite);
    return box;
}

SceneCrates::SceneCrates() = default;

SceneCrates::~SceneCrates()
{
    Destroy();
}

void SceneCrates::Own(CoreObject* object)
{
    object->AddRef();
    mOwned.Add(object);
    mDatabase->AddObject(object);
}

void SceneCrates::Create(ObjectDatabase* database, const Box& floors)
{
    Destroy();
    mDatabase = database;
    mSaved.Assign(gGlobalContext);
    mCollision = new CollisionWorld();
    mPhysics = new PhysicsWorld();
    gGlobalContext.mCollisionInterface = mCollision;
    Own(mCollision);
    Own(mPhysics);

    mFloorShape = new CollisionResourceBox();
    mFloorShape->AddRef();
    mFloorShape->SetLocalBounds(Box(Vector3(floors.mMin.x, floors.mMin.y, floors.mMin.z - kFloorDepth),
                                    Vector3(floors.mMax.x, floors.mMax.y, floors.mMin.z)));
    auto* floor = new CollisionInstance();
    floor->SetResource(mFloorShape, kAttributeReasonDefault);
    floor->SetChanged();
    Own(floor);

    mCrateShape = new CollisionResourceBox();
    mCrateShape->AddRef();
    const float half = 0.5f * kCrateSize;
    mCrateShape->SetLocalBounds(Box(Vector3(-half, -half, -half), Vector3(half, half, half)));
    for (const CrateStart& start : kCrateStarts)
    {
        Matrix4x4 turnZ = Matrix4x4::Identity;
        turnZ.SetRotationZ(start.mTurnZ);
        Matrix4x4 turnX = Matrix4x4::Identity;
        turnX.SetRotationX(start.mTurnX);
        Matrix4x4 placement = turnX * turnZ;
        placement.SetRow3(3, Vector3(start.mX, start.mY, start.mZ));
        auto* crate = new PhysicsInstance();
        crate->SetResource(mCrateShape, kAttributeReasonDefault);
        crate->SetLocalTransform(placement);
        crate->SetChanged();
        Own(crate);
        mCrates.Add(crate);
    }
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
        mDatabase->RemoveObject(mOwned[i]);
        mOwned[i]->Release();
    }
    mOwned.Clear(false);
    mCrates.Clear(false);
    mFloorShape->Release();
    mCrateShape->Release();
    mFloorShape = mCrateShape = nullptr;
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
    const int subSteps = int(std::lround(step / PhysicsWorld::kSubStep));
    for (int i = 0; i < subSteps; ++i)
    {
        mPhysics->Step(PhysicsWorld::kSubStep);
    }
}

void SceneCrates::Draw(LightingManager* lighting)
{
    HwRenderer* renderer = HwRenderer::Get();
    HwLayer layer(kBlendWrite, 0, 1, kCompareLessEqual, nullptr, 0, 0, 0);
    layer.mLightingMode = kLightingCubic;
    for (PhysicsInstance* crate : mCrates)
    {
        const Box& bounds = crate->GetWorldBox();
        LightingRecord record;
        if (lighting != nullptr)
        {
            record = lighting->LightBounds(bounds, false, nullptr);
        }
        renderer->SetWorldMatrixScaled(crate->GetWorldTransform());
        renderer->SetObjectBounds(bounds);
        HwRenderer::SetObjectLights(record.mAmbient, bounds, record.mLightSlots, false, true);
        renderer->ApplyBlendMode(layer);
        renderer->DrawArray(kPrimitiveTriangleList, mBox.get(), 0, 0);
    }
}
