/*
 * Exercises the state machine that the sensors share: switched on, armed, switched off, set off
 * and spent. SensorTest fills a resource and places sensors made from it; events, direct calls,
 * hits, scripts or bullets then move them between states, and the results are read from the state,
 * the queued sensor messages and the charge. Once set off, a charged sensor needs updates to burn
 * its fuse and a further one to find the charge exploded and become spent. What a sensor takes
 * from its resource at set-up has to be in the resource before the sensor is placed.
 */
#include "weapons/devices/SensorInstance.h"

#include "anim/skeletal/SkeletonAnimationInstance.h"
#include "anim/skeletal/SkeletonAnimationResource.h"
#include "core/object/CheckpointStream.h"
#include "core/script/CoreScript.h"
#include "entity/core/HitInfo.h"
#include "entity/core/MsgTriggerEvent.h"
#include "mesh/skinned/SimpleAnimatingSkinnedMeshInstance.h"
#include "mesh/skinned/SkinnedMeshResource.h"
#include "render/texture/Texture.h"
#include "tests/support/HostReportCapture.h"
#include "tests/support/ScriptTestSupport.h"
#include "tests/weapons/devices/SensorTestSupport.h"
#include "weapons/damage/BulletTrails.h"
#include "weapons/damage/HitQueue.h"
#include "weapons/devices/LaserSensorInstance.h"
#include "weapons/projectiles/ProjectileInstance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace sensor_test;

namespace
{

// An animation that counts the instances made of it: each SetAnimation on the animated model makes one.
class CountedAnimation : public SkeletonBaseAnimationResource
{
public:
    float GetLength() const override { return 1.0f; }
    AnimationInstance* CreateInstance(const AnimationStateContext*) override
    {
        ++mMade;
        return new SkeletonAnimationInstance(this);
    }
    int mMade = 0;
};

// A skinned model with a box and nothing to draw.
class BoxSkinnedMesh : public SkinnedMeshResource
{
public:
    uint32_t GetMemorySize() override { return sizeof(*this); }
    const Box* GetLocalBounds() override { return &mBox; }
    // The parameter type is written ::DrawRecord because inside this class the plain name means
    // the method itself.
    void DrawRecord(RenderView*, ::DrawRecord&) override {}
    Box mBox = Box(Vector3(-0.3f, -0.3f, 0.0f), Vector3(0.3f, 0.3f, 0.2f));
};

// Sensors placed from mResource share it, so a test that needs other settings either changes it
// before Make or fills a resource of its own.
class SensorTest : public SensorWorld
{
protected:
    SensorTest()
    {
        mResource.Reset(new SensorResource());
        Fill(*mResource);
    }
    ~SensorTest() override { mResource.Reset(); }

    SensorInstance* Make(const Vector3& at = Vector3(1.0f, 2.0f, 0.0f)) { return Place(*mResource, at); }

    // The event is delivered straight to the sensor, so its state has already changed when this
    // returns.
    static void Toggle(SensorInstance& sensor, const char* name = "Toggle")
    {
        MsgTriggerEvent event;
        event.mEventName = String(name);
        sensor.SendMessage(event);
    }

    // An armed sensor: switched on, then toggled.
    SensorInstance* MakeArmed(const Vector3& at = Vector3(1.0f, 2.0f, 0.0f))
    {
        SensorInstance* sensor = Make(at);
        Toggle(*sensor);
        // EXPECT rather than ASSERT, as a fatal assertion returns without a value and cannot stand
        // in a function that returns one.
        EXPECT_EQ(sensor->GetState(), SensorInstance::kArmed);
        return sensor;
    }

    // A null attacker is allowed. A forced hit sets off an armed sensor even if it has no charge,
    // which an ordinary hit does not.
    static HitInfo Hit(float amount, Entity* attacker, bool forced = false)
    {
        HitInfo hit;
        hit.mAmount = amount;
        hit.mForced = forced;
        hit.mAttacker.Reset(attacker);
        return hit;
    }

    Counted<SensorResource> mResource;
};

} // namespace

TEST_F(SensorTest, ToggleArmsSwitchesOffAndArmsAgain)
{
    SensorInstance* sensor = Make();
    // Shown through its model's drawable.
    EXPECT_NE(sensor->GetDrawable(), nullptr);
    EXPECT_EQ(sensor->GetState(), SensorInstance::kSwitchedOn);
    EXPECT_FALSE(sensor->IsSwitchedOn());
    // From 0 the four toggles give 1, 2, 1, 2: a switched-off sensor is armed directly, whereas
    // SwitchOn(true) would bring it only to switched on. IsSwitchedOn is true for the armed state
    // and false for the state named kSwitchedOn.
    const int32_t expected[] = {1, 2, 1, 2};
    for (int32_t state : expected)
    {
        Toggle(*sensor);
        EXPECT_EQ(sensor->GetState(), state);
        EXPECT_EQ(sensor->IsSwitchedOn(), state == SensorInstance::kArmed);
    }
    // The name is compared without regard to case; other events are not the sensor's.
    Toggle(*sensor, "tOgGlE");
    EXPECT_EQ(sensor->GetState(), SensorInstance::kArmed);
    Toggle(*sensor, "Toggled");
    Toggle(*sensor, "Pickup");
    EXPECT_EQ(sensor->GetState(), SensorInstance::kArmed);
    // A plain sensor never arms itself.
    SensorInstance* other = Make();
    for (int i = 0; i < 10; ++i)
    {
        other->Update(0.1f);
    }
    EXPECT_EQ(other->GetState(), SensorInstance::kSwitchedOn);
}

