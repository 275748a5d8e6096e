/*
 * Drives third-person humanoids with written control input and direct questions, then checks
 * movement, animation signals, pickups, strikes and takedowns. A test writes the control state,
 * runs Update, PostUpdate or LateUpdate, and reads back bits, variables or queued hits. The
 * fixtures build on one another: the first installs fixed speed curves, the next adds the entity
 * manager and a queue that keeps hits, and the last adds a collision world and the player's view.
 * The speed mapping, hit queue and collision world are global, so each fixture puts back what it
 * replaced.
 */
#include "entity/humanoid/ThirdPersonHumanoidActor.h"

#include "collision/resources/CollisionResourceBox.h"
#include "collision/world/CollisionInstance.h"
#include "collision/world/CollisionWorld.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "entity/animated/AnimationNames.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/control/ControlState.h"
#include "entity/core/EntityFlags.h"
#include "entity/core/EntityManager.h"
#include "entity/core/HitInfo.h"
#include "entity/humanoid/CloseCombatAction.h"
#include "entity/humanoid/HumanoidActorResource.h"
#include "entity/humanoid/MeleeStrikeAction.h"
#include "entity/humanoid/SpeedMapping.h"
#include "entity/services/HitQueueService.h"
#include "entity/services/WeaponFunctionService.h"
#include "entity/services/WeaponInstanceService.h"
#include "entity/view/FirstPerson.h"
#include "tests/entity/HumanoidTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{

constexpr float kPi = 3.14159265f;
constexpr float kFrame = 1.0f / 30.0f;

// The third-person body with its tuning open to the tests.
class TestThirdPerson : public ThirdPersonHumanoidActor
{
    // Gives the subclass a descriptor of its own, so code that compares exact classes tells it
    // from its parent. The melee tests depend on that difference.
    DROVMARK_DECLARE_CLASS(TestThirdPerson)

public:
    // Scales the speeds taken from a mapping, not the defaults: with 2, a standing maximum of 4 is
    // reported as 8, while a prone body still reports 3.
    void SetMoveSpeedMult(float mult) { mMoveSpeedMult = mult; }
};

DROVMARK_DEFINE_CLASS(TestThirdPerson, ThirdPersonHumanoidActor) {}

// Answers one mapping for every weapon, or none.
class FixedSpeedMapping : public SpeedMappingService
{
public:
    // The answer is decided at each call, so a test can clear mHas after the body exists and the
    // next lookup finds no mapping.
    const SpeedMapping* FindSpeedMapping(CoreObject*) override { return mHas ? &mMapping : nullptr; }

    SpeedMapping mMapping;
    bool mHas = true;
};

// A point is a percentage followed by the input it belongs to: {60, 1} means a factor of 0.6 at
// input 1. The order given is kept, and validation refuses inputs that go down.
Array<SpeedPoint> Curve(std::initializer_list<SpeedPoint> points)
{
    Array<SpeedPoint> curve;
    for (const SpeedPoint& point : points)
    {
        curve.Add(point);
    }
    return curve;
}

// A flat curve: the same factor whatever the input, so a test sees which curve was used.
Array<SpeedPoint> Flat(float percent)
{
    // Between equal ends interpolation changes nothing, and beyond them the end value holds, so
    // Flat(30) gives 0.3 for any input.
    return Curve({{percent, 0.0f}, {percent, 10.0f}});
}

// Bodies made here share one resource and one speed mapping, held by the fixture. A test may
// change mMappings freely, because the fixture is built anew for each test.
class ThirdPersonTest : public HumanoidWorld
{
protected:
    ThirdPersonTest()
    {
        ClassRegistry::RegisterClass(&ThirdPersonHumanoidActor::StaticClassDescriptor);
        ClassRegistry::RegisterClass(&TestThirdPerson::StaticClassDescriptor);
        mThirdMachine =
            MakeMachine("Thirdly", {"Move Heading", "Speed", "Aim Heading Normalizing", "Aim Heading Moving",
                                    "Special Attack Variant", "Gesture Variant", "Scan"});
        mThirdResource.Reset(new EntityResource());
        (void)mThirdResource->SetName(String("Third"));
        mThirdResource->GetModelSets().Add(MakeSet("Walk", mMesh.Get(), mThirdMachine.Get()));
        SpeedMapping& mapping = mMappings.mMapping;
        // The flat curves have percentages of their own, so a mapped speed of 0.3 can have come
        // from the standing aimed curve alone. The standing alert curve is a ramp, which shows the
        // input instead.
        mapping.mCurves[SpeedMapping::kStandingIdle] = Flat(10.0f);
        mapping.mCurves[SpeedMapping::kStandingAlert] = Curve({{0.0f, 0.0f}, {100.0f, 1.0f}});
        mapping.mCurves[SpeedMapping::kStandingAimed] = Flat(30.0f);
        mapping.mCurves[SpeedMapping::kCrouchedAlert] = Flat(40.0f);
        mapping.mCurves[SpeedMapping::kCrouchedAimed] = Flat(50.0f);
        mapping.mCurves[SpeedMapping::kBackward] = Flat(60.0f);
        mapping.mCurves[SpeedMapping::kSidestep] = Flat(70.0f);
        // The limits all differ, so a reported speed can be traced to the field it was read from
        // once the multiplier is divided out.
        mapping.mMaxSpeedSprinting = 7.0f;
        mapping.mMinSpeedStanding = 2.0f;
        mapping.mMaxSpeedStanding = 4.0f;
        mapping.mMinSpeedCrouched = 0.5f;
        mapping.mMaxSpeedCrouched = 1.5f;
        mapping.mMinSpeedIdle = 0.25f;
        mapping.mMaxSpeedIdle = 1.25f;
        // Install hands back the service that was there before, which the destructor reinstalls.
        // mMappings is a member and outlives that destructor body, so the global does not point at
        // it once it is gone.
        mPrevious = SpeedMappingService::Install(&mMappings);
        // In a fire mode's spec the first number is the ammunition type and the second the clip
        // size: the shotgun is type 2 with 6 to a clip. The ammunition tests count on these
        // numbers.
        MakeWeaponResource("Rifle", {actor_test::FireModeSpec{1, 30, 90, false}});
        MakeWeaponResource("Pistol", {actor_test::FireModeSpec{1, 12, 36, false}});
        MakeWeaponResource("Shotgun", {actor_test::FireModeSpec{2, 6, 24, false}});
        MakeWeaponResource("HandGrenade", {actor_test::FireModeSpec{HumanoidActor::kHandGrenadeType, 1, 4, false}});
    }
    ~ThirdPersonTest() override { SpeedMappingService::Install(mPrevious); }

    // A controlled body of the third resource holding a rifle.
    TestThirdPerson* MakeBody(const char* name, bool armed = true)
    {
        // The downcast holds because MakeOf creates an object of the very class whose descriptor
        // it is given.
        return static_cast<TestThirdPerson*>(MakeOf(&TestThirdPerson::StaticClassDescriptor, name, armed));
    }
    // The resource and name are set before the init message, and the controller and weapon come
    // after the body has joined the database. An armed body holds the rifle, selected, in slot 0;
    // pass false when a test needs another weapon there.
    ThirdPersonHumanoidActor* MakeOf(ClassDescriptor* descriptor, const char* name, bool armed)
    {
        SendCreateCallback create(mDatabase);
        auto* body = RttiCast<ThirdPersonHumanoidActor>(ClassRegistry::CreateObject(descriptor, create));
        EXPECT_NE(body, nullptr);
        body->SetResource(mThirdResource.Get());
        (void)body->SetName(String(name));
        MsgInit init(nullptr, mDatabase);
        body->SendMessage(init);
        mDatabase->AddObject(body);
        EXPECT_NE(PutController(*body, "ActorTestController"), nullptr);
        if (armed)
        {
            EXPECT_TRUE(body->AddWeapon(String("Rifle"), 30, 0));
            body->SelectWeapon(0);
        }
        return body;
    }
    // Frames of the given input: forward deflection, moving held, strafing held with the strafe code.
    static void Walk(TestThirdPerson& body, int frames, float forward, bool strafe = false, float strafeCode = 0.0f)
    {
        for (int i = 0; i < frames; ++i)
        {
            // The input is written again for each frame because Update puts the mapped speed back
            // into mForward. Left alone, the second frame would take the first frame's result for
            // the stick's deflection.
            ControlState& control = Control(body);
            control.mForward = forward;
            // Exactly one of the two buttons is held, so the body is asked either to walk or to
            // strafe. Clearing the turn and the target slot below keeps other requests from mixing
            // in.
            control.mMoving.mDown = strafe ? 0 : 1;
            control.mAuxPairA.mDown = strafe ? 1 : 0;
            control.mStrafe = strafeCode;
            control.mTurnToHeading = 0;
            control.mTargetSlot = -1;
            body.Update(kFrame);
        }
    }
    // No walk, strafe, turn or gesture asked for.
    static void Stand(ControlState& control)
    {
        control.mMoving.mDown = 0;
        control.mAuxPairA.mDown = 0;
        control.mForward = 0.0f;
        control.mTurnToHeading = 0;
        control.mTargetSlot = -1;
    }
    // Asking is not a plain read. A true answer can also acknowledge the request, so the same
    // question may be answered false the second time, as condition 33 is for a turn.
    bool Ask(ThirdPersonHumanoidActor& body, int id) { return body.TestCondition(nullptr, String(), id); }

