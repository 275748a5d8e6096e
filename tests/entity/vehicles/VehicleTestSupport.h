#pragma once

#include "base/containers/Counted.h"
#include "base/math/Box.h"
#include "base/math/Matrix.h"
#include "core/object/ClassRegistration.h"
#include "core/object/StateObject.h"
#include "core/streaming/Resource.h"
#include "entity/core/Entity.h"
#include "entity/services/AIObjectRef.h"
#include "entity/vehicles/DropShip.h"
#include "entity/vehicles/VehicleBase.h"
#include "entity/vehicles/VehicleBaseResource.h"
#include "entity/vehicles/WheeledVehicle.h"
#include "mesh/static/StaticMeshResource.h"
#include "tests/entity/AnimatedTestSupport.h"
#include "tests/support/RecordingWaypointClaims.h"
#include "tests/support/RestPose.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

class HumanoidActor;

// Stand-ins for the level's objects that ride on vehicles; they live above the entities in the game.
namespace vehicle_test
{

// Debris: counts its "Destruct" calls; removable when a test says so.
class Debris : public Entity
{
    DROVMARK_DECLARE_CLASS(Debris)

public:
    float GetDrawDistance() override { return -1.0f; }
    void AddToRenderQueue(RenderView*, Array<DrawRecord>&, DrawableEntity&) override {}
    const Box* GetLocalBounds() override { return &mBounds; }
    float GetTuningValue() override { return 0.0f; }
    void UpdatePhase(int, float) override {}
    void LateUpdate(float) override {}
    void UpdateForView(const Vector3&, const Vector3&, bool, float*) override {}
    bool IsRemovable() override { return mRemovable; }

    void Destruct() { ++mDestructs; }

    Box mBounds = Box::Unit;
    int mDestructs = 0;
    bool mRemovable = false;
    static int sMade;
};

// The resource of debris: every instance counted in Debris::sMade.
class DebrisResource : public Resource
{
    DROVMARK_DECLARE_CLASS(DebrisResource)

public:
    CoreObject* CreateInstance(ObjectDatabase* database, bool addToDatabase) override;
    uint32_t GetMemorySize() override { return 0; }
};

// A crew that keeps one word in its checkpoint record.
class Crew : public CoreObject, public StateObject
{
    DROVMARK_DECLARE_CLASS(Crew)

public:
    void SaveState(CheckpointStream& stream) override;
    void LoadState(CheckpointStream& stream) override;

    uint32_t mWord = 0;
};

// A wheel mesh of given bounds that counts what it was asked to draw.
class WheelMesh : public StaticMeshResource
{
    DROVMARK_DECLARE_CLASS(WheelMesh)

public:
    uint32_t GetMemorySize() override { return 0; }
    const Box* GetLocalBounds() override { return &mBounds; }
    void DrawRecord(RenderView*, ::DrawRecord& record) override { mDrawn.push_back(record.mWorldMatrix); }

    Box mBounds = Box(Vector3(-0.2f, -0.4f, -0.4f), Vector3(0.2f, 0.4f, 0.4f));
    std::vector<Matrix4x4> mDrawn;
};

} // namespace vehicle_test

// The animated world with a vehicle's model: a skeleton "Hull" of the bones "root", "observer", "Gun_Base_Bone",
// "Chassis_Bone" and four wheels ("Wheel_FL", "Wheel_FR", "Wheel_RL", "Wheel_RR"; the right ones turned over, their
// third axis pointing down), the attachment points "Door_Left", "Door_Right" (on the root, 1.2 to either side) and
// "Roof" (on the gun base, turned a quarter about the vertical), and the three vehicle resources on it, each with the
// rumble "Engine".
class VehicleWorld : public AnimatedWorld
{
protected:
    VehicleWorld();
    ~VehicleWorld() override;

    // A new vehicle of the resource, named, in the database and initialised (MsgInit), its pose at rest.
    template <typename T = VehicleBase>
    T* MakeVehicle(VehicleBaseResource* resource, const char* name)
    {
        return RttiCast<T>(MakeVehicleObject(resource, name));
    }
    VehicleBase* MakeVehicleObject(VehicleBaseResource* resource, const char* name);
    // A third-person humanoid in the database, initialised.
    HumanoidActor* MakeSoldier(const char* name);
    // A plain test entity riding nowhere yet.
    TestEntity* MakeRider(const char* name);

    Counted<Skeleton> mHull;
    Counted<SkinnedMeshResource> mHullMesh;
    Counted<VehicleBaseResource> mVehicleResource;
    Counted<DropShipResource> mDropShipResource;
    Counted<WheeledVehicleResource> mWheeledResource;
    Counted<vehicle_test::WheelMesh> mWheelMesh;
    Counted<RumbleResource> mRumble;
};
