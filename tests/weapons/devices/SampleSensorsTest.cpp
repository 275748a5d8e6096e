// The sample disc's sensors as a level finds them: the object file "weapons/sensors" in the disc's archive, with the
// mine and trip-wire meshes it names and the beam texture beside it, each sensor made from its resource and working.

#include "base/files/ArchiveDevice.h"
#include "base/files/FileSystem.h"
#include "core/object/MsgBase.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "effects/trails/SimpleLaserBeam.h"
#include "host/adapters/HostFolderDevice.h"
#include "mesh/drawable/MeshResource.h"
#include "render/texture/Texture.h"
#include "sound/SoundResource.h"
#include "tests/weapons/WeaponTestWorld.h"
#include "weapons/devices/Explosive.h"
#include "weapons/devices/LaserSensorInstance.h"
#include "weapons/devices/ProximitySensorInstance.h"
#include "weapons/devices/SensorInstance.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

class SampleSensorsTest : public WeaponTestWorld
{
protected:
    SampleSensorsTest()
    {
        // The order matters: the archive is opened by a path on cdrom0:, so that device has to be
        // mounted first, and appdir: has to stand before the resource locator takes it as its
        // root.
        EXPECT_TRUE(FileSystem::Mount("cdrom0:", new HostFolderDevice(DROVMARK_DISC_DIR, "cdrom0:"), false));
        EXPECT_TRUE(FileSystem::Mount("appdir:", new ArchiveDevice("cdrom0:FILES.DAT", "appdir:"), false));
        ResourceLocator::GetGlobal().SetCacheRoot("appdir:");
    }
    ~SampleSensorsTest() override { mSensors.clear(); }

    // A failed ASSERT_TRUE here ends just this helper, not the test that called it; the callers
    // therefore check what Find returns before they use it. Each loaded object gets its own
    // MsgInit, in the order of the loaded list.
    void LoadSensors()
    {
        Array<CoreObject*> loaded;
        ASSERT_TRUE(LoadBinaryFile(PathString("weapons/sensors"), mDatabase, nullptr, &loaded, nullptr, nullptr));
        for (CoreObject* object : loaded)
        {
            MsgInit init(nullptr, mDatabase);
            object->SendMessage(init);
            mLoaded.Add(object);
        }
    }

    template <typename T>
    T* Find(const char* name)
    {
        return RttiCast<T>(mDatabase->FindObject(&T::StaticClassDescriptor, String(name), String(), true));
    }

    // In the order of making, which the second test relies on: index 1 is the trip wire. The
    // counted references hold the sensors until the destructor clears the list.
    std::vector<Counted<SensorInstance>> mSensors;
};

} // namespace

TEST_F(SampleSensorsTest, TheThreeSensorsLoadWithTheirMeshesChargeSoundsAndBeam)
{
    LoadSensors();
    auto* mine = Find<SensorResource>("Mine");
    auto* tripwire = Find<LaserSensorResource>("Tripwire");
    auto* proximity = Find<ProximitySensorResource>("Proximity mine");
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(tripwire, nullptr);
    ASSERT_NE(proximity, nullptr);
    struct Case
    {
        SensorResource* mResource;
        uint32_t mMask;
        const char* mModel;
    };
    // The plain mine keeps the default mask, while the other two answer to the two factions named.
    // Two of the three share the mesh "mine"; the charge, its 0.5 s fuse and the presence of the
    // three sounds are the same for each row.
    const Case cases[] = {{mine, SensorResource::kDefaultMask, "mine"},
                          {tripwire, SensorResource::kByVelnir | SensorResource::kByDraskari, "tripwire"},
                          {proximity, SensorResource::kByVelnir | SensorResource::kByDraskari, "mine"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mResource->GetName().GetText());
        EXPECT_EQ(c.mResource->mTriggerMask, c.mMask);
        ASSERT_NE(c.mResource->mModel.Get(), nullptr);
        EXPECT_EQ(std::string(c.mResource->mModel->GetName().GetText()), c.mModel);
        const Box* box = c.mResource->mModel->GetLocalBounds();
        ASSERT_NE(box, nullptr);
        // Empty bounds have their minimum above their maximum, so this shows that the mesh brought
        // a real box with it.
        EXPECT_LT(box->mMin.x, box->mMax.x);
        ASSERT_NE(c.mResource->mExplosive.Get(), nullptr);
        EXPECT_EQ(std::string(c.mResource->mExplosive->GetName().GetText()), "Mine charge");
        EXPECT_EQ(c.mResource->mExplosive->mFuseTime, 0.5f);
        ASSERT_NE(c.mResource->mHumming.Get(), nullptr);
        ASSERT_NE(c.mResource->mActivation.Get(), nullptr);
        ASSERT_NE(c.mResource->mDeactivation.Get(), nullptr);
    }
    EXPECT_EQ(mine->mHealth, 50.0f);
    // Compared without tolerance: the values are read from the file, not computed, so they must be
    // the same floats as these literals.
    EXPECT_EQ(tripwire->mBeamWidth, 0.02f);
    EXPECT_EQ(tripwire->mBeamTransparency, 0.2f);
    ASSERT_NE(tripwire->mBeamTexture.Get(), nullptr);
    EXPECT_EQ(std::string(tripwire->mBeamTexture->GetName().GetText()), "laserbeam");
    EXPECT_EQ(proximity->mDetectionRange, 2.5f);
}

TEST_F(SampleSensorsTest, EachSampleSensorIsMadeFromItsResourceAndSwitchesOn)
{
    LoadSensors();
    auto* mine = Find<SensorResource>("Mine");
    auto* tripwire = Find<LaserSensorResource>("Tripwire");
    auto* proximity = Find<ProximitySensorResource>("Proximity mine");
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(tripwire, nullptr);
    ASSERT_NE(proximity, nullptr);
    // The casts give the braced list a single element type, which the range-for needs to deduce
    // it; the two derived pointers would not convert by themselves.
    for (SensorResource* resource :
         {mine, static_cast<SensorResource*>(tripwire), static_cast<SensorResource*>(proximity)})
    {
        SCOPED_TRACE(resource->GetName().GetText());
        // With true the instance comes back already set up: its state, charge, health and bounds
        // are checked with no further call.
        auto* sensor = RttiCast<SensorInstance>(resource->CreateInstance(mDatabase, true));
        ASSERT_NE(sensor, nullptr);
        mSensors.emplace_back(sensor);
        EXPECT_EQ(sensor->GetState(), SensorInstance::kSwitchedOn);
        EXPECT_NE(sensor->GetExplosive(), nullptr);
        EXPECT_FLOAT_EQ(sensor->GetHealth(), resource->mHealth);
        EXPECT_LT(sensor->GetLocalBounds()->mMin.z, sensor->GetLocalBounds()->mMax.z);
    }
    // The trip wire draws its beam with the disc's texture once it is switched on.
    auto* laser = RttiCast<LaserSensorInstance>(mSensors[1].Get());
    ASSERT_NE(laser->GetBeam(), nullptr);
    // Unlike the plain mine, a trip wire arms itself at an update, with no Toggle event.
    laser->Update(0.02f);
    laser->Update(0.02f);
    EXPECT_EQ(laser->GetState(), SensorInstance::kArmed);
    EXPECT_TRUE(laser->GetBeam()->IsBeamVisible());
    EXPECT_EQ(laser->GetBeam()->GetTexture(), tripwire->mBeamTexture.Get());
}