    Counted<AnimationStateManager> mThirdMachine;
    Counted<EntityResource> mThirdResource;
    FixedSpeedMapping mMappings;
    SpeedMappingService* mPrevious = nullptr;
};

TEST(SpeedMappingTest, TheCurveHoldsItsEndsAndInterpolatesBetweenKeys)
{
    const Array<SpeedPoint> ramp = Curve({{0.0f, 0.0f}, {100.0f, 1.0f}});
    const Array<SpeedPoint> three = Curve({{20.0f, 0.5f}, {60.0f, 1.0f}, {100.0f, 3.0f}});
    struct Case
    {
        const Array<SpeedPoint>* mCurve;
        float mInput;
        float mFactor;
    };
    const Array<SpeedPoint> empty;
    // On the three-point curve input 2 lies halfway between 1 and 3, so the result is halfway
    // between 60 and 100 percent, 0.8. Inputs 0 and 9 lie outside the keys and hold the ends, 0.2
    // and 1. A curve without points gives 0.
    const Case cases[] = {
        {&ramp, 0.5f, 0.5f},  {&ramp, 1.5f, 1.0f},  {&ramp, -0.2f, 0.0f}, {&three, 0.0f, 0.2f},
        {&three, 1.0f, 0.6f}, {&three, 2.0f, 0.8f}, {&three, 9.0f, 1.0f}, {&empty, 0.7f, 0.0f},
    };
    for (const Case& c : cases)
    {
        EXPECT_NEAR(LookupSpeedMapping(*c.mCurve, c.mInput), c.mFactor, 1e-6f) << "input " << c.mInput;
    }
}

TEST(SpeedMappingTest, UnsortedOrNotFiniteCurvesAreRefusedAndLeftEmpty)
{
    // Two equal neighbouring inputs are allowed; only a falling input is out of order.
    Array<SpeedPoint> good = Curve({{0.0f, 0.0f}, {50.0f, 0.5f}, {50.0f, 0.5f}});
    EXPECT_TRUE(ValidateSpeedCurve(good, "Rifle", "Sidestep"));
    EXPECT_EQ(good.GetCount(), 3);
    // The inputs go from 1 down to 0.5. A refused curve is emptied in place, so the caller's array
    // changes even though the answer is false.
    Array<SpeedPoint> unsorted = Curve({{0.0f, 1.0f}, {100.0f, 0.5f}});
    EXPECT_FALSE(ValidateSpeedCurve(unsorted, "Rifle", "Sidestep"));
    EXPECT_EQ(unsorted.GetCount(), 0);
    // The inputs are in order here, so a check of the order alone would let this curve through;
    // the percentage is what is not finite.
    Array<SpeedPoint> notANumber = Curve({{std::numeric_limits<float>::quiet_NaN(), 0.0f}, {100.0f, 1.0f}});
    EXPECT_FALSE(ValidateSpeedCurve(notANumber, "Rifle", "Backward"));
    // The emptied curve yields 0, which keeps the bad number from reaching a speed.
    EXPECT_FLOAT_EQ(LookupSpeedMapping(notANumber, 0.5f), 0.0f);
}

TEST_F(ThirdPersonTest, AResourceMakesAThirdPersonBodyThatOffersCloseCombat)
{
    Counted<HumanoidActorResource> resource(new HumanoidActorResource());
    resource->GetModelSets().Add(MakeSet("Walk", mMesh.Get(), mThirdMachine.Get()));
    Counted<CoreObject> made(resource->CreateInstance(mDatabase, false));
    // CreateInstance is given no class, so the cast is the real check: it is null unless the
    // resource itself chose a third-person body.
    auto* body = RttiCast<ThirdPersonHumanoidActor>(made.Get());
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetUsableAs(), ThirdPersonHumanoidActor::kUsableAsHumanoid);
    EXPECT_EQ(body->GetAlertMode(), ThirdPersonHumanoidActor::kAlertTactical);
}

TEST_F(ThirdPersonTest, ASteadyWalkRisesAtTheRateLimitAndMapsThroughTheStanceAndPostureCurve)
{
    TestThirdPerson* body = MakeBody("Walker");
    body->SetMoveSpeedMult(2.0f);
    // 6 per second: 1.0 after a sixth of a second, five frames.
    Walk(*body, 4, 1.0f);
    // At 30 frames a second the limit allows 0.2 a frame, so four frames give 0.8 and the fifth
    // reaches the stick's 1.0.
    EXPECT_NEAR(body->GetSmoothedSpeed(), 0.8f, 1e-5f);
    Walk(*body, 1, 1.0f);
    EXPECT_NEAR(body->GetSmoothedSpeed(), 1.0f, 1e-5f);
    // The standing alert curve returns its input unchanged, so this 0.5 is the ratio that went
    // into the curve.
    EXPECT_NEAR(body->GetMappedSpeed(), 0.5f, 1e-5f);
    // Later readers of the control state see the mapped speed.
    EXPECT_NEAR(Control(*body).mForward, 0.5f, 1e-5f);
    EXPECT_TRUE(body->IsForwardMode());

    struct Case
    {
        int32_t mStance;
        int32_t mAlert;
        float mMapped;
    };
    // The walk above has already brought the speed to 1.0, so one more frame per case is enough.
    // The expected values are the percentages of the curves set up in the fixture: 0.3 for
    // standing aimed, 0.4 for crouched alert.
    const Case cases[] = {
        {HumanoidActor::kStanceStand, ThirdPersonHumanoidActor::kAlertIdle, 0.1f},
        {HumanoidActor::kStanceStand, ThirdPersonHumanoidActor::kAlertCombat, 0.3f},
        {HumanoidActor::kStanceCrouch, ThirdPersonHumanoidActor::kAlertTactical, 0.4f},
        {HumanoidActor::kStanceCrouch, ThirdPersonHumanoidActor::kAlertCombat, 0.5f},
        // Crouched and idle passes the ratio through; prone does not move the animation.
        {HumanoidActor::kStanceCrouch, ThirdPersonHumanoidActor::kAlertIdle, 0.5f},
        {HumanoidActor::kStanceProne, ThirdPersonHumanoidActor::kAlertTactical, 0.0f},
    };
    for (const Case& c : cases)
    {
        body->SetStance(c.mStance);
        body->SetAlertMode(c.mAlert);
        Walk(*body, 1, 1.0f);
        EXPECT_NEAR(body->GetMappedSpeed(), c.mMapped, 1e-5f) << "stance " << c.mStance << " mode " << c.mAlert;
    }
}

TEST_F(ThirdPersonTest, StrafingUsesTheSidestepCurveAndBackwardForTheBackwardCode)
{
    TestThirdPerson* body = MakeBody("Strafer");
    // Ten frames are well past the five the speed needs to rise, and the sidestep curve is flat,
    // so the result is its 70 percent.
    Walk(*body, 10, 1.0f, true, 1.0f);
    EXPECT_TRUE(body->IsStrafeMode());
    EXPECT_FALSE(body->IsForwardMode());
    EXPECT_NEAR(body->GetMappedSpeed(), 0.7f, 1e-5f);
    // The body is still strafing; the code alone switches from the sidestep curve's 70 percent to
    // the backward curve's 60. The code reads back as 2 and reaches the animation as a move
    // heading of 180 degrees.
    Walk(*body, 1, 1.0f, true, ThirdPersonHumanoidActor::kBackwardCode);
    EXPECT_NEAR(body->GetMappedSpeed(), 0.6f, 1e-5f);
    EXPECT_FLOAT_EQ(body->GetMoveDirectionCode(), 2.0f);
    EXPECT_NEAR(Variable(*body, HumanoidActor::kMoveHeadingVariable), 180.0f, 1e-4f);
}