TEST_F(SensorTest, SwitchingFollowsTheStateTable)
{
    enum Call
    {
        kSwitchOn,
        kTriggerOn
    };
    struct Case
    {
        int32_t mFrom;
        Call mCall;
        bool mOn;
        int32_t mTo;
    };
    // The numbers are the states in order: 0 switched on, 1 armed, 2 switched off, 3 set off, 4
    // spent. SwitchOn(false) leads to 2 from each of the five, the spent one included.
    // SwitchOn(true) moves 2 to 0, but armed and spent sensors stay as they are. TriggerOn(true)
    // sets off an armed sensor, takes a switched-off one to 0 and leaves 0 and 3 alone;
    // TriggerOn(false) switches off.
    const Case cases[] = {
        {0, kSwitchOn, true, 0},  {0, kSwitchOn, false, 2},  {1, kSwitchOn, true, 1},  {1, kSwitchOn, false, 2},
        {2, kSwitchOn, true, 0},  {2, kSwitchOn, false, 2},  {3, kSwitchOn, false, 2}, {4, kSwitchOn, false, 2},
        {4, kSwitchOn, true, 4},  {0, kTriggerOn, true, 0},  {1, kTriggerOn, true, 3}, {1, kTriggerOn, false, 2},
        {2, kTriggerOn, true, 0}, {2, kTriggerOn, false, 2}, {3, kTriggerOn, true, 3}, {4, kTriggerOn, false, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "from " << c.mFrom << (c.mCall == kSwitchOn ? " SwitchOn " : " TriggerOn ")
                                        << c.mOn);
        SensorInstance* sensor = Make();
        // Puts the sensor in the row's state directly, including the spent one, which would
        // otherwise need a fuse to run out.
        sensor->SetState(c.mFrom);
        if (c.mCall == kSwitchOn)
        {
            sensor->SwitchOn(c.mOn);
        }
        else
        {
            sensor->TriggerOn(c.mOn);
        }
        EXPECT_EQ(sensor->GetState(), c.mTo);
        EXPECT_EQ(sensor->IsAlive(), c.mTo != SensorInstance::kSpent);
    }
}

TEST_F(SensorTest, ASensorSetUpOffStartsSwitchedOffAndSwitchingOnDoesNotArmIt)
{
    // Read when the sensor is set up, so it has to be cleared before Make.
    mResource->mOn = false;
    SensorInstance* sensor = Make();
    EXPECT_EQ(sensor->GetState(), SensorInstance::kSwitchedOff);
    EXPECT_FALSE(sensor->IsSwitchedOn());
    sensor->SwitchOn(true);
    EXPECT_EQ(sensor->GetState(), SensorInstance::kSwitchedOn);
}

TEST_F(SensorTest, TriggerOnSetsOffAnArmedSensorAndStartsItsFuse)
{
    SensorInstance* sensor = MakeArmed();
    ASSERT_NE(sensor->GetExplosive(), nullptr);
    EXPECT_FALSE(sensor->GetExplosive()->IsActive());
    sensor->TriggerOn(true);
    EXPECT_EQ(sensor->GetState(), SensorInstance::kSetOff);
    ASSERT_EQ(SensorMessages().size(), 1u);
    // TriggerOn is given no triggerer, so the message carries null; its sender tells which sensor
    // went off.
    EXPECT_EQ(SensorMessages()[0], nullptr);
    EXPECT_EQ(mQueue->GetMessage(0)->GetSender(), sensor);
    EXPECT_TRUE(sensor->GetExplosive()->IsActive());
    EXPECT_FLOAT_EQ(sensor->GetExplosive()->GetFuseRemaining(), kFuse);
}

TEST_F(SensorTest, HitsUseUpTheHealthAndTheLastAttackerSetsItOff)
{
    SensorInstance* sensor = MakeArmed();
    trace_test::TraceActor* first = MakeActor(Vector3(5, 0, 0));
    trace_test::TraceActor* second = MakeActor(Vector3(-5, 0, 0));
    EXPECT_FLOAT_EQ(sensor->GetHealth(), 1000.0f);
    EXPECT_TRUE(sensor->ReceiveHit(Hit(999.0f, first)));
    EXPECT_FLOAT_EQ(sensor->GetHealth(), 1.0f);
    EXPECT_EQ(sensor->GetState(), SensorInstance::kArmed);
    EXPECT_TRUE(SensorMessages().empty());
    // The limit is zero itself, not below it: 1000 - 999 leaves 1 and keeps the sensor armed, and
    // the next hit of 1 brings it to 0 and sets it off. The first attacker is not reported.
    EXPECT_TRUE(sensor->ReceiveHit(Hit(1.0f, second)));
    EXPECT_FLOAT_EQ(sensor->GetHealth(), 0.0f);
    EXPECT_EQ(sensor->GetState(), SensorInstance::kSetOff);
    ASSERT_EQ(SensorMessages().size(), 1u);
    EXPECT_EQ(SensorMessages()[0], second);
    EXPECT_TRUE(sensor->GetExplosive()->IsActive());
}

