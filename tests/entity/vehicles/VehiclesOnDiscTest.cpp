// The sample disc's vehicles as a level finds them: the resources "WheeledVehicle" and "DropShip" of
// "entity/vehicles", on the models make_vehicle_figures made and the packer put on the disc.

#include "base/files/ArchiveDevice.h"
#include "base/files/FileSystem.h"
#include "base/files/MemoryBufferStream.h"
#include "base/math/Matrix.h"
#include "base/math/Quaternion.h"
#include "collision/resources/CollisionResourceAABBTree.h"
#include "collision/world/CollisionInstance.h"
#include "collision/world/CollisionWorld.h"
#include "core/object/ClassRegistry.h"
#include "core/object/CountedLists.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ResourceLocator.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/humanoid/HumanoidActor.h"
#include "entity/vehicles/DropShip.h"
#include "entity/vehicles/WheeledVehicle.h"
#include "host/adapters/HostFolderDevice.h"
#include "mesh/static/StaticMeshResource.h"
#include "tests/entity/vehicles/VehicleTestSupport.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/RenderHooksGuard.h"
#include "tools/collpack/CollisionPacker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

class VehiclesOnDiscTest : public VehicleWorld
{
protected:
    VehiclesOnDiscTest()
    {
        EXPECT_TRUE(FileSystem::Mount("cdrom0:", new HostFolderDevice(DROVMARK_DISC_DIR, "cdrom0:"), false));
        EXPECT_TRUE(FileSystem::Mount("appdir:", new ArchiveDevice("cdrom0:FILES.DAT", "appdir:"), false));
        mSavedRoot = ResourceLocator::GetGlobal().GetCacheRoot();
        ResourceLocator::GetGlobal().SetCacheRoot("appdir:");
    }
    ~VehiclesOnDiscTest() override
    {
        if (mGround != nullptr)
        {
            mWorld->Remove(mGround.Get());
            gGlobalContext.mCollisionInterface = mSavedCollision;
        }
        mDatabase->RemoveAllObjects();
        ReleaseAll(mLoaded);
        ResourceLocator::GetGlobal().SetCacheRoot(mSavedRoot);
        ModelSetBinding::ClearBoneValueCache();
    }

    // The disc's vehicles loaded and initialised, as a level's references bring them in; then a vehicle of the
    // resource of that name, made by its instance class's name, initialised and posed at rest.
    template <typename T>
    T* MakeDiscVehicle(const char* resourceName)
    {
        if (mLoaded.IsEmpty())
        {
            EXPECT_TRUE(LoadBinaryFile(PathString("entity/vehicles"), mDatabase, nullptr, &mLoaded, nullptr, nullptr));
            for (CoreObject* object : mLoaded)
            {
                MsgInit loadedInit(nullptr, mDatabase);
                object->SendMessage(loadedInit);
            }
        }
        auto* resource = RttiCast<VehicleBaseResource>(
            mDatabase->FindObject(&VehicleBaseResource::StaticClassDescriptor, String(resourceName), String(), true));
        EXPECT_NE(resource, nullptr) << resourceName;
        if (resource == nullptr)
        {
            return nullptr;
        }
        auto* vehicle = RttiCast<T>(MakeVehicleObject(resource, resourceName));
        EXPECT_NE(vehicle, nullptr) << resourceName;
        return vehicle;
    }

    // A slope rising 0.05 along +y over x in [-5, 5], y in [-10, 10], in a collision world of its own, made current.
    static float SlopeHeight(float y) { return 0.05f * y; }
    void MakeSlope()
    {
        std::vector<collpack::MeshPolygon> polygons;
        auto corner = [](float x, float y) { return collpack::Vec3{x, y, SlopeHeight(y)}; };
        for (float x = -5.0f; x < 5.0f; x += 1.0f)
        {
            for (float y = -10.0f; y < 10.0f; y += 1.0f)
            {
                polygons.push_back(collpack::MakeTriangle(corner(x, y), corner(x + 1, y), corner(x + 1, y + 1)));
                polygons.push_back(collpack::MakeTriangle(corner(x, y), corner(x + 1, y + 1), corner(x, y + 1)));
            }
        }
        mSavedCollision = gGlobalContext.mCollisionInterface;
        mWorld.Reset(new CollisionWorld());
        gGlobalContext.mCollisionInterface = mWorld.Get();
        collpack::TreeOptions options;
        options.mLeafSize = 4;
        std::vector<uint8_t> image = collpack::BuildAABBTreeImage(polygons, options);
        mShape.Reset(new CollisionResourceAABBTree());
        MemoryBufferStream stream(false, image.data(), uint32_t(image.size()));
        ASSERT_TRUE(mShape->GetTree().Read(stream));
        mGround.Reset(new CollisionInstance());
        mGround->SetResource(mShape.Get(), kAttributeReasonDefault);
        mGround->SetLocalTransform(Matrix4x4::Identity);
        mGround->SetChanged();
        mWorld->Add(mGround.Get());
    }