TEST_F(ThirdPersonTest, WithoutAMappingTheSpeedIsZeroAndTheQueriesAnswerTheirDefaults)
{
    TestThirdPerson* body = MakeBody("Unmapped");
    // The mapping is taken away after the body was made, so this also shows that it is looked up
    // while the body runs and not just at creation.
    mMappings.mHas = false;
    body->SetMoveSpeedMult(3.0f);
    Walk(*body, 10, 1.0f);
    EXPECT_FLOAT_EQ(body->GetMappedSpeed(), 0.0f);
    float low = 0.0f;
    float high = 0.0f;
    float sprint = 0.0f;
    body->GetForwardSpeeds(low, high, sprint);
    // These are the defaults 1, 3 and 6. The multiplier of 3 is not applied to them; if it were,
    // they would be 3, 9 and 18.
    EXPECT_EQ(low, 1.0f);
    EXPECT_EQ(high, 3.0f);
    EXPECT_EQ(sprint, 6.0f);
    body->GetBackwardSpeeds(low, high);
    EXPECT_EQ(high, 3.0f);
    EXPECT_EQ(body->GetIdleMaxSpeed(), 1.0f);
}

TEST_F(ThirdPersonTest, ForwardSpeedsFollowStanceAndPostureAndProneKeepsTheDefaults)
{
    TestThirdPerson* body = MakeBody("Planner");
    body->SetMoveSpeedMult(2.0f);
    struct Case
    {
        int32_t mStance;
        int32_t mAlert;
        float mMin, mMax, mSprint;
    };
    // The multiplier is 2, so standing gives 2 * 2 = 4, 4 * 2 = 8 and 7 * 2 = 14. Crouched gives
    // 0.5 * 2 = 1 and 1.5 * 2 = 3, which merely look like the defaults; the sprint of 14 against 6
    // tells that row from prone. In mode 0 the sprint is the idle maximum, 1.25 * 2.
    const Case cases[] = {
        {HumanoidActor::kStanceProne, 1, 1.0f, 3.0f, 6.0f},
        {HumanoidActor::kStanceCrouch, 1, 1.0f, 3.0f, 14.0f},
        {HumanoidActor::kStanceStand, 0, 0.5f, 2.5f, 2.5f},
        {HumanoidActor::kStanceStand, 2, 4.0f, 8.0f, 14.0f},
    };
    for (const Case& c : cases)
    {
        body->SetStance(c.mStance);
        body->SetAlertMode(c.mAlert);
        float low = 0.0f;
        float high = 0.0f;
        float sprint = 0.0f;
        body->GetForwardSpeeds(low, high, sprint);
        EXPECT_FLOAT_EQ(low, c.mMin) << "stance " << c.mStance;
        EXPECT_FLOAT_EQ(high, c.mMax) << "stance " << c.mStance;
        EXPECT_FLOAT_EQ(sprint, c.mSprint) << "stance " << c.mStance;
    }
}

TEST_F(ThirdPersonTest, ATurnOnTheSpotWritesTheClampedNormalizingAngle)
{
    struct Case
    {
        float mTarget;
        float mVariable;
    };
    // The variable has the opposite sign to the turn and is held within 178 degrees either way, so
    // half a turn becomes -178 or 178 by its sign. The last target is first wrapped: 2 pi - 0.5 is
    // the same heading as -0.5, which gives 0.5 rad, about 28.65 degrees.
    const Case cases[] = {
        {170.0f * kPi / 180.0f, -170.0f},
        {kPi, -178.0f},
        {-kPi, 178.0f},
        {2.0f * kPi - 0.5f, 0.5f * 57.295776f},
    };
    for (const Case& c : cases)
    {
        // A fresh body per case means that no turn is under way, and no cool-down is running, when
        // the target is written.
        TestThirdPerson* body = MakeBody("Turner");
        ControlState& control = Control(*body);
        Stand(control);
        control.mTurnToHeading = 1;
        control.mTargetHeading = c.mTarget;
        body->Update(kFrame);
        EXPECT_TRUE(body->IsTurning());
        EXPECT_NEAR(Variable(*body, ThirdPersonHumanoidActor::kAimHeadingNormalizingVariable), c.mVariable, 1e-3f)
            << "target " << c.mTarget;
    }
}

TEST_F(ThirdPersonTest, TheAnimationTakesAndEndsATurnAndAnUnendedOneIsDroppedAfterThreeSeconds)
{
    TestThirdPerson* body = MakeBody("Pivot");
    ControlState& control = Control(*body);
    Stand(control);
    control.mTurnToHeading = 1;
    control.mTargetHeading = 1.0f;
    body->Update(kFrame);
    // The first true answer hands the turn to the animation. Of the two bits masked below just the
    // turning one is then set, and asking again gives false, so one request does not start two
    // turns.
    EXPECT_TRUE(Ask(*body, 33));
    EXPECT_EQ(body->GetMovementBits() & 0x6u, ThirdPersonHumanoidActor::kMoveTurning);
    EXPECT_FALSE(Ask(*body, 33));
    (void)body->OnAnimationEvent(nullptr, String("Done"));
    EXPECT_FALSE(body->IsTurning());
    // Ending a turn starts the cool-down. The heading request stays in the control state
    // throughout, which is why the next turn begins by itself once the half second is over.
    EXPECT_FLOAT_EQ(body->GetTurnCooldown(), 0.5f);
    // The cool-down holds the next turn back.
    body->Update(kFrame);
    EXPECT_FALSE(body->IsTurning());
    Run(*body, 0.5f);
    EXPECT_TRUE(body->IsTurning());

    // Acknowledged but never ended: abandoned once it has run over 3 s, and the next may start at once.
    EXPECT_TRUE(Ask(*body, 33));
    // 2.9 s is still within the limit, and the 0.2 s that follow bring it to 3.1 s.
    Run(*body, 2.9f);
    EXPECT_TRUE(body->IsTurning());
    Run(*body, 0.2f);
    // Only the acknowledged-turn bit is checked here. IsTurning could be true again, since the
    // held request may already have started another turn.
    EXPECT_EQ(body->GetMovementBits() & ThirdPersonHumanoidActor::kMoveTurning, 0u);
}

TEST_F(ThirdPersonTest, PostureChangesOnlyWhenTheAnimationAsks)
{
    // Current mode, requested mode, condition -> answer and the current mode after it.
    struct Case
    {
        int32_t mCurrent;
        int32_t mRequested;
        int mCondition;
        bool mAnswer;
        int32_t mAfter;
    };
    // Condition 4 answers whether another mode is requested and leaves the current one alone,
    // except from 0 to 1, which it takes over at once. Conditions 3 and 5 ask for modes 0 and 2: a
    // matching request becomes current and gives true, and anything else gives false and falls
    // back to 1, even when 2 was both current and requested.
    const Case cases[] = {
        {0, 2, 4, true, 0},  {2, 0, 4, true, 2},  {1, 0, 4, true, 1},  {0, 1, 4, true, 1},
        {2, 2, 4, false, 2}, {0, 0, 4, false, 0}, {2, 0, 3, true, 0},  {2, 2, 3, false, 1},
        {0, 2, 5, true, 2},  {2, 0, 5, false, 1}, {1, 1, 5, false, 1}, {1, 0, 3, true, 0},
    };
    TestThirdPerson* body = MakeBody("Posture");
    for (const Case& c : cases)
    {
        body->SetAlertMode(c.mCurrent);
        body->SetRequestedAlertMode(c.mRequested);
        EXPECT_EQ(Ask(*body, c.mCondition), c.mAnswer)
            << "current " << c.mCurrent << " requested " << c.mRequested << " condition " << c.mCondition;
        EXPECT_EQ(body->GetAlertMode(), c.mAfter)
            << "current " << c.mCurrent << " requested " << c.mRequested << " condition " << c.mCondition;
    }
    // The posture the control state asks for is only requested.
    Control(*body).mPosture = 2;
    body->SetAlertMode(1);
    // One frame copies the wanted posture into the request. The current mode stays at 1 because no
    // condition has been asked since.
    Walk(*body, 1, 0.0f);
    EXPECT_EQ(body->GetRequestedAlertMode(), 2);
    EXPECT_EQ(body->GetAlertMode(), 1);
}