TEST_F(SensorTest, OnlyAnArmedSensorIsSetOffByHitsAndOnlyAChargeMakesHealthCount)
{
    struct Case
    {
        const char* mName;
        bool mCharge;
        int32_t mState;
        bool mForced;
        int32_t mAfter;
    };
    // Each row takes a hit of 2000 on a health of 1000. The health falls to -1000 in all of them,
    // without a stop at zero, even where the state does not change. Only the armed rows can go
    // off, and of these the chargeless one needs the forced hit.
    const Case cases[] = {
        {"armed, charged", true, 1, false, 3},           {"armed, no charge", false, 1, false, 1},
        {"armed, no charge, forced", false, 1, true, 3}, {"switched on", true, 0, false, 0},
        {"switched on, forced", true, 0, true, 0},       {"off", true, 2, false, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        Counted<SensorResource> resource(new SensorResource());
        Fill(*resource, c.mCharge);
        SensorInstance* sensor = Place(*resource, Vector3(0, 0, 0));
        sensor->SetState(c.mState);
        EXPECT_TRUE(sensor->ReceiveHit(Hit(2000.0f, nullptr, c.mForced)));
        EXPECT_FLOAT_EQ(sensor->GetHealth(), -1000.0f);
        EXPECT_EQ(sensor->GetState(), c.mAfter);
    }
}

TEST_F(SensorTest, KillSetsOffAnArmedSensorWithItselfAsTriggererEvenWithoutACharge)
{
    Counted<SensorResource> resource(new SensorResource());
    Fill(*resource, false);
    SensorInstance* sensor = Place(*resource, Vector3(0, 0, 0));
    sensor->SetState(SensorInstance::kArmed);
    // Kill does not work through the health, which stays at 1000, and does not need a charge.
    sensor->Kill();
    EXPECT_EQ(sensor->GetState(), SensorInstance::kSetOff);
    ASSERT_EQ(SensorMessages().size(), 1u);
    EXPECT_EQ(SensorMessages()[0], sensor);
    EXPECT_FLOAT_EQ(sensor->GetHealth(), 1000.0f);
    // Without a charge it stays set off.
    for (int i = 0; i < 10; ++i)
    {
        // Ten seconds in all, far longer than the 2 s fuse of a charged sensor.
        sensor->Update(1.0f);
    }
    EXPECT_EQ(sensor->GetState(), SensorInstance::kSetOff);
}

TEST_F(SensorTest, AnExplodedChargeLeavesTheSensorSpentUntilItIsSwitchedAgain)
{
    struct Step
    {
        float mDt;
        int mUpdates;
    };
    // The 2 s fuse, and the update after the blast that finds it exploded.
    const Step steps[] = {{0.5f, 5}, {0.02f, 101}, {1.0f / 60.0f, 121}, {0.0333668f, 61}, {0.04f, 51}};
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.mDt);
        SensorInstance* sensor = MakeArmed();
        sensor->Trigger(nullptr);
        // Cleared after the sensor was made, so its first sound registrations are not counted with
        // those that follow the switch back below.
        mServices.mTranscript.Clear();
        int updates = 0;
        ASSERT_TRUE(UpdateUntil(*sensor, SensorInstance::kSpent, step.mDt, 500, &updates));
        // 2 s at 0.5 s takes 4 updates, and the one that finds the blast makes 5. At 0.0333668 s
        // it takes 60, since 59 reach just 1.969 s, and so 61. Rounding in the summed fuse can
        // shift this by one, hence the tolerance.
        EXPECT_NEAR(updates, step.mUpdates, 1);
        EXPECT_TRUE(sensor->GetExplosive()->mExploded);
        EXPECT_EQ(sensor->GetExplosive()->mOwner, nullptr);
        EXPECT_FALSE(sensor->IsAlive());
        EXPECT_EQ(mServices.mTranscript.LinesStartingWith("GameSoundPlayer.RemoveOwner").size(), 1u);
        // Not drawn and never hit.
        EXPECT_EQ(sensor->GetDrawDistance(), 0.0f);
        EntityHitQuery query;
        // The ray runs straight through the sensor's position (1, 2, 0), so it is the spent state
        // that makes it miss.
        query.mStart = Vector3(-10, 2, 0);
        query.mEnd = Vector3(10, 2, 0);
        EXPECT_FALSE(sensor->IntersectRay(query));
        // Even a forced hit is refused here, while ReceiveHit returns true for sensors that are
        // switched on, armed or switched off.
        EXPECT_FALSE(sensor->ReceiveHit(Hit(5.0f, nullptr, true)));
        // Switching it off brings it back, alive, its sounds registered again.
        sensor->SwitchOn(false);
        EXPECT_EQ(sensor->GetState(), SensorInstance::kSwitchedOff);
        EXPECT_TRUE(sensor->IsAlive());
        EXPECT_EQ(mServices.mTranscript.LinesStartingWith("GameSoundPlayer.RegisterOwnerSound").size(), 3u);
        ClearExplosionBlasts();
    }
}

