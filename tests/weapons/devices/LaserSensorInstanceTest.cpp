/*
 * Takes a laser trip wire through its states: the first update measures the beam up to whatever it
 * meets and arms the sensor, and a later one sets it off when an admitted entity breaks the beam
 * short of that length. The fixture places lasers at the origin before a wall, and Cross puts
 * actors into the beam, so the usual order is to make, update once, cross and update again. The
 * rest checks how the beam is drawn, how checkpoints are written and refused, and how bad beam
 * settings are corrected.
 */
#include "weapons/devices/LaserSensorInstance.h"

#include "core/object/CheckpointStream.h"
#include "effects/trails/SimpleLaserBeam.h"
#include "entity/core/EntityFlags.h"
#include "render/texture/Texture.h"
#include "tests/support/HostReportCapture.h"
#include "tests/weapons/devices/SensorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace sensor_test;

namespace
{

constexpr float kWallDistance = 12.0f;

// A trip wire at the origin, its beam along +x towards a wall 12 away (whose near face is x = 12).
class LaserSensorTest : public SensorWorld
{
protected:
    LaserSensorTest()
    {
        mTexture.Reset(new Texture());
        mTexture->SetName(String("LaserBeam"));
        mResource.Reset(new LaserSensorResource());
        Fill(*mResource);
        mResource->mBeamTexture.Reset(mTexture.Get());
        // Neither 0.02 nor the 0.25 below is what a setting that is no number falls back to (0.025
        // and 0), so the beam test can tell that these settings arrive.
        mResource->mBeamWidth = 0.02f;
        mResource->mBeamTransparency = 0.25f;
        AddWall(kWallDistance);
    }
    ~LaserSensorTest() override
    {
        mResource.Reset();
        mTexture.Reset();
    }

    LaserSensorInstance* MakeLaser(uint32_t mask = SensorResource::kDefaultMask)
    {
        mResource->mTriggerMask = mask;
        return Place<LaserSensorInstance>(*mResource, Vector3(0, 0, 0), FacingPlusX());
    }

    // An actor in the beam whose body is struck `at` along it (its box starts there).
    trace_test::TraceActor* Cross(float at, uint32_t flags)
    {
        // The centre is half a unit past the given distance, which puts the near face on it: for 5
        // the box runs from x = 5 to 6.
        trace_test::TraceActor* actor =
            MakeActor(Vector3(at + 0.5f, 0, 0), Box(Vector3(-0.5f, -0.5f, -1.0f), Vector3(0.5f, 0.5f, 1.0f)));
        // The faction bits and bits 4 to 7 are cleared first, so that among these only the flags a
        // test passes remain to meet the mask.
        actor->SetFlags((actor->GetFlags() & ~(kEntityFactionMask | 0xF0u)) | flags);
        return actor;
    }

    Counted<Texture> mTexture;
    Counted<LaserSensorResource> mResource;
};

} // namespace

TEST_F(LaserSensorTest, FacingAWallItMeasuresItsBeamAndArmsOnItsFirstUpdate)
{
    LaserSensorInstance* laser = MakeLaser();
    EXPECT_EQ(laser->GetState(), SensorInstance::kSwitchedOn);
    EXPECT_EQ(laser->GetBeamLength(), LaserSensorInstance::kInitialBeamLength);
    laser->Update(0.02f);
    EXPECT_EQ(laser->GetState(), SensorInstance::kArmed);
    EXPECT_NEAR(laser->GetBeamLength(), kWallDistance, 1e-4f);
    // The bounds reach along the beam so that traces of the crossing find the sensor.
    const Box* world = laser->GetWorldBounds();
    // The bounds follow the beam one update late: after the first update they still have the
    // initial length, and the second brings them to 12.
    EXPECT_NEAR(world->mMax.x, LaserSensorInstance::kInitialBeamLength, 1e-3f);
    laser->Update(0.02f);
    EXPECT_NEAR(laser->GetWorldBounds()->mMax.x, kWallDistance, 1e-3f);
    EXPECT_TRUE(SensorMessages().empty());
    // An admitted entity standing in the beam when it measures shortens it.
    LaserSensorInstance* second = MakeLaser();
    Cross(4.0f, kEntityVelnir);
    second->Update(0.02f);
    EXPECT_NEAR(second->GetBeamLength(), 4.0f, 1e-4f);
}

// The margin before the beam's end keeps the object that the beam was measured against from
// counting as a break, even if the traced distance varies a little.
TEST_F(LaserSensorTest, AnAdmittedEntityBreakingTheBeamClearlyShortOfItsEndSetsItOff)
{
    struct Case
    {
        float mAt;
        bool mSetOff;
    };
    // 0.125 short of the measured end still counts; 0.1 short does not.
    const Case cases[] = {{5.0f, true}, {0.5f, true}, {11.875f, true}, {11.9f, false}, {11.99f, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mAt);
        LaserSensorInstance* laser = MakeLaser();
        laser->Update(0.02f);
        ASSERT_EQ(laser->GetState(), SensorInstance::kArmed);
        trace_test::TraceActor* actor = Cross(c.mAt, kEntityKovra);
        mQueue->ClearReadyMessages();
        laser->Update(0.02f);
        EXPECT_EQ(laser->GetState(), c.mSetOff ? SensorInstance::kSetOff : SensorInstance::kArmed);
        if (c.mSetOff)
        {
            ASSERT_EQ(SensorMessages().size(), 1u);
            EXPECT_EQ(SensorMessages()[0], actor);
            EXPECT_TRUE(laser->GetExplosive()->IsActive());
        }
        else
        {
            EXPECT_TRUE(SensorMessages().empty());
        }
        // An actor left in the beam would shorten the one the next case measures, so it goes and
        // the tree is rebuilt.
        actor->Kill();
        mManager->RebuildTree();
    }
}