TEST_F(ThirdPersonTest, StandingToProneAnswersProneEveryFrameWithoutAcknowledging)
{
    TestThirdPerson* body = MakeBody("Diver");
    ASSERT_EQ(body->RequestStance(HumanoidActor::kStanceProne), HumanoidActor::kStanceProne);
    for (int frame = 0; frame < 3; ++frame)
    {
        // A true answer for prone leaves the stance signal unacknowledged, so the question must
        // come out true again in the next frame. Condition 1, the one a crouch answers, stays
        // false meanwhile.
        EXPECT_TRUE(Ask(*body, 0)) << "frame " << frame;
        EXPECT_EQ(body->GetAnimationSignalsDone() & HumanoidActor::kSignalStanceChange, 0u);
        EXPECT_FALSE(Ask(*body, 1));
        body->Update(kFrame);
    }
    TestThirdPerson* croucher = MakeBody("Croucher");
    ASSERT_EQ(croucher->RequestStance(HumanoidActor::kStanceCrouch), HumanoidActor::kStanceCrouch);
    // A crouch differs: one true answer marks the stance change as done.
    EXPECT_TRUE(Ask(*croucher, 1));
    EXPECT_EQ(croucher->GetAnimationSignalsDone() & HumanoidActor::kSignalStanceChange,
              HumanoidActor::kSignalStanceChange);
}

TEST_F(ThirdPersonTest, DoneEndsTheModesAndTheReloadAndResetHeadingZeroesTheAim)
{
    TestThirdPerson* body = MakeBody("Eventful");
    Walk(*body, 3, 1.0f);
    Walk(*body, 1, 0.0f, false);
    // Input gone: the active bit drops, the mode waits for the animation.
    Control(*body).mMoving.mDown = 0;
    body->Update(kFrame);
    // The mask covers two bits, and the mode bit is the one left. Dropping it together with the
    // input would end the mode before the animation had finished.
    EXPECT_EQ(body->GetMovementBits() & 0x18u, ThirdPersonHumanoidActor::kMoveForwardMode);
    body->SetMovementBits(body->GetMovementBits() | ThirdPersonHumanoidActor::kMoveReloading);
    // "Done" clears the mode and reload bits yet returns 0, whereas the two events below return 1.
    // The return value therefore does not say whether an event had an effect.
    EXPECT_EQ(body->OnAnimationEvent(nullptr, String("Done")), 0);
    EXPECT_EQ(body->GetMovementBits() & 0x59u, 0u);
    body->SetAim(0.7f, 0.2f);
    EXPECT_EQ(body->OnAnimationEvent(nullptr, String("Reset Heading")), 1);
    // Just the heading is zeroed; the pitch of 0.2 set together with it has to survive.
    EXPECT_FLOAT_EQ(body->GetAimHeading(), 0.0f);
    EXPECT_FLOAT_EQ(body->GetAimPitch(), 0.2f);
    EXPECT_EQ(body->OnAnimationEvent(nullptr, String("Message: wave")), 1);
}

TEST_F(ThirdPersonTest, HumanoidRequestsAreAcknowledgedAndStatesAnswered)
{
    TestThirdPerson* body = MakeBody("Signals");
    struct Case
    {
        uint32_t mSignals;
        uint32_t mState;
        int mCondition;
        bool mAnswer;
        uint32_t mDone;
    };
    // A request in the first column is acknowledged by the same bit in the last. A state in the
    // second column is answered but leaves nothing to acknowledge, so its last column is 0.
    // Condition 16 accepts either kind. An absent request and the unknown number -1 both give
    // false.
    const Case cases[] = {
        {0x80000, 0, 16, true, 0x80000},
        {0, 0x40000, 16, true, 0},
        {0x100, 0, 47, true, 0x100},
        {0x40, 0, 18, true, 0x40},
        {0x20000, 0, 11, true, 0x20000},
        {0x40000, 0, 12, true, 0x40000},
        {0x200, 0, 39, true, 0x200},
        {0x400, 0, 40, true, 0x400},
        {0, 0x2000, 43, true, 0},
        {0, 0x20, 41, true, 0},
        {0, 0x8, 20, true, 0},
        {0, 0x4000, 6, true, 0},
        {0, 0x8000, 7, true, 0},
        {0, 0, 47, false, 0},
        {0, 0, -1, false, 0},
    };
    for (const Case& c : cases)
    {
        // All three words are set for each case. The done bits start from 0, so a bit found
        // afterwards was put there by this one question.
        body->SetAnimationSignals(c.mSignals);
        body->SetAnimationSignalsDone(0);
        body->SetAnimationState(c.mState);
        EXPECT_EQ(Ask(*body, c.mCondition), c.mAnswer) << "condition " << c.mCondition;
        EXPECT_EQ(body->GetAnimationSignalsDone(), c.mDone) << "condition " << c.mCondition;
    }
}

TEST_F(ThirdPersonTest, UseBitsFollowTheKindTheCharacterAndTheGrenade)
{
    struct Case
    {
        const char* mName;
        uint32_t mFlags;
        bool mWeaponPickups;
        uint32_t mCanUse;
    };
    // The first three rows have the same flags, so their differences come from the name alone:
    // against "Player", "Kovra" gains 0x108 and "velnir_player" loses 0xC0. For the AI rows,
    // allowing weapon pickups adds 0x4.
    const Case cases[] = {
        {"Player", kEntityPlayer, false, 0xE7u},
        {"Kovra", kEntityPlayer, false, 0x1EFu},
        {"velnir_player", kEntityPlayer, false, 0x27u},
        {"Soldier", kEntityAI, false, 0xC21u},
        {"Picker", kEntityAI, true, 0xC25u},
    };
    for (const Case& c : cases)
    {
        TestThirdPerson* body = MakeBody(c.mName);
        // The kind bits are cleared before the new kind is put in; adding it alone would leave a
        // body of two kinds.
        body->SetFlags((body->GetFlags() & ~kEntityKindMask) | c.mFlags);
        body->SetUseWeaponPickups(c.mWeaponPickups);
        EXPECT_EQ(body->GetCanUse(), c.mCanUse) << c.mName;
    }
    TestThirdPerson* grenadier = MakeBody("Grenadier");
    grenadier->SetFlags((grenadier->GetFlags() & ~kEntityKindMask) | kEntityPlayer);
    ASSERT_TRUE(grenadier->AddWeapon(String("HandGrenade"), 1, 0));
    grenadier->SelectWeapon(0);
    grenadier->UpdateUseBits(String("Walk"));
    EXPECT_EQ(grenadier->GetCanUse(), 1u);
}

TEST_F(ThirdPersonTest, WeaponSlotsCountTheGrenadeApart)
{
    TestThirdPerson* body = MakeBody("Carrier");
    ASSERT_TRUE(body->AddWeapon(String("Pistol"), 12, 0));
    // The rifle from MakeBody counts too, so this is two weapons with room for a third, and the
    // shotgun fills the last place.
    EXPECT_TRUE(body->HasFreeWeaponSlot());
    ASSERT_TRUE(body->AddWeapon(String("Shotgun"), 6, 0));
    EXPECT_FALSE(body->HasFreeWeaponSlot());
    TestThirdPerson* grenadier = MakeBody("Grenadier");
    ASSERT_TRUE(grenadier->AddWeapon(String("Pistol"), 12, 0));
    ASSERT_TRUE(grenadier->AddWeapon(String("HandGrenade"), 1, 0));
    // Three weapons are carried here as well, but the grenade takes no ordinary place, so one is
    // still free until the shotgun comes.
    EXPECT_TRUE(grenadier->HasFreeWeaponSlot());
    ASSERT_TRUE(grenadier->AddWeapon(String("Shotgun"), 6, 0));
    EXPECT_FALSE(grenadier->HasFreeWeaponSlot());
    // Names are matched without regard to case: "shotgun" finds the weapon added as "Shotgun".
    EXPECT_TRUE(grenadier->HasWeapon(String("shotgun")));
    EXPECT_FALSE(grenadier->HasWeapon(String("Launcher")));
}