TEST_F(SensorTest, TheSensorsSoundsAreRegisteredWhenItComesAliveInTheEffectGroup)
{
    mServices.mTranscript.Clear();
    Counted<SensorResource> resource(new SensorResource());
    Fill(*resource);
    // The sounds are registered while the sensor is being placed, so this one has to be taken out
    // first. A missing sound is skipped, which leaves two lines, the hum and then the off sound.
    resource->mActivation.Reset(nullptr);
    SensorInstance* sensor = Place(*resource, Vector3(0, 0, 0));
    const std::vector<std::string> lines = mServices.mTranscript.LinesStartingWith("GameSoundPlayer.RegisterOwner");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("Hum group 6 scale 1.1"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("Off group 6 scale 1.1"), std::string::npos) << lines[1];
    // Switching between the live states registers nothing more.
    sensor->SwitchOn(false);
    sensor->SwitchOn(true);
    EXPECT_EQ(mServices.mTranscript.LinesStartingWith("GameSoundPlayer.RegisterOwner").size(), 2u);
}

TEST_F(SensorTest, AnAttachedSensorFollowsItsObjectAndCarriesItsCharge)
{
    trace_test::TraceActor* carrier = MakeActor(Vector3(3, 0, 0));
    SensorInstance* sensor = MakeArmed(Vector3(3.5f, 0, 1));
    sensor->AttachTo(carrier);
    // Attaching an armed sensor disarms it: it has to be toggled again before it can go off.
    EXPECT_EQ(sensor->GetState(), SensorInstance::kSwitchedOn);
    EXPECT_EQ(sensor->GetAttachedEntity(), carrier);
    // The carrier moves 1 along x and turns a quarter about z.
    Quaternion turned;
    Matrix4x4 frame = Matrix4x4::Identity;
    // Rows are the axes: x now points along y, and y along -x.
    frame.SetRow3(0, Vector3(0, 1, 0));
    frame.SetRow3(1, Vector3(-1, 0, 0));
    turned.FromMatrix4x4(frame);
    carrier->SetPlacement(Vector3(4, 0, 0), turned);
    sensor->Update(0.02f);
    const Vector3 p = sensor->GetPosition();
    // The offset from the carrier, (0.5, 0, 1), is carried over unturned: 4 + 0.5 gives 4.5, where
    // a turned offset would give x = 4 and y = 0.5. The sensor's own axes do turn, as row 0 shows,
    // and the charge follows with its lift along z.
    EXPECT_FLOAT_EQ(p.x, 4.5f);
    EXPECT_FLOAT_EQ(p.y, 0.0f);
    EXPECT_FLOAT_EQ(p.z, 1.0f);
    const Matrix4x4 world = sensor->GetWorldTransform();
    EXPECT_NEAR(world.GetRow3(0).y, 1.0f, 1e-5f);
    const Vector3 charge = sensor->GetExplosive()->GetWorldTransform().GetTranslation();
    EXPECT_FLOAT_EQ(charge.x, 4.5f);
    EXPECT_FLOAT_EQ(charge.z, 1.0f + SensorInstance::kChargeLift);
    // A still carrier moves nothing.
    sensor->Update(0.02f);
    // The carrier's step of 1 counts once; added again, it would give 5.5.
    EXPECT_FLOAT_EQ(sensor->GetPosition().x, 4.5f);
}

TEST_F(SensorTest, ASetOffSensorLetsGoOfADeadCarrier)
{
    trace_test::TraceActor* carrier = MakeActor(Vector3(3, 0, 0));
    SensorInstance* sensor = Make(Vector3(3, 0, 1));
    sensor->AttachTo(carrier);
    // Comes after AttachTo, which would undo the arming.
    Toggle(*sensor);
    sensor->Trigger(carrier);
    sensor->Update(0.02f);
    // Going off does not loosen the sensor from a living carrier; the carrier's death does, at the
    // next update.
    EXPECT_EQ(sensor->GetAttachedObject(), carrier);
    carrier->Kill();
    ASSERT_FALSE(carrier->IsAlive());
    sensor->Update(0.02f);
    EXPECT_EQ(sensor->GetAttachedObject(), nullptr);
    EXPECT_EQ(sensor->GetAttachedEntity(), nullptr);
    // A removed carrier is let go of through reference replacement.
    SensorInstance* other = Make(Vector3(3, 0, 1));
    trace_test::TraceActor* second = MakeActor(Vector3(-3, 0, 0));
    other->AttachTo(second);
    other->ReplaceReferences(second, nullptr);
    EXPECT_EQ(other->GetAttachedObject(), nullptr);
}