    RenderHooksGuard mHooks;
    MountTableGuard mMounts;
    PathString mSavedRoot;
    Array<CoreObject*> mLoaded;
    CollisionInterface* mSavedCollision = nullptr;
    Counted<CollisionWorld> mWorld;
    Counted<CollisionResourceAABBTree> mShape;
    Counted<CollisionInstance> mGround;
};

TEST_F(VehiclesOnDiscTest, DiscWheeledVehicleHasFourWheelsTheRightOnesMirroredAndItsEyeAndGunBase)
{
    auto* car = MakeDiscVehicle<WheeledVehicle>("WheeledVehicle");
    ASSERT_NE(car, nullptr);
    EXPECT_STREQ(car->GetClassDescriptor()->GetName().GetText(), "WheeledVehicle");
    ASSERT_NE(car->GetWheeledResource()->GetWheelMesh(), nullptr);
    // The wheel mesh is 0.8 m across.
    EXPECT_NEAR(car->GetWheelRadius(), 0.4f, 1e-3f);
    ASSERT_EQ(car->GetWheels().GetCount(), 4);
    car->Teleport(Vector3(3.0f, -2.0f, 0.0f), Quaternion::Identity, true);
    struct Row
    {
        const char* mName;
        Vector3 mCentre;
        bool mMirrored;
    };
    // Declared around the car: front left, front right, rear right, rear left.
    const Row rows[] = {
        {"Wheel_FL", Vector3(-1.0f, 1.5f, 0.4f), false},
        {"Wheel_FR", Vector3(1.0f, 1.5f, 0.4f), true},
        {"Wheel_RR", Vector3(1.0f, -1.5f, 0.4f), true},
        {"Wheel_RL", Vector3(-1.0f, -1.5f, 0.4f), false},
    };
    for (int wheel = 0; wheel < 4; ++wheel)
    {
        const Row& row = rows[wheel];
        SCOPED_TRACE(row.mName);
        ModelSetBinding* binding = car->GetBinding();
        EXPECT_EQ(car->GetWheels()[wheel].mBoneIndex, binding->FindBone(String(row.mName)));
        Matrix4x4 matrix;
        ASSERT_TRUE(car->GetWheelMatrix(wheel, matrix));
        EXPECT_NEAR((matrix.GetTranslation() - (Vector3(3.0f, -2.0f, 0.0f) + row.mCentre)).Length(), 0.0f, 1e-4f);
        // A mirrored wheel's third axis points down.
        const Matrix4x4 bone = binding->GetBoneMatrix(car->GetWheels()[wheel].mBoneIndex);
        EXPECT_EQ(bone(2, 2) <= 0.0f, row.mMirrored);
    }
    // The driver's eye and the gun's base: the target point sits on the roof.
    EXPECT_EQ(car->GetObserverBone(), car->GetBinding()->FindBone(String("observer")));
    ASSERT_EQ(car->GetTargetPointCount(), 1);
    EXPECT_NEAR((car->GetTargetPointPosition(0) - Vector3(3.0f, -2.3f, 1.3f)).Length(), 0.0f, 1e-4f);
}

// The wheels are declared around the car as the ground normal takes them: up a slope the body pitches back, every
// wheel rests on the ground and turns forward.
TEST_F(VehiclesOnDiscTest, DiscWheeledVehicleFollowsASlopeOnItsFourWheels)
{
    MakeSlope();
    auto* car = MakeDiscVehicle<WheeledVehicle>("WheeledVehicle");
    ASSERT_NE(car, nullptr);
    const float radius = car->GetWheelRadius();
    // Off the slope's triangle edges, which a vertical line through them can miss.
    Vector3 lastPosition(0.3f, -3.13f, SlopeHeight(-3.13f));
    car->Teleport(lastPosition, Quaternion::Identity, true);
    Quaternion lastRotation = Quaternion::Identity;
    for (int move = 0; move < 8; ++move)
    {
        SCOPED_TRACE(move);
        const Vector3 target = lastPosition + Vector3(0.0f, 0.5f, 0.0f);
        Quaternion rotation = Quaternion::Identity;
        ASSERT_TRUE(car->PlaceOnGround(target, rotation, lastPosition, lastRotation));
        for (int wheel = 0; wheel < 4; ++wheel)
        {
            SCOPED_TRACE(wheel);
            const WheelState& state = car->GetWheels()[wheel];
            EXPECT_LE(std::fabs(state.mSuspensionOffset), WheeledVehicle::kSuspensionLimit * radius + 1e-5f);
            Matrix4x4 drawn;
            ASSERT_TRUE(car->GetWheelMatrix(wheel, drawn));
            const Vector3 centre = drawn.GetTranslation();
            // Above the ground by the radius along the slope's normal.
            EXPECT_NEAR(centre.z - SlopeHeight(centre.y), radius * std::sqrt(1.0025f), 0.01f);
            EXPECT_GT(state.mSpinAngle, 0.0f);
        }
    }
    const Vector3 up = car->GetWorldTransform().GetRow3(2);
    EXPECT_NEAR(up.y, -0.05f / std::sqrt(1.0025f), 0.01f);
    EXPECT_NEAR(up.x, 0.0f, 1e-3f);
}

} // namespace