TEST_F(ThirdPersonTest, AmmoIsWantedByAnyFirstFireModeButASecondOnlyByItsType)
{
    TestThirdPerson* body = MakeBody("Gatherer");
    // The body could use the ammunition but has not been allowed to pick any up, so the answer is
    // false until the switch below.
    EXPECT_FALSE(body->WantsAmmo(0));
    body->SetUseAmmoPickups(true);
    // The rifle is of type 1, and 0 is wanted as well as 1; type 2 fits nothing the body carries.
    EXPECT_TRUE(body->WantsAmmo(0));
    EXPECT_TRUE(body->WantsAmmo(1));
    EXPECT_FALSE(body->WantsAmmo(2));
    EXPECT_FALSE(body->WantsHealth());
    body->SetUseHealthPickups(true);
    // One point below the maximum leaves something to heal, so the pickup is wanted once it is
    // allowed.
    body->SetHealth(body->GetMaxHealth() - 1.0f);
    EXPECT_TRUE(body->WantsHealth());
}

TEST_F(ThirdPersonTest, AmmoGoesToTheFirstMatchingFireModeInClips)
{
    TestThirdPerson* body = MakeBody("Stocker");
    ASSERT_TRUE(body->AddWeapon(String("Shotgun"), 6, 0));
    WeaponFunctionService* rifle = body->GetWeapon(0)->GetFireMode(0);
    WeaponFunctionService* shotgun = body->GetWeapon(1)->GetFireMode(0);
    const int rifleSpare = rifle->GetSpareAmmo();
    const int shotgunSpare = shotgun->GetSpareAmmo();
    // The second argument counts clips, not rounds: two clips of 6 add 12. The rifle comes first
    // in the slots but is passed over because its type does not match.
    body->TakeAmmo(2, 2, nullptr);
    EXPECT_EQ(shotgun->GetSpareAmmo(), shotgunSpare + 12);
    EXPECT_EQ(rifle->GetSpareAmmo(), rifleSpare);
    // Type 0 is taken by the first weapon whatever its own type, so the rifle gains one clip of
    // 30.
    body->TakeAmmo(0, 1, nullptr);
    EXPECT_EQ(rifle->GetSpareAmmo(), rifleSpare + 30);
    // Nothing carried has type 9, so the ammunition is dropped and the sum of both spares stays as
    // it was.
    body->TakeAmmo(9, 1, nullptr);
    EXPECT_EQ(rifle->GetSpareAmmo() + shotgun->GetSpareAmmo(), rifleSpare + 30 + shotgunSpare + 12);
}

TEST_F(ThirdPersonTest, LinkedObjectsFollowInTheLateUpdateAndANullOneIsKept)
{
    TestThirdPerson* body = MakeBody("Carrier");
    Counted<WorldNode> crate(new WorldNode());
    // The list neither merges duplicates nor refuses null, so these three calls give a count of 3.
    // The late update has to pass over the empty entry and may place the crate twice.
    body->AddLinkedObject(crate.Get());
    body->AddLinkedObject(crate.Get());
    body->AddLinkedObject(nullptr);
    EXPECT_EQ(body->GetLinkedObjectCount(), 3);
    body->SetPlacement(Vector3(4.0f, -2.0f, 1.0f), Quaternion::Identity);
    // The placement alone does not carry the crate along; it is the late update that copies the
    // body's position to the linked objects.
    body->LateUpdate(kFrame);
    const Vector3 at = crate->GetLocalTransform().GetTranslation();
    EXPECT_FLOAT_EQ(at.x, 4.0f);
    EXPECT_FLOAT_EQ(at.y, -2.0f);
    EXPECT_FLOAT_EQ(at.z, 1.0f);
}