TEST_F(SensorTest, SwitchOnGroupReachesEverySensorOfTheGroupInAnyLiveState)
{
    SensorInstance* on = Make();
    SensorInstance* armed = MakeArmed();
    SensorInstance* setOff = MakeArmed();
    setOff->Trigger(nullptr);
    SensorInstance* elsewhere = MakeArmed();
    // The detecting kinds are sensors too.
    Counted<LaserSensorResource> tripwire(new LaserSensorResource());
    Fill(*tripwire);
    LaserSensorInstance* laser = Place<LaserSensorInstance>(*tripwire, Vector3(0, 0, 0));
    laser->Update(0.02f);
    ASSERT_EQ(laser->GetState(), SensorInstance::kArmed);
    for (SensorInstance* sensor : {on, armed, setOff, static_cast<SensorInstance*>(laser)})
    {
        sensor->SetGroupId(7);
    }
    elsewhere->SetGroupId(8);
    on->SwitchOnGroup(false, 7);
    EXPECT_EQ(laser->GetState(), SensorInstance::kSwitchedOff);
    EXPECT_EQ(on->GetState(), SensorInstance::kSwitchedOff);
    EXPECT_EQ(armed->GetState(), SensorInstance::kSwitchedOff);
    EXPECT_EQ(setOff->GetState(), SensorInstance::kSwitchedOff);
    EXPECT_EQ(elsewhere->GetState(), SensorInstance::kArmed);
    // The switched-off charge's fuse is no longer advanced.
    const float left = setOff->GetExplosive()->GetFuseRemaining();
    // A whole second would use up half the fuse if it were still burning.
    setOff->Update(1.0f);
    EXPECT_FLOAT_EQ(setOff->GetExplosive()->GetFuseRemaining(), left);
    // The caller is of group 8, not 7: which sensors are reached depends on the argument, not on
    // the caller's own group.
    elsewhere->SwitchOnGroup(true, 7);
    EXPECT_EQ(armed->GetState(), SensorInstance::kSwitchedOn);
}

TEST_F(SensorTest, ASetOffSensorComesBackFromACheckpointWithItsFuse)
{
    SensorInstance* sensor = MakeArmed();
    sensor->Trigger(nullptr);
    // 1.0 s of the 2 s fuse burns.
    for (int i = 0; i < 50; ++i)
    {
        sensor->Update(0.02f);
    }
    ASSERT_NEAR(sensor->GetExplosive()->GetFuseRemaining(), 1.0f, 1e-4f);
    CheckpointStream stream;
    sensor->SaveState(stream);
    // The saved sensor is run on to its end first, so the load has to undo a spent state and an
    // exploded charge.
    ASSERT_TRUE(UpdateUntil(*sensor, SensorInstance::kSpent, 0.02f, 200));
    ClearExplosionBlasts();

    stream.StartReading();
    sensor->LoadState(stream);
    ASSERT_FALSE(stream.HasReadFailed());
    EXPECT_EQ(sensor->GetState(), SensorInstance::kSetOff);
    EXPECT_FALSE(sensor->GetExplosive()->mExploded);
    int updates = 0;
    ASSERT_TRUE(UpdateUntil(*sensor, SensorInstance::kSpent, 0.02f, 200, &updates));
    // 50 updates burn the second left; the next one finds the charge exploded.
    EXPECT_NEAR(updates, 51, 1);
    // Only the blast after the load counts, as the first one was cleared above.
    EXPECT_EQ(GetExplosionBlastCount(), 1);
}