// Two checks follow each other: the trace admits an entity that shares a bit with the mask, and
// one that has character bits must then share one of those too. In the first row the faction gets
// the actor through the trace, but its character bit fails the second check.
TEST_F(LaserSensorTest, CharacterBitsMustMeetTheMaskWhileEntitiesWithoutThemOnlyNeedToBeAdmitted)
{
    struct Case
    {
        const char* mName;
        uint32_t mMask;
        uint32_t mFlags;
        bool mSetOff;
    };
    const Case cases[] = {
        // Admitted by the trace through the player faction, but Kovra is not in the mask.
        {"Kovra of the player faction against Corwell and the player faction", 0x110, kEntityKovra | kEntityUCF, false},
        {"Corwell of the player faction against the same", 0x110, kEntityCorwell | kEntityUCF, true},
        {"an enemy soldier without character bits", 0x200, kEntityDraskari, true},
        {"an enemy soldier the mask does not admit", 0x100, kEntityDraskari, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        LaserSensorInstance* laser = MakeLaser(c.mMask);
        laser->Update(0.02f);
        ASSERT_EQ(laser->GetState(), SensorInstance::kArmed);
        trace_test::TraceActor* actor = Cross(5.0f, c.mFlags);
        laser->Update(0.02f);
        EXPECT_EQ(laser->GetState(), c.mSetOff ? SensorInstance::kSetOff : SensorInstance::kArmed);
        actor->Kill();
        mManager->RebuildTree();
    }
}

// Only the update that arms the laser measures, so the wall added at 6 leaves the armed beam at
// 12.
TEST_F(LaserSensorTest, OnceArmedItTracesNoWallsAndItsBeamNeverGrowsBack)
{
    LaserSensorInstance* laser = MakeLaser();
    laser->Update(0.02f);
    ASSERT_NEAR(laser->GetBeamLength(), kWallDistance, 1e-4f);
    AddWall(6.0f);
    laser->Update(0.02f);
    EXPECT_EQ(laser->GetState(), SensorInstance::kArmed);
    EXPECT_NEAR(laser->GetBeamLength(), kWallDistance, 1e-4f);
    // Switched off and on, it measures again, up to its beam: the nearer wall shortens it.
    laser->SwitchOn(false);
    laser->Update(0.02f);
    laser->SwitchOn(true);
    laser->Update(0.02f);
    EXPECT_EQ(laser->GetState(), SensorInstance::kArmed);
    EXPECT_NEAR(laser->GetBeamLength(), 6.0f, 1e-4f);
}

TEST_F(LaserSensorTest, TheBeamIsDrawnWhileOnAndHiddenWhenOffOrSpent)
{
    LaserSensorInstance* laser = MakeLaser();
    SimpleLaserBeam* beam = laser->GetBeam();
    ASSERT_NE(beam, nullptr);
    laser->Update(0.02f);
    laser->Update(0.02f);
    EXPECT_TRUE(beam->IsBeamVisible());
    EXPECT_EQ(beam->GetTexture(), mTexture.Get());
    EXPECT_FLOAT_EQ(beam->GetRadius(), 0.02f);
    EXPECT_FLOAT_EQ(beam->GetFade(), 0.25f);
    EXPECT_NEAR(beam->GetEnd().x, kWallDistance, 1e-4f);
    EXPECT_NEAR(beam->GetEnd().y, 0.0f, 1e-5f);
    laser->SwitchOn(false);
    laser->Update(0.02f);
    EXPECT_FALSE(beam->IsBeamVisible());
    EXPECT_EQ(beam->GetTexture(), nullptr);
    laser->SwitchOn(true);
    laser->Update(0.02f);
    EXPECT_TRUE(beam->IsBeamVisible());
    laser->SetState(SensorInstance::kSpent);
    laser->Update(0.02f);
    EXPECT_FALSE(beam->IsBeamVisible());

    // Without a beam texture there is no beam object, and it detects the same.
    mResource->mBeamTexture.Reset(nullptr);
    LaserSensorInstance* bare = MakeLaser();
    EXPECT_EQ(bare->GetBeam(), nullptr);
    bare->Update(0.02f);
    Cross(5.0f, kEntityVelnir);
    bare->Update(0.02f);
    EXPECT_EQ(bare->GetState(), SensorInstance::kSetOff);
}

TEST_F(LaserSensorTest, AnArmedLaserComesBackFromACheckpointWithItsMeasuredBeam)
{
    LaserSensorInstance* laser = MakeLaser();
    laser->Update(0.02f);
    ASSERT_EQ(laser->GetState(), SensorInstance::kArmed);
    CheckpointStream stream;
    laser->SaveState(stream);
    // The laser's part: the reserved byte and the beam length, after the sensor's (and its charge's) record.
    ASSERT_GE(stream.GetSize(), 5);
    // Counted back from the end, which spares the test the size of the records before: one
    // reserved byte, then the four bytes of the float, copied because they need not be aligned.
    const uint8_t* tail = stream.GetBytes() + stream.GetSize() - 5;
    EXPECT_EQ(tail[0], 0u);
    float saved = 0.0f;
    std::memcpy(&saved, tail + 1, 4);
    EXPECT_EQ(saved, laser->GetBeamLength());

    // Both values are changed first, so that finding 12 and the armed state again shows that they
    // came from the stream.
    laser->SetBeamLength(50.0f);
    laser->SetState(SensorInstance::kSwitchedOff);
    stream.StartReading();
    laser->LoadState(stream);
    ASSERT_FALSE(stream.HasReadFailed());
    EXPECT_EQ(laser->GetState(), SensorInstance::kArmed);
    EXPECT_NEAR(laser->GetBeamLength(), kWallDistance, 1e-4f);
    // Not measured again: a nearer wall leaves it as it is.
    AddWall(3.0f);
    laser->Update(0.02f);
    EXPECT_NEAR(laser->GetBeamLength(), kWallDistance, 1e-4f);
}

// Each case rewrites only the last five bytes of a good record, so the sensor's own part keeps its
// good bytes and the laser's part is what makes the load fail.
TEST_F(LaserSensorTest, ABeamLengthThatIsNoNumberOrNegativeIsRefusedAsCorrupt)
{
    LaserSensorInstance* laser = MakeLaser();
    laser->Update(0.02f);
    CheckpointStream good;
    laser->SaveState(good);
    struct Case
    {
        const char* mName;
        uint8_t mReserved;
        float mLength;
        int mCut;
    };
    const Case cases[] = {{"no number", 0, std::nanf(""), 0},
                          {"infinite", 0, INFINITY, 0},
                          {"negative", 0, -1.0f, 0},
                          {"reserved byte set", 1, 12.0f, 0},
                          {"cut short", 0, 12.0f, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        std::vector<uint8_t> bytes(good.GetBytes(), good.GetBytes() + good.GetSize());
        bytes[bytes.size() - 5] = c.mReserved;
        std::memcpy(bytes.data() + bytes.size() - 4, &c.mLength, 4);
        // With 2 of the last 5 bytes cut, the reserved byte and half of the float remain.
        bytes.resize(bytes.size() - size_t(c.mCut));
        CheckpointStream spoilt;
        spoilt.WriteBytes(bytes.data(), int(bytes.size()));
        spoilt.StartReading();
        // Neither 7 nor the switched-off state is in the records, so a load that applied anything
        // before the whole record was checked would show.
        laser->SetBeamLength(7.0f);
        laser->SetState(SensorInstance::kSwitchedOff);
        HostReportCapture reports;
        laser->LoadState(spoilt);
        EXPECT_TRUE(spoilt.HasReadFailed());
        EXPECT_EQ(laser->GetBeamLength(), 7.0f);
        // The sensor's state is not applied either.
        EXPECT_EQ(laser->GetState(), SensorInstance::kSwitchedOff);
    }
}

// A value that is no number falls back to 0.025 for the width and 0 for the transparency, while a
// number out of range moves to the nearest limit: -0.1 to 0, -0.5 to 0 and 3 to 1.
TEST_F(LaserSensorTest, BeamSettingsThatNoBeamCanUseAreRefusedWithAReport)
{
    struct Case
    {
        float mWidth;
        float mTransparency;
        float mWidthTaken;
        float mTransparencyTaken;
        bool mReported;
    };
    const Case cases[] = {{0.05f, 0.5f, 0.05f, 0.5f, false}, {std::nanf(""), 0.0f, 0.025f, 0.0f, true},
                          {-0.1f, 0.0f, 0.0f, 0.0f, true},   {0.05f, std::nanf(""), 0.05f, 0.0f, true},
                          {0.05f, -0.5f, 0.05f, 0.0f, true}, {0.05f, 3.0f, 0.05f, 1.0f, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mWidth << " " << c.mTransparency);
        HostReportCapture reports;
        mResource->mBeamWidth = c.mWidth;
        mResource->mBeamTransparency = c.mTransparency;
        MsgInit init(nullptr, mDatabase);
        // The settings are corrected here, in place, when the resource is initialised and not when
        // they are assigned.
        mResource->SendMessage(init);
        EXPECT_EQ(mResource->mBeamWidth, c.mWidthTaken);
        EXPECT_EQ(mResource->mBeamTransparency, c.mTransparencyTaken);
        EXPECT_EQ(HostReportCapture::Contains("Laser beam"), c.mReported);
    }
}