TEST_F(ThirdPersonTest, TheEyeLooksAlongTheBodyTurnedByTheAim)
{
    TestThirdPerson* body = MakeBody("Watcher");
    body->SetAim(kPi / 2.0f, 0.0f);
    // The eye is computed on request and stored, so each change of aim needs this call before
    // GetEyeInfo shows it.
    body->ComputeEyeInfo();
    const ActorEyeInfo& eye = body->GetEyeInfo();
    // With no aim the body looks along +y. A positive heading turns it anticlockwise about z, so a
    // quarter turn points to -x.
    EXPECT_NEAR(eye.mDirection.x, -1.0f, 1e-5f);
    EXPECT_NEAR(eye.mDirection.y, 0.0f, 1e-5f);
    body->SetAim(0.0f, kPi / 4.0f);
    body->ComputeEyeInfo();
    const ActorEyeInfo& raised = body->GetEyeInfo();
    // Raised by 45 degrees, the unit direction splits evenly between forward and up, about 0.707
    // each.
    EXPECT_NEAR(raised.mDirection.y, std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(raised.mDirection.z, std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(raised.mPosition.z, 0.94f * body->GetHeight(), 1e-4f);
}

TEST_F(ThirdPersonTest, PickupsAreRecordedByCountOnlyForClassesTheProgramHas)
{
    // Any class the program registers will do for the record.
    TestThirdPerson* body = MakeBody("Stash");
    // A count of 0 records nothing, and neither does an unknown class, even with a count of 2.
    // Otherwise the name is stored once per piece, so 3 gives three equal entries, and a negative
    // count takes none away.
    body->AddPickup(String("ActorTestController"), 0);
    body->AddPickup(String("NoSuchPickup"), 2);
    EXPECT_EQ(body->GetPickups().GetCount(), 0);
    body->AddPickup(String("ActorTestController"), 3);
    ASSERT_EQ(body->GetPickups().GetCount(), 3);
    EXPECT_EQ(body->GetPickups()[2], String("ActorTestController"));
    body->AddPickup(String("ActorTestController"), -1);
    EXPECT_EQ(body->GetPickups().GetCount(), 3);
}

TEST_F(ThirdPersonTest, BoneGroupThresholdsFollowTheDistance)
{
    TestThirdPerson* body = MakeBody("Distant");
    ModelSetBinding* binding = body->GetBinding();
    ASSERT_NE(binding, nullptr);
    // The test skeleton has "Head" (mask 1), "Far" (2) and "Feet" (4).
    body->SetAnimationLodDistance(200.0f);
    const Array<ModelSetBinding::LodEntry>& table = binding->GetLodTable();
    // Bone groups with the same threshold share one entry: 0x5 is "Head" and "Feet" together (1 +
    // 4), and 0x2 is "Far". Close up, at 8, a single entry with the threshold 1 is left.
    ASSERT_EQ(table.GetCount(), 2);
    EXPECT_FLOAT_EQ(table[0].mThreshold, 0.08f);
    EXPECT_EQ(table[0].mBoneSetMask, 0x5u);
    EXPECT_FLOAT_EQ(table[1].mThreshold, 1.0f);
    EXPECT_EQ(table[1].mBoneSetMask, 0x2u);
    EXPECT_FLOAT_EQ(binding->GetUpdateRate(), 30.0f);
    body->SetAnimationLodDistance(8.0f);
    ASSERT_EQ(binding->GetLodTable().GetCount(), 1);
    EXPECT_FLOAT_EQ(binding->GetLodTable()[0].mThreshold, 1.0f);
    EXPECT_FLOAT_EQ(body->GetAnimationLodDistance(), 8.0f);
}

TEST_F(ThirdPersonTest, AGrenadeInHandAsksForTheThrowOnlyWithAGrenadeInTheClip)
{
    // The body is made without a rifle, so the grenade lands in slot 0 and is what SelectWeapon(0)
    // takes in hand.
    TestThirdPerson* body = MakeBody("Thrower", false);
    ASSERT_TRUE(body->AddWeapon(String("HandGrenade"), 1, 0));
    body->SelectWeapon(0);
    ControlState& control = Control(*body);
    control.mPrimaryFire.mDown = 1;
    body->PostUpdate(kFrame);
    EXPECT_NE(body->GetAnimationSignals() & ThirdPersonHumanoidActor::kSignalSpecialAttack, 0u);
    EXPECT_FLOAT_EQ(Variable(*body, ThirdPersonHumanoidActor::kSpecialAttackVariantVariable), 1.0f);

    TestThirdPerson* empty = MakeBody("Empty", false);
    ASSERT_TRUE(empty->AddWeapon(String("HandGrenade"), 0, 0));
    empty->SelectWeapon(0);
    Control(*empty).mPrimaryFire.mDown = 1;
    // The clip is emptied explicitly, so the outcome rests on the clip itself and not on how
    // AddWeapon treats a count of 0.
    empty->GetWeapon(0)->GetFireMode(0)->SetClipCount(0);
    empty->PostUpdate(kFrame);
    EXPECT_EQ(empty->GetAnimationSignals() & ThirdPersonHumanoidActor::kSignalSpecialAttack, 0u);
}

TEST_F(ThirdPersonTest, StopAllSoundsStartsTheMovementAfresh)
{
    TestThirdPerson* body = MakeBody("Reset");
    Walk(*body, 3, 1.0f);
    // The mode is moved off 1 first, or the return to it below would show nothing.
    body->SetAlertMode(2);
    // Besides what its name says, the call clears the movement bits and the mapped speed and sets
    // both the current and the requested mode to 1.
    body->StopAllSounds();
    EXPECT_EQ(body->GetMovementBits(), 0u);
    EXPECT_EQ(body->GetAlertMode(), 1);
    EXPECT_EQ(body->GetRequestedAlertMode(), 1);
    EXPECT_FLOAT_EQ(body->GetMappedSpeed(), 0.0f);
}

// Keeps the hits it is handed.
class KeptHits : public HitQueueService
{
public:
    // Hits are copied in the order they arrive and passed on to nobody, so a queued hit leaves its
    // victim's health untouched and a test can look at it afterwards.
    void QueueHit(const HitInfo& hit) override { mHits.push_back(hit); }
    // Damage rules that scale every hit.
    float GetFinalAmount(const HitInfo& hit) override { return hit.mAmount * mFactor; }
    void ReplaceHitQueueReference(CoreObject*, CoreObject*) override {}

    std::vector<HitInfo> mHits;
    float mFactor = 1.0f;
};

// Adds what a strike works with: the entity manager, also entered in the game system, and the
// queue that receives the hits. mHits is a member, so the destructor body can put the previous
// queue back before mHits is destroyed.
class MeleeStrikeTest : public ThirdPersonTest
{
protected:
    MeleeStrikeTest()
    {
        mManager = static_cast<EntityManager*>(mDatabase->FindManagerOfClass(&EntityManager::StaticClassDescriptor));
        mServices.mGameSystem.mEntityManager = mManager;
        mPreviousQueue = HitQueueService::Install(&mHits);
    }
    ~MeleeStrikeTest() override { HitQueueService::Install(mPreviousQueue); }

    // The descriptor matters, since a strike looks at the exact class of its target. The actor
    // flag is added to the flags already there, and the identity rotation makes the body face +y.
    ThirdPersonHumanoidActor* Place(ClassDescriptor* descriptor, const char* name, const Vector3& at)
    {
        ThirdPersonHumanoidActor* body = MakeOf(descriptor, name, true);
        body->SetFlags(body->GetFlags() | kEntityActor);
        body->SetPlacement(at, Quaternion::Identity);
        return body;
    }
    Entity* Strike(Actor* attacker)
    {
        // Bodies have been placed since the manager last built its tree. Rebuilding it first lets
        // the strike find them where they now stand.
        mManager->RebuildTree();
        return PerformMeleeStrike(attacker, MeleeStrikeAction::kDefaultRange, 25.0f);
    }

    EntityManager* mManager = nullptr;
    KeptHits mHits;
    HitQueueService* mPreviousQueue = nullptr;
};

TEST_F(MeleeStrikeTest, TheNearerOfTwoIsStruckInTheHead)
{
    ClassDescriptor* exact = &ThirdPersonHumanoidActor::StaticClassDescriptor;
    ThirdPersonHumanoidActor* attacker = Place(exact, "Attacker", Vector3(0.0f, 0.0f, 0.0f));
    // The further body is created before the nearer one, so picking the first one made would give
    // the wrong victim.
    Place(exact, "Far", Vector3(0.0f, 1.6f, 0.0f));
    ThirdPersonHumanoidActor* near = Place(exact, "Near", Vector3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(Strike(attacker), near);
    ASSERT_EQ(mHits.mHits.size(), 1u);
    const HitInfo& hit = mHits.mHits[0];
    EXPECT_EQ(hit.mVictim.Get(), near);
    EXPECT_EQ(hit.mAttacker.Get(), attacker);
    EXPECT_EQ(hit.mZone, HumanoidActor::kZoneHead);
    EXPECT_FLOAT_EQ(hit.mAmount, 25.0f);
    // From the victim back towards the attacker's eyes.
    EXPECT_NEAR(hit.mDirection.y, -1.0f, 1e-5f);
}

TEST_F(MeleeStrikeTest, OnlyTheThirdPersonClassItselfIsStruckAndNothingOutOfRange)
{
    ClassDescriptor* exact = &ThirdPersonHumanoidActor::StaticClassDescriptor;
    ThirdPersonHumanoidActor* attacker = Place(exact, "Attacker", Vector3(0.0f, 0.0f, 0.0f));
    // This body stands where "Near" was struck in the test above, so its class is all that spares
    // it. "Distant" has the right class and is spared by its distance of 6.
    Place(&TestThirdPerson::StaticClassDescriptor, "Derived", Vector3(0.0f, 1.0f, 0.0f));
    Place(exact, "Distant", Vector3(0.0f, 6.0f, 0.0f));
    EXPECT_EQ(Strike(attacker), nullptr);
    EXPECT_TRUE(mHits.mHits.empty());
}

TEST_F(MeleeStrikeTest, AnAuxPressOfAnAISoldierStartsAStrikeThatEndsAtMeleeDamage)
{
    TestThirdPerson* soldier = MakeBody("Soldier");
    ControlState& control = Control(*soldier);
    Stand(control);
    // A press is the button down now and up in the frame before; both fields are set because the
    // strike depends on that edge.
    control.mAuxButton.mDown = 1;
    control.mAuxButton.mWasDown = 0;
    soldier->PostUpdate(kFrame);
    auto* strike = dynamic_cast<MeleeStrikeAction*>(soldier->GetAction());
    ASSERT_NE(strike, nullptr);
    EXPECT_NE(soldier->GetAnimationState() & MeleeStrikeAction::kStateSpecialAttack, 0u);
    EXPECT_TRUE(strike->IsInterruptible(nullptr));
    // An event the strike does not know is answered false and changes nothing, so the update after
    // it still returns true. "Melee Damage" is accepted, and the next update then returns false to
    // say that the strike is over.
    EXPECT_FALSE(strike->HandleAnimationEvent(String("Swing"), true));
    EXPECT_TRUE(strike->Update(kFrame));
    EXPECT_TRUE(strike->HandleAnimationEvent(String("Melee Damage"), true));
    EXPECT_FALSE(strike->Update(kFrame));
    // The special-attack state lasts until the action is ended; the update that returned false
    // does not stand in for this call.
    strike->End();
    EXPECT_EQ(soldier->GetAnimationState() & MeleeStrikeAction::kStateSpecialAttack, 0u);

    // Held, not pressed anew: no second strike; the local player never strikes here.
    TestThirdPerson* local = MakeBody("Local");
    local->SetFlags(local->GetFlags() | kEntityLocalPlayer);
    ControlState& localControl = Control(*local);
    // The button is freshly pressed, just as it was for the soldier, so the local player flag
    // alone keeps a strike from starting.
    localControl.mAuxButton.mDown = 1;
    localControl.mAuxButton.mWasDown = 0;
    local->PostUpdate(kFrame);
    EXPECT_EQ(local->GetAction(), nullptr);
}

TEST_F(MeleeStrikeTest, APlayerPressingUseOnAHumanoidStrikesItAndCutsItsOwnStrikeShort)
{
    TestThirdPerson* player = MakeBody("Player");
    player->SetFlags(player->GetFlags() | kEntityPlayer);
    TestThirdPerson* victim = MakeBody("Victim");
    ControlState use;
    use.mUseButton.mDown = 1;
    EXPECT_FALSE(victim->InteractionHook4(player, 2));
    struct Case
    {
        Entity* mUser;
        int mKind;
        bool mPressed;
        bool mStarts;
    };
    TestThirdPerson* soldier = MakeBody("Soldier");
    // The first row starts a strike; the others change one thing each: the kind, the press, or a
    // user who is not a player. All three conditions are needed.
    const Case cases[] = {
        {player, 2, true, true},
        {player, 4, true, false},
        {player, 2, false, false},
        {soldier, 2, true, false},
    };
    for (const Case& c : cases)
    {
        // The victim gets a strike of its own before each case, since a case that starts one
        // removes it. The victim is not the local player, so this strike may be interrupted.
        victim->SetAction(MeleeStrikeAction::Create(victim, nullptr));
        use.mUseButton.mDown = c.mPressed ? 1 : 0;
        // The hook returns a plain pointer that the caller owns, or null when the use starts
        // nothing.
        std::unique_ptr<ActorAction> action(victim->InteractionHook5(c.mUser, c.mKind, use));
        EXPECT_EQ(action != nullptr, c.mStarts) << "kind " << c.mKind;
        // Only a use that starts cuts the victim's own interruptible strike short.
        EXPECT_EQ(victim->GetAction() == nullptr, c.mStarts) << "kind " << c.mKind;
        if (auto* strike = dynamic_cast<MeleeStrikeAction*>(action.get()))
        {
            EXPECT_EQ(strike->GetAttacker(), player);
            EXPECT_EQ(strike->GetVictim(), victim);
        }
    }
}

// A player beside a soldier. The player's view has hands whose "Close Combat" animation (100 s long) carries the
// centre bone 1/6 m along x in its first four frames, so a takedown moves the victim 1/6 m and lasts 100.2 s.
class CloseCombatTest : public MeleeStrikeTest
{
protected:
    CloseCombatTest()
    {
        ClassRegistry::RegisterClass(&FirstPerson::StaticClassDescriptor);
        (void)mRamp->SetName(String("Close Combat"));
        mHandsSkeleton = MakeTestSkeleton("Hands", {"root", "center_of_world_bone"}, {});
        mHandsMesh.Reset(new RegularSkinnedMeshResource());
        mHandsMesh->SetSkeleton(mHandsSkeleton.Get());
        mHandsMachine = MakeMachine("Handsy", {GetAnimationVariableName(CloseCombatAction::kApproachVariable)});
        mHandsResource.Reset(new EntityResource());
        mHandsResource->GetModelSets().Add(MakeSet("Hands", mHandsMesh.Get(), mHandsMachine.Get()));
        // The previous interface is kept for the destructor. The new world is installed before any
        // body is placed, so nothing made below works with the old one.
        mPreviousCollision = gGlobalContext.mCollisionInterface;
        mWorld.Reset(new CollisionWorld());
        gGlobalContext.mCollisionInterface = mWorld.Get();

        mPlayer = Place(&ThirdPersonHumanoidActor::StaticClassDescriptor, "Player", Vector3(0.0f, 0.0f, 0.0f));
        mPlayer->SetFlags(mPlayer->GetFlags() | kEntityPlayer);
        AddToDatabaseCallback callback(mDatabase);
        mView = RttiCast<FirstPerson>(ClassRegistry::CreateObject(&FirstPerson::StaticClassDescriptor, callback));
        // The link is made both ways: the view knows its owner, and the game system lists the
        // player together with the view.
        mView->SetOwner(mPlayer);
        mServices.mGameSystem.mPlayers.push_back({mPlayer, mView});
        // The binding gets its resource while it is still held here, then passes to the view,
        // which owns it from then on; tests reach it through mView->GetBinding().
        auto hands = std::make_unique<ModelSetBinding>(mView);
        hands->SetResource(mHandsResource.Get());
        mView->SetBinding(std::move(hands));
        // The player at the origin faces +y, so the soldier stands one metre straight ahead and
        // looks the same way, its back to the player.
        mSoldier = Place(&ThirdPersonHumanoidActor::StaticClassDescriptor, "Soldier", Vector3(0.0f, 1.0f, 0.0f));
    }
    ~CloseCombatTest() override
    {
        // Most tests add no wall and leave mWall null. One that was added must leave the world
        // while both still exist.
        if (mWall != nullptr)
        {
            mWorld->Remove(mWall.Get());
        }
        gGlobalContext.mCollisionInterface = mPreviousCollision;
    }

    // The wall has an identity transform, so the box is given in world coordinates. Add one wall
    // per test: mWall keeps the latest, and the destructor removes that one.
    void AddWall(const Box& box)
    {
        mWallResource.Reset(new CollisionResourceBox());
        mWallResource->SetLocalBounds(box);
        mWall.Reset(new CollisionInstance());
        mWall->SetResource(mWallResource.Get(), kAttributeReasonDefault);
        mWall->SetLocalTransform(Matrix4x4::Identity);
        mWall->SetChanged();
        mWorld->Add(mWall.Get());
    }
    // Heading 0 faces +y and pi faces -y, back towards the player.
    static Quaternion Facing(float heading)
    {
        Quaternion rotation;
        rotation.FromAxisAngle(Vector3(0.0f, 0.0f, 1.0f), heading);
        return rotation;
    }
    // Gives a takedown where one is possible and otherwise a melee strike. The caller owns the
    // action, and destroying it ends it, so a test must hold on to the result while it looks at
    // the effects.
    std::unique_ptr<ActorAction> Use() { return CreateUseAction(mPlayer, mSoldier); }

    Counted<Skeleton> mHandsSkeleton;
    Counted<SkinnedMeshResource> mHandsMesh;
    Counted<AnimationStateManager> mHandsMachine;
    Counted<EntityResource> mHandsResource;
    CollisionInterface* mPreviousCollision = nullptr;
    Counted<CollisionWorld> mWorld;
    Counted<CollisionResourceBox> mWallResource;
    Counted<CollisionInstance> mWall;
    ThirdPersonHumanoidActor* mPlayer = nullptr;
    FirstPerson* mView = nullptr;
    ThirdPersonHumanoidActor* mSoldier = nullptr;
};

TEST_F(CloseCombatTest, ATypeOneWeaponKillsAtAnyHealthAndAnyOtherNeedsTheFinalDamage)
{
    MakeWeaponResource("Knife", {actor_test::FireModeSpec{7, 1, 0, false}});
    ASSERT_TRUE(mPlayer->AddWeapon(String("Knife"), 1, 0));
    struct Case
    {
        int mWeapon;
        float mHealth;
        float mRulesFactor;
        bool mKills;
    };
    // The rifle is of type 1; the knife is not and strikes for the default 40.
    const Case cases[] = {
        {0, 1000.0f, 1.0f, true},
        {1, 40.0f, 1.0f, true},
        {1, 40.5f, 1.0f, false},
        {1, 79.0f, 2.0f, true},
    };
    for (const Case& c : cases)
    {
        mPlayer->SelectWeapon(c.mWeapon);
        mSoldier->SetHealth(c.mHealth);
        mHits.mFactor = c.mRulesFactor;
        EXPECT_EQ(CloseCombatAction::CanKill(mPlayer, mSoldier), c.mKills)
            << "weapon " << c.mWeapon << " health " << c.mHealth;
    }
    TestThirdPerson* bare = MakeBody("Bare", false);
    // An unarmed attacker has no weapon to judge by, so it cannot kill.
    EXPECT_FALSE(CloseCombatAction::CanKill(bare, mSoldier));
}

TEST_F(CloseCombatTest, BackToFrontTheVictimFacesAwayAndFaceToFaceItTurnsToTheAttacker)
{
    struct Case
    {
        float mVictimHeading;
        float mApproach;
        float mHeadingAfter;
    };
    // At heading 0 the soldier looks the same way as the player, so the approach is from behind.
    // At pi the two look at each other.
    const Case cases[] = {{0.0f, CloseCombatAction::kFromBehind, 0.0f}, {kPi, CloseCombatAction::kFaceToFace, kPi}};
    for (const Case& c : cases)
    {
        // The takedown moves its victim, so the soldier is put back at one metre before each case.
        mSoldier->SetPlacement(Vector3(0.0f, 1.0f, 0.0f), Facing(c.mVictimHeading));
        mSoldier->SetHealth(10.0f);
        std::unique_ptr<ActorAction> action = Use();
        auto* takedown = dynamic_cast<CloseCombatAction*>(action.get());
        ASSERT_NE(takedown, nullptr) << "heading " << c.mVictimHeading;
        EXPECT_FLOAT_EQ(mView->GetBinding()->GetVariable(CloseCombatAction::kApproachVariable), c.mApproach);
        EXPECT_NEAR(takedown->GetVictimHeading(), c.mHeadingAfter, 1e-5f);
        // The victim is brought up to the attacker, the animation's distance along the line, no longer pushed or
        // controlled.
        EXPECT_NEAR(mSoldier->GetPosition().y, 1.0f / 6.0f, 1e-4f);
        EXPECT_EQ(mSoldier->GetControllers().GetCount(), 0);
        EXPECT_EQ(mPlayer->GetPushPriority(), 0);
        // Deleting the action is enough to end it; no call to End is needed for the push priority
        // to come back.
        action.reset();
        // Ending gives the attacker its push priority back.
        EXPECT_EQ(mPlayer->GetPushPriority(), 1);
    }
}

TEST_F(CloseCombatTest, AWallBetweenTheEndPositionsGivesAMeleeStrikeInstead)
{
    mSoldier->SetHealth(10.0f);
    EXPECT_TRUE(CloseCombatAction::CanPerform(mPlayer, mSoldier));
    // The slab fills y from 0.45 to 0.5. The soldier at 1 would have to come through it to reach
    // its end position at 1/6, so the takedown that was possible a moment ago is refused.
    AddWall(Box(Vector3(-5.0f, 0.45f, -5.0f), Vector3(5.0f, 0.5f, 5.0f)));
    mSoldier->SetPlacement(Vector3(0.0f, 1.0f, 0.0f), Quaternion::Identity);
    EXPECT_FALSE(CloseCombatAction::CanReach(mPlayer, mSoldier, 1.0f / 6.0f));
    EXPECT_FALSE(CloseCombatAction::CanPerform(mPlayer, mSoldier));
    std::unique_ptr<ActorAction> action = Use();
    EXPECT_NE(dynamic_cast<MeleeStrikeAction*>(action.get()), nullptr);
}

TEST_F(CloseCombatTest, OutsideAGameAloneOrAgainstAnUninterruptibleActionAUseIsAStrike)
{
    mSoldier->SetHealth(10.0f);
    mServices.mGameSystem.mGameType = 2;
    // The temporary action is destroyed at the end of the statement, so one use is over before the
    // next is tried.
    EXPECT_NE(dynamic_cast<MeleeStrikeAction*>(Use().get()), nullptr);
    mServices.mGameSystem.mGameType = 0;
    // The local player's own strike may not be cut short.
    mSoldier->SetFlags(mSoldier->GetFlags() | kEntityLocalPlayer);
    mSoldier->SetAction(MeleeStrikeAction::Create(mSoldier, nullptr));
    EXPECT_NE(dynamic_cast<MeleeStrikeAction*>(Use().get()), nullptr);
    // With the action gone the same soldier, still flagged as the local player, can be taken down.
    // The action was the obstacle, not the flag.
    mSoldier->SetAction(nullptr);
    EXPECT_NE(dynamic_cast<CloseCombatAction*>(Use().get()), nullptr);
}

TEST_F(CloseCombatTest, TheHitComesOnTheFirstUpdateAboveSevenTenthsAndOnlyOnce)
{
    mSoldier->SetHealth(10.0f);
    std::unique_ptr<ActorAction> action = Use();
    auto* takedown = dynamic_cast<CloseCombatAction*>(action.get());
    ASSERT_NE(takedown, nullptr);
    ASSERT_FLOAT_EQ(takedown->GetDuration(), RampAnimation::kLength + CloseCombatAction::kExtraTime);
    // Steps of 0.15 of the whole: the values seen are 0, 0.15, ... 0.6, then 0.75 at the sixth update.
    const float step = takedown->GetDuration() * 0.15f;
    // An update judges the time gone before its own step is added. The seventh therefore sees 0.9
    // and still runs, and the eighth, after the loop, sees 1.05 and ends.
    for (int update = 1; update <= 7; ++update)
    {
        EXPECT_TRUE(takedown->Update(step));
        EXPECT_EQ(mHits.mHits.size(), update >= 6 ? 1u : 0u) << "update " << update;
        EXPECT_EQ(takedown->AllowsTurning(), update >= 6) << "update " << update;
        EXPECT_EQ(takedown->AllowsMoveStick(), update >= 6) << "update " << update;
    }
    // The update that finds the whole time gone ends the takedown.
    EXPECT_FALSE(takedown->Update(step));
    // The count is checked again after the end, so neither the last updates nor the ending may
    // queue a second hit.
    ASSERT_EQ(mHits.mHits.size(), 1u);
    const HitInfo& hit = mHits.mHits[0];
    EXPECT_EQ(hit.mVictim.Get(), mSoldier);
    EXPECT_EQ(hit.mZone, HumanoidActor::kZoneHead);
    EXPECT_FLOAT_EQ(hit.mAmount, MeleeStrikeAction::kDefaultDamage);
    EXPECT_NEAR(hit.mWorldContact.mPoint.z, 1.5f, 1e-5f);
    EXPECT_NE(mView->GetEventFlags() & CloseCombatAction::kViewEventStarted, 0u);
}

TEST_F(CloseCombatTest, TheHandsSwitchTheirProjectionAndTheBlowSignalsTheVictim)
{
    mSoldier->SetHealth(10.0f);
    std::unique_ptr<ActorAction> action = Use();
    ASSERT_NE(dynamic_cast<CloseCombatAction*>(action.get()), nullptr);
    // The same event is refused with false as its second argument and accepted with true, so the
    // flag decides before the name does.
    EXPECT_FALSE(action->HandleAnimationEvent(String("FOV 90"), false));
    EXPECT_TRUE(action->HandleAnimationEvent(String("FOV 90"), true));
    EXPECT_NE(mView->GetViewFlags() & CloseCombatAction::kViewWide, 0u);
    EXPECT_TRUE(action->HandleAnimationEvent(String("FOV 60"), true));
    EXPECT_EQ(mView->GetViewFlags() & CloseCombatAction::kViewWide, 0u);
    // The answer is false although the event has an effect: the victim gets its signal.
    EXPECT_FALSE(action->HandleAnimationEvent(String("Close Combat"), true));
    EXPECT_NE(mSoldier->GetAnimationSignals() & CloseCombatAction::kSignalCloseCombatHit, 0u);
    // The wide view is switched on once more so that the deletion below has something to undo.
    EXPECT_TRUE(action->HandleAnimationEvent(String("FOV 90"), true));
    action.reset();
    EXPECT_EQ(mView->GetViewFlags() & CloseCombatAction::kViewWide, 0u);
}

TEST_F(CloseCombatTest, OnlyMotionFilteredWithBothFlagsIsTakenFromTheDistanceLeft)
{
    mSoldier->SetHealth(10.0f);
    std::unique_ptr<ActorAction> action = Use();
    auto* takedown = dynamic_cast<CloseCombatAction*>(action.get());
    ASSERT_NE(takedown, nullptr);
    const float start = takedown->GetDistance();
    struct Case
    {
        bool mA;
        bool mB;
        float mLeft;
    };
    // The motion (0.3, 0.4, 0) is 0.5 long. With one flag it passes unchanged and the distance
    // stays; with both, its whole length comes off the distance and the motion is set to zero.
    const Case cases[] = {{true, false, start}, {false, true, start}, {true, true, start - 0.5f}};
    for (const Case& c : cases)
    {
        Vector3 motion(0.3f, 0.4f, 0.0f);
        takedown->FilterMovement(motion, 0.0f, 0.0f, c.mA, c.mB);
        EXPECT_FLOAT_EQ(takedown->GetDistance(), c.mLeft);
        EXPECT_FLOAT_EQ(motion.Length(), c.mA && c.mB ? 0.0f : 0.5f);
    }
}

TEST_F(MeleeStrikeTest, AStrikeTakesMeleeDamageInAnyCaseAndClearsItsStateWhenDeleted)
{
    TestThirdPerson* soldier = MakeBody("Soldier");
    // Creating the strike sets the state at once, before any actor holds the action as its own.
    auto strike = MeleeStrikeAction::Create(soldier, nullptr);
    EXPECT_NE(soldier->GetAnimationState() & MeleeStrikeAction::kStateSpecialAttack, 0u);
    EXPECT_TRUE(strike->HandleAnimationEvent(String("MELEE damage"), true));
    EXPECT_FALSE(strike->Update(kFrame));
    // The strike is deleted without a call to End, so its destruction has to clear the state;
    // otherwise the soldier would be left in a special attack.
    strike.reset();
    EXPECT_EQ(soldier->GetAnimationState() & MeleeStrikeAction::kStateSpecialAttack, 0u);
}

} // namespace