TEST_F(SensorTest, ARecordWithAStateOutOfRangeIsRefusedAndNothingApplied)
{
    SensorInstance* sensor = MakeArmed();
    CheckpointStream good;
    sensor->SaveState(good);
    // The record ends with the state, 4 bytes, and then the charge's own record, so the state is
    // found by counting back from the end.
    const int stateAt = good.GetSize() - 4 - ExplosiveInstance::kRecordSize;
    struct Case
    {
        const char* mName;
        int32_t mState;
        int mKeep;
    };
    // Valid states are 0 to 4, so 5 and -1 lie just outside. The two cut records carry a valid
    // state 1 but end early: one keeps 2 of its 4 bytes, the other lacks the last 3 bytes of the
    // charge.
    const Case cases[] = {
        {"state 5", 5, good.GetSize()},
        {"state -1", -1, good.GetSize()},
        {"huge state", 0x7FFFFFFF, good.GetSize()},
        {"cut in the state", 1, stateAt + 2},
        {"cut in the charge", 1, good.GetSize() - 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        std::vector<uint8_t> bytes(good.GetBytes(), good.GetBytes() + good.GetSize());
        // The state is written while the copy still has its full length; the cut comes after, so
        // the write stays inside the buffer.
        std::memcpy(bytes.data() + stateAt, &c.mState, 4);
        bytes.resize(size_t(c.mKeep));
        CheckpointStream spoilt;
        spoilt.WriteBytes(bytes.data(), int(bytes.size()));
        spoilt.StartReading();
        // This differs from the states in the records, so a value applied before the whole record
        // was read would show. The record cut in the charge depends on it: its state can be read
        // in full.
        sensor->SetState(SensorInstance::kSwitchedOff);
        HostReportCapture reports;
        sensor->LoadState(spoilt);
        EXPECT_TRUE(spoilt.HasReadFailed());
        EXPECT_EQ(sensor->GetState(), SensorInstance::kSwitchedOff);
        EXPECT_FALSE(sensor->GetExplosive()->IsActive());
    }
}

TEST_F(SensorTest, AResourceWithoutModelSetsUpWithEmptyBounds)
{
    Counted<SensorResource> resource(new SensorResource());
    Fill(*resource, true, false);
    SensorInstance* sensor = Place(*resource, Vector3(1, 1, 1));
    ASSERT_NE(sensor, nullptr);
    EXPECT_EQ(sensor->GetState(), SensorInstance::kSwitchedOn);
    const Box* bounds = sensor->GetLocalBounds();
    // Minimum above maximum is how empty bounds look; a box of zero size would have them equal.
    EXPECT_GT(bounds->mMin.x, bounds->mMax.x);
    EXPECT_EQ(sensor->GetDrawable(), nullptr);
    EXPECT_EQ(sensor->GetDrawDistance(), 0.0f);
    EXPECT_NE(sensor->GetExplosive(), nullptr);
    // It still works as a mine.
    sensor->SetState(SensorInstance::kArmed);
    sensor->TriggerOn(true);
    EXPECT_EQ(sensor->GetState(), SensorInstance::kSetOff);
    // A sensor without resource is spent and stays inert.
    auto* bare = RttiCast<SensorInstance>(mResource->CreateInstance(mDatabase, false));
    Counted<SensorInstance> held(bare);
    // The instance was created with false, which leaves the set-up to this call, here with no
    // resource to take anything from.
    bare->Setup(mDatabase, nullptr);
    EXPECT_EQ(bare->GetState(), SensorInstance::kSpent);
    bare->Update(0.1f);
    bare->TriggerOn(true);
    EXPECT_EQ(bare->GetState(), SensorInstance::kSpent);
}

TEST_F(SensorTest, AHealthThatIsNoNumberOrNegativeIsRefusedWithAReport)
{
    struct Case
    {
        float mHealth;
        float mTaken;
        bool mReported;
    };
    // NaN and infinity fall back to 1000, a negative value to 0, each with a report. Zero is
    // accepted as it stands, without one.
    const Case cases[] = {{std::nanf(""), 1000.0f, true},
                          {INFINITY, 1000.0f, true},
                          {-5.0f, 0.0f, true},
                          {0.0f, 0.0f, false},
                          {250.0f, 250.0f, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mHealth);
        HostReportCapture reports;
        mResource->mHealth = c.mHealth;
        MsgInit init(nullptr, mDatabase);
        mResource->SendMessage(init);
        EXPECT_EQ(mResource->mHealth, c.mTaken);
        EXPECT_EQ(HostReportCapture::Contains("Health"), c.mReported);
    }
}

TEST_F(SensorTest, AShotFindsTheSensorOnItsBoundingSphere)
{
    SensorInstance* sensor = Make(Vector3(6, 0, 0));
    const Box* box = sensor->GetWorldBounds();
    // Half the box's diagonal is the radius of the sphere round it. The shot stops at that sphere,
    // before it reaches the face of the box, so the hit lies at 6 - radius.
    const float radius = 0.5f * (box->mMax - box->mMin).Length();
    mManager->RebuildTree();
    ShotTrace trace;
    trace.Set(Vector3(0, 0, 0), Vector3(1, 0, 0), 20.0f);
    trace.Trace(nullptr, kEntityObject, false);
    ASSERT_TRUE(trace.IsEntityHit());
    EXPECT_EQ(trace.mHitNode, sensor);
    EXPECT_EQ(trace.mHitZone, 3);
    EXPECT_NEAR(trace.mHitPoint.x, 6.0f - radius, 1e-5f);
    EXPECT_NEAR(trace.mLength, 6.0f - radius, 1e-5f);
    EXPECT_FLOAT_EQ(trace.mHitNormal.x, -1.0f);
    // Other query kinds are answered at once with nothing filled.
    EntityHitQuery sphere;
    sphere.mKind = EntityHitQuery::kSphere;
    // The return value is true without a hit, so for this kind a caller has to look at mHit.
    EXPECT_TRUE(sensor->IntersectRay(sphere));
    EXPECT_FALSE(sphere.mHit);
}

void IgnoreImpact(const ImpactInfo&, uint16_t, bool& passes, float& deflection)
{
    // Both results are written each time: the bullet neither goes through nor is turned aside, so
    // it ends at its first impact.
    passes = false;
    deflection = 0.0f;
}

// Bullets in flight through the sensor level, a wall across +x at 12 m behind the sensors.
class SensorUnderFireTest : public SensorTest
{
protected:
    SensorUnderFireTest()
    {
        BulletTrails::SetImpactFunction(&IgnoreImpact);
        BulletTrails::CreateForLevel();
        AddWall(12.0f);
        mTexture.Reset(new Texture());
        mLaser.Reset(new LaserSensorResource());
        Fill(*mLaser);
        mLaser->mBeamTexture.Reset(mTexture.Get());
        // With a health of 1, the 100 damage of a single bullet is enough. Both resources get it
        // before a sensor is made from them.
        mLaser->mHealth = 1.0f;
        mResource->mHealth = 1.0f;
    }
    ~SensorUnderFireTest() override
    {
        // The hit queue, the trails and the impact function are shared by the whole program, so
        // what is left in them would reach the next test.
        HitQueue::Instance().ClearHitQueue();
        BulletTrails::Destroy();
        BulletTrails::SetImpactFunction(nullptr);
        mLaser.Reset();
        mTexture.Reset();
    }

    // One bullet of a fire mode along +x from (0, y, 0), flown until it hits; its hits delivered.
    void Shoot(Entity* shooter, float y)
    {
        BulletLaunch launch;
        launch.mOrigin = Vector3(0.0f, y, 0.0f);
        launch.mDirection = Vector3::UnitX;
        launch.mRange = 100.0f;
        launch.mSpeed = 1000.0f;
        launch.mDamage = 100.0f;
        launch.mAmmoType = 1;
        launch.mShooter.Reset(shooter);
        BulletTrails::AddBullet(launch);
        // At speed 1000 an update of 0.02 s covers 20, enough to reach the sensor at 6 or the wall
        // at 12 in the first one. The limit of ten ends the loop if nothing is hit. A hit is only
        // queued here; the sensor hears of it at DeliverQueuedHits.
        for (int update = 0; update < 10 && HitQueue::Instance().GetCount() == 0; ++update)
        {
            BulletTrails::UpdateAll(0.02f);
        }
        HitQueue::Instance().DeliverQueuedHits();
    }

    Counted<Texture> mTexture;
    Counted<LaserSensorResource> mLaser;
};

TEST_F(SensorUnderFireTest, ABulletSetsOffAnArmedMineOrTripWireItHits)
{
    for (bool tripWire : {false, true})
    {
        SCOPED_TRACE(tripWire ? "trip wire" : "mine");
        // Each on a line of fire of its own.
        const float y = tripWire ? 5.0f : 0.0f;
        SensorInstance* sensor = nullptr;
        if (tripWire)
        {
            // Its beam runs from 6 m along the shot to the wall: it arms itself and measures the beam at its first
            // update, and its bounds take the measured beam at the next.
            sensor = Place<LaserSensorInstance>(*mLaser, Vector3(6.0f, y, 0.0f), FacingPlusX());
            sensor->Update(0.02f);
            sensor->Update(0.02f);
        }
        else
        {
            sensor = MakeArmed(Vector3(6.0f, y, 0.0f));
        }
        ASSERT_EQ(sensor->GetState(), SensorInstance::kArmed);
        // The sensor was just placed, and a trip wire's bounds have since taken in its beam; the
        // tree has to know both before the bullet flies.
        mManager->RebuildTree();
        // Behind the bullet's start at x = 0, so the shot does not begin in the shooter.
        trace_test::TraceActor* shooter = MakeActor(Vector3(-3.0f, y, 0.0f));
        // Drops messages left from before the shot, as the comparison below wants exactly one.
        mQueue->ClearReadyMessages();
        Shoot(shooter, y);
        EXPECT_EQ(sensor->GetState(), SensorInstance::kSetOff);
        EXPECT_EQ(SensorMessages(), std::vector<CoreObject*>{shooter});
        ASSERT_NE(sensor->GetExplosive(), nullptr);
        EXPECT_TRUE(sensor->GetExplosive()->IsActive());
    }
}

TEST_F(SensorTest, AStickyProjectileLaysItsSensorStuckToWhatItHit)
{
    trace_test::TraceActor* carrier = MakeActor(Vector3(0, 5, 0));
    StickySensorPlacement placement;
    placement.mSensor = mResource.Get();
    placement.mSurface = 7;
    placement.mAttachTo = carrier;
    placement.mPlacement = Matrix4x4::Identity;
    // Rows 0 and 1 hold a quarter turn and row 3 the position; the checks on x and on row 1 below
    // show that both reach the sensor.
    placement.mPlacement.SetRow3(0, Vector3(0, -1, 0));
    placement.mPlacement.SetRow3(1, Vector3(1, 0, 0));
    placement.mPlacement.SetRow3(3, Vector3(0.5f, 5.0f, 0.02f));
    Array<CoreObject*> before;
    // The new sensor is found as the difference between two listings, so the first has to be taken
    // before the placing.
    mDatabase->FindAllObjectsOfClass(&SensorInstance::StaticClassDescriptor, before);
    SensorInstance::PlaceStickySensor(placement);
    Array<CoreObject*> after;
    mDatabase->FindAllObjectsOfClass(&SensorInstance::StaticClassDescriptor, after);
    ASSERT_EQ(after.GetCount(), before.GetCount() + 1);
    SensorInstance* laid = nullptr;
    for (CoreObject* object : after)
    {
        if (!before.Contains(object))
        {
            laid = RttiCast<SensorInstance>(object);
        }
    }
    ASSERT_NE(laid, nullptr);
    EXPECT_EQ(laid->GetResource(), mResource.Get());
    EXPECT_EQ(laid->GetAttachedEntity(), carrier);
    EXPECT_EQ(laid->GetState(), SensorInstance::kSwitchedOn);
    EXPECT_EQ(laid->GetExplosive()->mMaterialType, 7);
    EXPECT_FLOAT_EQ(laid->GetPosition().x, 0.5f);
    EXPECT_NEAR(laid->GetWorldTransform().GetRow3(1).x, 1.0f, 1e-5f);
    // Switched on at once: the sensor's size fields say so.
    EXPECT_FLOAT_EQ(laid->GetHeight(), SensorInstance::kSwitchedOnSize);

    // A resource of another class lays nothing, with a report.
    HostReportCapture reports;
    Counted<ExplosiveResource> wrong(new ExplosiveResource());
    placement.mSensor = wrong.Get();
    SensorInstance::PlaceStickySensor(placement);
    Array<CoreObject*> last;
    mDatabase->FindAllObjectsOfClass(&SensorInstance::StaticClassDescriptor, last);
    EXPECT_EQ(last.GetCount(), after.GetCount());
    EXPECT_TRUE(HostReportCapture::Contains("sensor"));
}

TEST_F(SensorTest, ScriptsSwitchAndSetOffSensorsThroughTheirMethods)
{
    SensorInstance* mine = MakeArmed();
    SensorInstance* waiting = Make();
    SensorInstance* grouped = MakeArmed();
    grouped->SetGroupId(3);
    CoreScript script;
    ASSERT_TRUE(LoadScriptSource(script.GetContext(), R"(
function run()
  if mine:IsSwitchedOn() then mine:TriggerOn(true) end
  if waiting:IsSwitchedOn() then waiting:SwitchOn(false) end
  waiting:SwitchOnGroup(false, 3)
end)"));
    // The globals are set after the source was loaded; run looks them up when it is called.
    script.SetGlobalObject(String("mine"), mine);
    script.SetGlobalObject(String("waiting"), waiting);
    // mine is armed, so it goes off. waiting is merely switched on, for which IsSwitchedOn is
    // false, so its SwitchOn(false) is passed over and it stays as it was. It still switches off
    // grouped, though it is not in group 3 itself.
    ASSERT_TRUE(script.GetContext().CallFunction("run")) << script.GetContext().GetLastError().GetText();
    EXPECT_EQ(mine->GetState(), SensorInstance::kSetOff);
    EXPECT_EQ(waiting->GetState(), SensorInstance::kSwitchedOn);
    EXPECT_EQ(grouped->GetState(), SensorInstance::kSwitchedOff);
    ASSERT_EQ(SensorMessages().size(), 1u);
    EXPECT_EQ(mQueue->GetMessage(0)->GetSender(), mine);
}

TEST_F(SensorTest, AnAnimatedModelPlaysTheActiveAnimationWhenArmedAndTheOtherWhenOff)
{
    Counted<BoxSkinnedMesh> mesh(new BoxSkinnedMesh());
    Counted<CountedAnimation> active(new CountedAnimation());
    Counted<CountedAnimation> inactive(new CountedAnimation());
    Counted<SensorResource> resource(new SensorResource());
    Fill(*resource);
    resource->mModel.Reset(mesh.Get());
    // A skinned model alone does not count as animated; the animations have to be there too.
    EXPECT_FALSE(resource->HasAnimations());
    resource->mActiveAnimation.Reset(active.Get());
    resource->mDeactiveAnimation.Reset(inactive.Get());
    ASSERT_TRUE(resource->HasAnimations());

    SensorInstance* sensor = Place(*resource, Vector3(0, 0, 0));
    SimpleAnimatingSkinnedMeshInstance* animation = sensor->GetAnimation();
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->GetHierarchyParent(), sensor);
    EXPECT_EQ(animation->GetResource(), mesh.Get());
    // The sensor's bounds are the animated model's.
    EXPECT_EQ(sensor->GetLocalBounds()->mMax.z, animation->GetLocalBounds()->mMax.z);
    EXPECT_EQ(sensor->GetLocalBounds()->mMin.x, animation->GetLocalBounds()->mMin.x);
    // Set up "On": the active one plays; the animated model stands in for the mesh, which is not drawn.
    EXPECT_EQ(active->mMade, 1);
    EXPECT_EQ(inactive->mMade, 0);
    EXPECT_EQ(sensor->GetDrawDistance(), 0.0f);
    Toggle(*sensor);
    // The active animation is started both at set-up and at arming, hence 1 and then 2. The next
    // toggle switches the sensor off and starts the other one for the first time.
    EXPECT_EQ(active->mMade, 2);
    Toggle(*sensor);
    EXPECT_EQ(inactive->mMade, 1);
    // Hiding the sensor hides its animated model.
    sensor->SetVisible(false);
    EXPECT_FALSE(animation->IsVisible());
}
