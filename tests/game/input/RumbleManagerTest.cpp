/*
 * Checks how rumble effects are kept in numbered slots, timed, placed and mixed into a pad's
 * motors. The typed contract tests run against both the real manager and the recording fake
 * through the service interface, so the two are held to the same slot and handle rules. The next
 * fixture pairs a real manager with pads on the test pad library: an effect is added, started and
 * applied for a listener position, then the motor values are read back from the pad. The last
 * group starts the application and checks which list is installed and which pad port belongs to a
 * view.
 */
#include "game/input/RumbleManager.h"

#include "core/world/WorldNode.h"
#include "effects/game/FunctionResource.h"
#include "entity/control/JoystickControllerPlayerImp.h"
#include "entity/view/FirstPerson.h"
#include "game/system/GameSystem.h"
#include "tests/game/LumpTestSupport.h"
#include "tests/game/input/PadRig.h"
#include "tests/support/RecordingRumbleManager.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace
{
// What every rumble manager does, the real one and the recording fake alike.
template <typename Manager>
class RumbleContract : public ::testing::Test
{
protected:
    // Declared without a general body: a manager type added to the type list needs its own
    // specialization below, or the tests fail to link.
    Manager& Make();

    // Declared before the manager because the fake is built on it; members are destroyed in
    // reverse, so the transcript outlives the fake.
    ServiceTranscript mTranscript;
    std::unique_ptr<RumbleManagerService> mManager;
};

template <>
RumbleManager& RumbleContract<RumbleManager>::Make()
{
    mManager = std::make_unique<RumbleManager>();
    // The downcast holds because the line above has just stored exactly this type.
    return static_cast<RumbleManager&>(*mManager);
}

template <>
RecordingRumbleManager& RumbleContract<RecordingRumbleManager>::Make()
{
    mManager = std::make_unique<RecordingRumbleManager>(mTranscript);
    return static_cast<RecordingRumbleManager&>(*mManager);
}

using RumbleManagers = ::testing::Types<RumbleManager, RecordingRumbleManager>;
TYPED_TEST_SUITE(RumbleContract, RumbleManagers);

TYPED_TEST(RumbleContract, FreedSlotsAreReusedLowestFirstAndReleasedOnesAreKept)
{
    RumbleManagerService& rumble = this->Make();
    EXPECT_EQ(rumble.AddRumble(3, nullptr, 0.5f, 0.0f, 1.0f, 2.0f), 0);
    EXPECT_EQ(rumble.AddRumble(3, nullptr, 0.5f, 0.0f, 1.0f, 2.0f), 1);
    // Stopping gives the slot back even though the effect was never started.
    rumble.StopRumble(0);
    EXPECT_EQ(rumble.AddRumble(0, nullptr, 0.5f, 0.0f, 1.0f, 2.0f), 0);

    int handle = 0;
    rumble.StartRumble(handle);
    // The handle is passed by address so that it can be reset; the slot number 0 has to be used
    // directly from here on.
    rumble.ReleaseRumble(&handle);
    EXPECT_EQ(handle, RumbleManagerService::kNoHandle);
    EXPECT_TRUE(rumble.IsRumblePlaying(0)); // a released effect plays on in its slot
    // Slot 0 is still playing and slot 1 is held though never started, so the lowest free slot is
    // 2.
    EXPECT_EQ(rumble.AddRumble(3, nullptr, 0.5f, 0.0f, 1.0f, 2.0f), 2);
}

TYPED_TEST(RumbleContract, EffectsWaitForStartAndTheNoHandleDoesNothing)
{
    RumbleManagerService& rumble = this->Make();
    // Without a resource no slot is used up either: the next effect still gets handle 0.
    EXPECT_EQ(rumble.PlayRumble(3, nullptr, nullptr), RumbleManagerService::kNoHandle);
    Counted<RumbleResource> resource(new RumbleResource());
    const int handle = rumble.PlayRumble(3, nullptr, resource.Get());
    EXPECT_EQ(handle, 0);
    EXPECT_FALSE(rumble.IsRumblePlaying(handle));
    rumble.StartRumble(handle);
    EXPECT_TRUE(rumble.IsRumblePlaying(handle));

    int none = RumbleManagerService::kNoHandle;
    rumble.StartRumble(none);
    rumble.StopRumble(none);
    rumble.ReleaseRumble(&none);
    EXPECT_FALSE(rumble.IsRumblePlaying(none));
    EXPECT_EQ(none, RumbleManagerService::kNoHandle);
    rumble.StopRumble(handle);
    EXPECT_FALSE(rumble.IsRumblePlaying(handle));
}

TYPED_TEST(RumbleContract, PortsVibrateOnlyOnceEnabled)
{
    RumbleManagerService& rumble = this->Make();
    EXPECT_FALSE(rumble.IsPortVibrationEnabled(0));
    EXPECT_FALSE(rumble.IsPortVibrationEnabled(1));
    rumble.SetPortVibration(1, true);
    // A port number out of range is ignored, and must not switch on a real port instead.
    rumble.SetPortVibration(5, true);
    EXPECT_FALSE(rumble.IsPortVibrationEnabled(0));
    EXPECT_TRUE(rumble.IsPortVibrationEnabled(1));
    EXPECT_FALSE(rumble.IsPortVibrationEnabled(5));
    rumble.SetPortVibration(1, false);
    EXPECT_FALSE(rumble.IsPortVibrationEnabled(1));
}

class RumbleManagerTest : public ::testing::Test
{
protected:
    // Only port 0 is enabled; the test of a port without vibration relies on port 1 staying off.
    RumbleManagerTest() { mRumble.SetPortVibration(0, true); }

    // Comes before the manager so that the pads are open for its whole life, as switching a port
    // off sends to the motors at once.
    PadRig mRig;
    RumbleManager mRumble;
};

// Levels add up before the clamp; the small motor turns on above one half; an effect is felt only closer than its
// radius.
TEST_F(RumbleManagerTest, PlayingEffectsMixIntoThePortsMotors)
{
    struct Effect
    {
        float mBig;
        float mSmall;
        float mDistance;
    };
    // The big motor takes the clamped sum times 255, cut to a whole number: 0.3 + 0.4 gives 0.7,
    // then 178.5, then 178. The negative case shows that the clamp comes after the sum: -0.5 + 0.2
    // is -0.3 and gives 0, where clamping each level first would leave 0.2, or 51.
    const struct
    {
        const char* mName;
        std::vector<Effect> mEffects;
        int mSmall;
        int mBig;
    } cases[] = {
        {"big 0.3 and 0.4", {{0.3f, 0.0f, 1.0f}, {0.4f, 0.0f, 0.0f}}, 0, 178},
        {"small 0.3 and 0.3", {{0.0f, 0.3f, 1.0f}, {0.0f, 0.3f, 1.0f}}, 1, 0},
        {"small 0.5 alone", {{0.0f, 0.5f, 1.0f}}, 0, 0},
        {"at exactly the radius", {{0.9f, 0.9f, 2.0f}}, 0, 0},
        {"big sum 1.8", {{1.0f, 0.0f, 0.0f}, {0.8f, 0.0f, 1.9f}}, 0, 255},
        {"negative sum", {{-0.5f, -1.0f, 0.0f}, {0.2f, 0.0f, 0.0f}}, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mName);
        // A new manager for each case, since effects of an earlier case would still be playing and
        // add to the sum. The pad is shared by the cases and keeps its motor values.
        RumbleManager rumble;
        rumble.SetPortVibration(0, true);
        for (const Effect& effect : c.mEffects)
        {
            const int handle = rumble.AddRumble(3, nullptr, effect.mBig, effect.mSmall, 5.0f, 2.0f);
            // With no node to follow, the offset is the effect's place in the world; the listener
            // stands at the origin, so mDistance is the exact distance compared with the radius of
            // 2.
            rumble.GetEffect(handle)->mOffset = Vector3(effect.mDistance, 0.0f, 0.0f);
            rumble.StartRumble(handle);
        }
        // A stopped effect adds nothing.
        (void)rumble.AddRumble(3, nullptr, 1.0f, 1.0f, 5.0f, 100.0f);
        // Away from the first case's motors, so that each case is sent.
        SetActuator(mRig.Pad(0), 1, 0.5f);
        rumble.ApplyToPort(0, Vector3(0.0f, 0.0f, 0.0f));
        EXPECT_EQ(mRig.Motors(0), std::make_pair(c.mSmall, c.mBig));
    }
}

TEST_F(RumbleManagerTest, APortWithoutVibrationIsLeftAloneAndDisablingStopsItsMotorsAtOnce)
{
    const int handle = mRumble.AddRumble(3, nullptr, 0.6f, 0.8f, 5.0f, 10.0f);
    mRumble.StartRumble(handle);
    // Counting commands also catches a resend of unchanged values, which comparing the motors
    // would miss.
    const size_t sent = mRig.MotorCommands(1);
    mRumble.ApplyToPort(1, Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(mRig.MotorCommands(1), sent);

    mRumble.ApplyToPort(0, Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(mRig.Motors(0), std::make_pair(1, 153));
    mRumble.SetPortVibration(0, false);
    // No further ApplyToPort is needed for the stop, and the effect itself plays on.
    EXPECT_EQ(mRig.Motors(0), std::make_pair(0, 0));
    EXPECT_TRUE(mRumble.IsRumblePlaying(handle));
}

TEST_F(RumbleManagerTest, StartingAPlayingEffectGivesItAFullDurationFromNow)
{
    const int handle = mRumble.AddRumble(3, nullptr, 0.5f, 0.0f, 2.0f, 1.0f);
    mRumble.StartRumble(handle);
    mRumble.Update(1.5f);
    // The clock is not reset for an effect that is still playing; only its end moves, to 1.5 + 2.0
    // = 3.5.
    mRumble.StartRumble(handle);
    EXPECT_FLOAT_EQ(mRumble.GetEffect(handle)->mTime, 1.5f);
    EXPECT_FLOAT_EQ(mRumble.GetEffect(handle)->mEndTime, 3.5f);
    mRumble.Update(2.0f); // time 3.5: not beyond the end yet
    EXPECT_TRUE(mRumble.IsRumblePlaying(handle));
    mRumble.Update(0.25f);
    EXPECT_FALSE(mRumble.IsRumblePlaying(handle));
    // Started again from its stop, it begins from 0.
    mRumble.StartRumble(handle);
    EXPECT_FLOAT_EQ(mRumble.GetEffect(handle)->mTime, 0.0f);

    Counted<RumbleResource> looping(new RumbleResource());
    looping->mLoopingMode = true;
    looping->mDuration = 0.5f;
    const int loop = mRumble.PlayRumble(3, nullptr, looping.Get());
    mRumble.StartRumble(loop);
    // Ten steps of 0.25 reach 2.5, five times the duration; the time runs on without wrapping at
    // each loop.
    for (int i = 0; i < 10; ++i)
    {
        mRumble.Update(0.25f);
    }
    EXPECT_TRUE(mRumble.IsRumblePlaying(loop));
    EXPECT_FLOAT_EQ(mRumble.GetEffect(loop)->mTime, 2.5f);
}

TEST_F(RumbleManagerTest, AReleasedEffectStaysWhereItsNodeLastWas)
{
    Counted<WorldNode> node(new WorldNode());
    Matrix4x4 place = Matrix4x4::Identity;
    place.SetRow3(3, Vector3(10.0f, 0.0f, 0.0f));
    node->SetLocalTransform(place);
    int handle = mRumble.AddRumble(3, node.Get(), 1.0f, 0.0f, 5.0f, 1.0f);
    mRumble.GetEffect(handle)->mOffset = Vector3(0.0f, 2.0f, 0.0f);
    mRumble.StartRumble(handle);
    // Releasing resets the handle, so the slot number is saved first to look the effect up
    // afterwards.
    const int kept = handle;
    mRumble.ReleaseRumble(&handle);
    // An effect still tied to the node would now be at x = -50, far beyond its radius of 1.
    place.SetRow3(3, Vector3(-50.0f, 0.0f, 0.0f));
    node->SetLocalTransform(place);

    const RumbleEffect* effect = mRumble.GetEffect(kept);
    EXPECT_EQ(effect->mFollow, nullptr);
    EXPECT_FLOAT_EQ(effect->mOffset.x, 10.0f);
    EXPECT_FLOAT_EQ(effect->mOffset.y, 2.0f);
    // The kept place is node plus offset, (10, 2, 0). The listener is 0.5 away and feels it in
    // full; had the offset been lost, the distance would be 2.5 and the motor would stay off.
    mRumble.ApplyToPort(0, Vector3(10.0f, 2.5f, 0.0f));
    EXPECT_EQ(mRig.Motors(0).second, 255);
}

TEST_F(RumbleManagerTest, ClearingDeletesEveryEffectAndStopsBothPorts)
{
    mRumble.StartRumble(mRumble.AddRumble(3, nullptr, 1.0f, 1.0f, 5.0f, 1.0f));
    mRumble.ApplyToPort(0, Vector3(0.0f, 0.0f, 0.0f));
    // The motors have to be running first, or the zeros after Clear would prove nothing.
    EXPECT_EQ(mRig.Motors(0), std::make_pair(1, 255));
    mRumble.Clear();
    EXPECT_EQ(mRumble.GetEffectCount(), 0);
    EXPECT_EQ(mRig.Motors(0), std::make_pair(0, 0));
    EXPECT_EQ(mRumble.AddRumble(3, nullptr, 1.0f, 1.0f, 5.0f, 1.0f), 0);
}
} // namespace

namespace
{
class RumbleWorldTest : public LumpWorld
{
protected:
    RumbleWorldTest() : mApplication(CreateApplication()) {}

    Counted<GameSystem> mApplication;
};

// Each world the application builds has a new list with both ports off, installed for the folders beneath; tearing the
// world down clears it and takes it away.
TEST_F(RumbleWorldTest, EachWorldHasItsOwnRumbleListInstalled)
{
    mApplication->Start();
    RumbleManager* first = mApplication->GetRumbleManager();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(RumbleManagerService::Get(), first);
    EXPECT_FALSE(first->IsPortVibrationEnabled(0));
    EXPECT_EQ(first->AddRumble(3, nullptr, 1.0f, 0.0f, 1.0f, 1.0f), 0);

    mApplication->Start();
    // The first pointer is not used after the second Start. A new list may even get the same
    // address, so the empty effect count is the evidence, not a comparison of pointers.
    RumbleManager* second = mApplication->GetRumbleManager();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(RumbleManagerService::Get(), second);
    EXPECT_EQ(second->GetEffectCount(), 0);

    mApplication->Reset();
    EXPECT_EQ(mApplication->GetRumbleManager(), nullptr);
    EXPECT_EQ(RumbleManagerService::Get(), nullptr);
}
} // namespace

namespace
{
// A player's pad rumbles from the port of the pad controller that drives its first-person view.
TEST_F(RumbleWorldTest, AnEntrysPadPortIsItsViewsPadController)
{
    AddToDatabaseCallback addToWorld(mDatabase);
    Counted<FirstPerson> view(
        RttiCast<FirstPerson>(ClassRegistry::CreateObject(&FirstPerson::StaticClassDescriptor, addToWorld)));
    ASSERT_NE(view, nullptr);
    // The view has no controllers until Init, so there is no port to find yet.
    EXPECT_EQ(GameSystem::FindPadPort({nullptr, view.Get()}), -1);
    view->GetControllers().Init(view.Get());
    auto* pad = RttiCast<JoystickControllerPlayerImp>(view->GetControllers().GetTop());
    ASSERT_NE(pad, nullptr);
    (void)pad->Configure(ActorControllerImp::kKindPad, 1, String());
    EXPECT_EQ(GameSystem::FindPadPort({nullptr, view.Get()}), 1);

    // Without a first-person view there is no port.
    Counted<WorldNode> other(new WorldNode());
    EXPECT_EQ(GameSystem::FindPadPort({nullptr, other.Get()}), -1);
    EXPECT_EQ(GameSystem::FindPadPort({}), -1);
    view->GetControllers().PopAll();
}
} // namespace
