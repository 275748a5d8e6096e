/*
 * Checks the individual's lasting state and its decisions: falling asleep and waking, the choice
 * of configuration, perception and context, and whether it is in combat or may reload, attack, aim
 * or fire. Tests put Things and individuals in an IndividualWorld, set fields of the body or the
 * resource directly and ask the individual. Think runs the individual's decisions and Frame
 * updates its body; the two are separate, so a test chooses when each moves on.
 */
#include "ai/agents/individual/AIIndividual.h"

#include "ai/agents/AIContextResource.h"
#include "ai/agents/AIManager.h"
#include "ai/agents/AITimeSlice.h"
#include "ai/agents/config/AIWeaponPreference.h"
#include "ai/bodies/goals/AIBodyGoal.h"
#include "ai/squads/perception/AIPerception.h"
#include "core/object/CountedLists.h"
#include "entity/services/AINearestWaypointService.h"
#include "tests/ai/AITestConditionals.h"
#include "tests/ai/agents/individual/AIIndividualTestWorld.h"

#include <gtest/gtest.h>

namespace individual_test
{
namespace
{

// A goal that counts how often it is asked for its priority, and never wants to run.
class CountingGoal : public AIGoal
{
public:
    void Evaluate(AIAgent&, const AITimeSlice&) override
    {
        ++mEvaluations;
        mPriority = 0.0f;
    }
    int mEvaluations = 0;
};

// The nearest-waypoint lookup of a level whose every position is nearest to one waypoint.
class OneWaypoint : public AINearestWaypointService
{
public:
    bool HasWaypoints() override { return true; }
    uint16_t FindNearestWaypoint(const Vector3&, uint16_t) override { return mWaypoint; }
    // Differs from both other numbers the move test uses, 7 and 65535, so a stored 42 can only
    // come from this lookup.
    uint16_t mWaypoint = 42;
};

// Advances the body alone by one frame of 1/30 s, with no think. Skills start and stop in this
// step, while the individual notices the result only at its next think.
void Frame(AIIndividual& individual, float time)
{
    AITimeSlice slice;
    slice.mTime = time;
    slice.mPeriod = 1.0f / 30.0f;
    individual.UpdateBody(slice);
}

struct Individual : IndividualWorld
{
};

} // namespace

// A body that cannot let go keeps the individual "going to sleep": it is reported disabled only once the body is
// idle, and a WakeUp in between clears the state without the manager's wake-up hook.
TEST_F(Individual, SleepWaitsForAnIdleBodyAndWakingInBetweenCallsNoHook)
{
    Thing& me = AddThing(Vector3());
    AIIndividual& individual = AddIndividual(me);
    AIBodyGoalContainer& body = individual.GetBody();
    body.AddGoal(new AIBodyGoalIdle());
    auto* skill = new HoldingSkill();
    body.AddSkill(skill);
    // Setting the goal and running one frame makes the holding skill busy; with mCanStop off it
    // then cannot be let go, and the body stays busy for as long as the test wants.
    body.SetGoal<AIBodyGoalIdle>(3);
    Frame(individual, 0.0f);
    ASSERT_TRUE(body.HasBusySkill());
    skill->mCanStop = false;

    individual.Sleep();
    EXPECT_TRUE(individual.IsGoingToSleep());
    EXPECT_FALSE(individual.IsSleeping());
    Think(individual);
    EXPECT_TRUE(individual.IsGoingToSleep());
    EXPECT_EQ(mManager->mDisabled, 0);

    // The body never became idle, so the manager was never told of a sleep; waking therefore
    // reports nothing either.
    individual.WakeUp();
    EXPECT_FALSE(individual.IsGoingToSleep());
    EXPECT_FALSE(individual.IsSleeping());
    EXPECT_EQ(mManager->mEnabled, 0);

    individual.Sleep();
    skill->mCanStop = true;
    // The order matters: the frame lets the skill stop, and only the think after it finds the body
    // idle and reports the sleep. The second think shows that the report is made once.
    Frame(individual, 0.1f);
    ASSERT_FALSE(body.HasBusySkill());
    Think(individual);
    EXPECT_TRUE(individual.IsSleeping());
    EXPECT_FALSE(individual.IsGoingToSleep());
    EXPECT_EQ(mManager->mDisabled, 1);
    Think(individual);
    EXPECT_EQ(mManager->mDisabled, 1);

    individual.WakeUp();
    EXPECT_EQ(mManager->mEnabled, 1);
    EXPECT_FALSE(individual.IsSleeping());
}

// An idle body falls asleep at once, and every other individual forgets it as a threat.
TEST_F(Individual, FallingAsleepMakesOthersForgetIt)
{
    Thing& sleeper = AddThing(Vector3(), true);
    Thing& watcher = AddThing(Vector3(0.0f, 5.0f, 0.0f));
    AIIndividual& asleep = AddIndividual(sleeper);
    AIIndividual& other = AddIndividual(watcher);
    other.ConfirmThreatFrom(Ref(sleeper));
    ASSERT_GE(other.GetThreats().FindThreat(Ref(sleeper)), 0);
    // No goal was set on this body, so Sleep takes effect within the call and no think is needed.
    // The watcher had to know the sleeper before, or its absence afterwards would show nothing.
    asleep.Sleep();
    EXPECT_TRUE(asleep.IsSleeping());
    EXPECT_EQ(mManager->mDisabled, 1);
    EXPECT_LT(other.GetThreats().FindThreat(Ref(sleeper)), 0);
}

TEST_F(Individual, AMovePositionWithoutWaypointTakesTheNearestOneWhenWaypointBased)
{
    OneWaypoint lookup;
    // The installed service is shared and now points to a local object, so the previous one has to
    // be put back before the function ends. The checks in between must therefore not be fatal
    // ones, which would return early.
    AINearestWaypointService* previous = AINearestWaypointService::Install(&lookup);
    struct Case
    {
        const char* mName;
        bool mWaypointBased;
        uint16_t mGiven;
        uint16_t mStored;
    };
    // 65535 stands for no waypoint. It is replaced by the nearest one, 42, only when the resource
    // is waypoint based; otherwise it is stored as it is, and a given 7 is kept.
    const Case cases[] = {
        {"waypoint based, none given", true, 65535, 42},
        {"not waypoint based, none given", false, 65535, 65535},
        {"a waypoint given", true, 7, 7},
    };
    Thing& me = AddThing(Vector3());
    AIIndividual& individual = AddIndividual(me);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        mResource->mIsWaypointBased = c.mWaypointBased;
        individual.SetMovePosition(Vector3(3.0f, 4.0f, 0.0f), c.mGiven, AIPosture::Get(AIPosture::kCrouched));
        EXPECT_EQ(individual.GetMoveTargetWaypoint(), c.mStored);
        EXPECT_EQ(individual.GetMoveTargetPosture().mId, AIPosture::kCrouched);
        EXPECT_FLOAT_EQ(individual.GetMoveTargetPosition().x, 3.0f);
    }
    AINearestWaypointService::Install(previous);
}

// A resource names no perception by default: the perception pass still has one to see with.
TEST_F(Individual, AttachWithoutAnIdlePerceptionUsesTheBuiltInOne)
{
    ASSERT_EQ(mResource->GetIdlePerception(), nullptr);
    Thing& me = AddThing(Vector3());
    AIIndividual& individual = AddIndividual(me);
    ASSERT_NE(individual.GetPerception(), nullptr);
    EXPECT_FLOAT_EQ(individual.GetPerception()->mDirectDistance, 100.0f);
    Think(individual);
    EXPECT_NE(individual.GetPerception(), nullptr);
}

// The resource's choice of none keeps the configuration in force; before there ever was one the goals do not run.
TEST_F(Individual, NoConfigurationKeepsThePreviousOneOrSkipsTheGoals)
{
    Thing& me = AddThing(Vector3());
    // Gives 0, the index of the one configuration, below half health and no result otherwise. The
    // first think so finds none and skips the goals; at 0.25 the configuration is picked and the
    // goal evaluated once; back at 1.0 there is no result, the earlier choice stays and the count
    // goes to 2.
    mResource->mConfigurationCondition = AssembleConditional("if HLTH < 0.5; result 0; end");
    AIIndividual& individual = AddIndividual(me);
    auto* goal = new CountingGoal();
    individual.AddGoal(goal);
    ASSERT_EQ(individual.GetConfiguration(), nullptr);
    Think(individual);
    EXPECT_EQ(goal->mEvaluations, 0);

    me.mHealth = 0.25f;
    Think(individual);
    EXPECT_EQ(individual.GetConfiguration(), mConfiguration.Get());
    EXPECT_EQ(goal->mEvaluations, 1);

    me.mHealth = 1.0f;
    Think(individual);
    EXPECT_EQ(individual.GetConfiguration(), mConfiguration.Get());
    EXPECT_EQ(goal->mEvaluations, 2);
}

TEST_F(Individual, InCombatFromUnderAttackOrAnExposedThreatWithinTheRadius)
{
    struct Case
    {
        const char* mName;
        float mRadius;
        float mDistance;
        uint32_t mExposure;
        int32_t mLevel;
        bool mInCombat;
    };
    // Under attack, level 5, is enough by itself, even with a radius of 0 and the threat 100 m
    // off. Below that a threat has to be within the radius, with exactly 15 of 15 still counting,
    // and must have seen the individual; being merely aware is not enough.
    const Case cases[] = {
        {"seen by a threat 10 m off", 15.0f, 10.0f, AIThreat::kExposureHasSeen, 3, true},
        {"seen now, exactly at the radius", 15.0f, 15.0f, AIThreat::kExposureMask, 3, true},
        {"beyond the radius", 15.0f, 16.0f, AIThreat::kExposureMask, 3, false},
        {"only aware of it", 15.0f, 5.0f, AIThreat::kExposureAware, 3, false},
        {"radius 0 below under attack", 0.0f, 1.0f, AIThreat::kExposureMask, 4, false},
        {"radius 0 under attack", 0.0f, 100.0f, 0, 5, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        Thing& me = AddThing(Vector3());
        Thing& enemy = AddThing(Vector3(0.0f, c.mDistance, 0.0f), true);
        AIIndividual& individual = AddIndividual(me);
        individual.SetCombatRadius(c.mRadius);
        individual.ConfirmThreatFrom(Ref(enemy));
        AIThreat& record = individual.GetThreats().EditThreat(individual.GetThreats().FindThreat(Ref(enemy)));
        record.mLastSeenPosition = enemy.mPosition;
        record.mFlags = (record.mFlags & ~AIThreat::kExposureMask) | c.mExposure;
        // The level asked for is taken up at the knowledge's next update.
        individual.GetThreats().SetAlertLevel(c.mLevel);
        individual.GetThreats().Update(individual.GetBodyInterface(), mConfiguration.Get(), 0.0f, 1.0f, 1.0f);
        ASSERT_EQ(individual.GetThreats().GetAlertLevel(), c.mLevel);
        // The update may change the record, so the case's position and exposure bits are set again
        // before the question is asked. The same reference is used, so the update must keep the
        // record in place.
        record.mLastSeenPosition = enemy.mPosition;
        record.mFlags = (record.mFlags & ~AIThreat::kExposureMask) | c.mExposure;
        EXPECT_EQ(individual.IsInCombat(), c.mInCombat);
    }
}

TEST_F(Individual, WithoutAContextReloadingIsOffAndAttackingAllowed)
{
    Thing& me = AddThing(Vector3());
    // The condition picks a configuration the list does not hold.
    mResource->mConfigurationCondition = AssembleConditional("result 5");
    AIIndividual& individual = AddIndividual(me);
    // An empty clip gives the strongest reason to reload, and still the answer is no without a
    // context.
    BodyOf(individual).AddWeapon().mClip = 0.0f;
    ASSERT_EQ(individual.GetCurrentContext(), nullptr);
    EXPECT_FALSE(individual.ShouldReload());
    EXPECT_TRUE(individual.MayAttack());
    EXPECT_TRUE(individual.MayAttackAtWill());
}

TEST_F(Individual, TheContextDecidesReloadingAndAttacking)
{
    struct Case
    {
        const char* mName;
        int32_t mReload;
        int32_t mAttack;
        float mClip;
        bool mSpare;
        bool mShouldReload;
        bool mMayAttack;
        bool mAtWill;
    };
    // Reload mode 1 starts at the low-ammo mark, here 0.5 and including it; mode 2 still waits at
    // 0.02 and reloads at 0.01; 0 does not reload even an empty clip, and 3 does so even with a
    // full one. Without spare rounds mode 1 does not reload. Attack mode 0 forbids attacking, 1
    // allows it but not at will, and 2 allows both.
    const Case cases[] = {
        {"normal at the low-ammo mark", 1, 2, 0.5f, true, true, true, true},
        {"normal above it", 1, 2, 0.51f, true, false, true, true},
        {"deplete at 0.01", 2, 1, 0.01f, true, true, true, false},
        {"deplete at 0.02 below the low-ammo mark", 2, 1, 0.02f, true, false, true, false},
        {"never", 0, 0, 0.0f, true, false, false, false},
        {"no spare rounds", 1, 2, 0.0f, false, false, true, true},
        {"another mode always reloads", 3, 2, 1.0f, true, true, true, true},
    };
    Counted<AIContextResource> context(mLevel.Make<AIContextResource>("Context"));
    // A new individual knows no threats, so the context for that level is the current one. The
    // cases then change the context itself, without a think in between.
    mConfiguration->mNoThreatsContext.Reset(context.Get());
    Thing& me = AddThing(Vector3());
    AIIndividual& individual = AddIndividual(me);
    TestAIWeapon& weapon = BodyOf(individual).AddWeapon();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        context->mReload = c.mReload;
        context->mAttack = c.mAttack;
        weapon.mClip = c.mClip;
        weapon.mSpare = c.mSpare;
        ASSERT_EQ(individual.GetCurrentContext(), context.Get());
        EXPECT_EQ(individual.ShouldReload(), c.mShouldReload);
        EXPECT_EQ(individual.MayAttack(), c.mMayAttack);
        EXPECT_EQ(individual.MayAttackAtWill(), c.mAtWill);
    }
}

TEST_F(Individual, PosturesResolveToStandingOrCrouched)
{
    struct Case
    {
        const char* mName;
        bool mHasPosture;
        int32_t mBody;
        int32_t mAsked;
        int32_t mResolved;
    };
    // With a posture facet, prone becomes crouched, and any takes the body's own posture first, so
    // a prone body gives crouched and one with no definite posture gives standing. Without the
    // facet the asked posture comes back unchanged.
    const Case cases[] = {
        {"prone asks for crouched", true, AIPosture::kStanding, AIPosture::kProne, AIPosture::kCrouched},
        {"any on a standing body", true, AIPosture::kStanding, AIPosture::kAny, AIPosture::kStanding},
        {"any on a prone body", true, AIPosture::kProne, AIPosture::kAny, AIPosture::kCrouched},
        {"any on a body without posture", true, AIPosture::kAny, AIPosture::kAny, AIPosture::kStanding},
        {"no posture facet keeps prone", false, AIPosture::kStanding, AIPosture::kProne, AIPosture::kProne},
    };
    Thing& me = AddThing(Vector3());
    AIIndividual& individual = AddIndividual(me);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        BodyOf(individual).mHasPosture = c.mHasPosture;
        BodyOf(individual).mPosture = c.mBody;
        EXPECT_EQ(individual.ResolvePosture(AIPosture::Get(c.mAsked)).mId, c.mResolved);
    }
}

// Without a resource the one weapon in hand may fire, but no weapon is chosen among all.
TEST_F(Individual, WithoutAResourceCanFireAtButNotWithAnyWeapon)
{
    Thing& me = AddThing(Vector3());
    Thing& enemy = AddThing(Vector3(0.0f, 5.0f, 0.0f), true);
    // Made and attached by hand, since AddIndividual would supply the fixture's resource.
    Counted<AIIndividual> bare(new AIIndividual());
    Counted<SoldierBody> body(new SoldierBody());
    body->mThing = &me;
    body->AddWeapon();
    bare->Attach(body.Get(), Ref(me), true);
    AIThreat threat;
    threat.mObject = Ref(enemy);
    EXPECT_TRUE(bare->CanFireAt(threat, AIIndividual::kAttackMoving, true));
    EXPECT_FALSE(bare->CanFireAtWithAnyWeapon(threat, AIIndividual::kAttackMoving));
}

TEST_F(Individual, FireTestsFollowAmmunitionRangeAndTraverse)
{
    struct Case
    {
        const char* mName;
        float mClip;
        float mDistance;
        bool mFixedMount;
        float mHeadingLimit;
        bool mCanFireStrict;
        bool mAnyWeapon;
    };
    // CanFireAt looks at ammunition and range but not at a fixed mount's traverse; the choice
    // among weapons tests that too. The negative distance puts the enemy behind, at heading pi,
    // outside the limits of -0.5 to 0.5, so the last row differs between the two.
    const Case cases[] = {
        {"loaded, in range", 1.0f, 5.0f, false, 1.0f, true, true},
        {"empty clip", 0.0f, 5.0f, false, 1.0f, false, false},
        {"beyond the maximum range", 1.0f, 12.0f, false, 1.0f, false, false},
        {"a fixed mount with the target inside its traverse", 1.0f, 5.0f, true, 0.5f, true, true},
        {"a fixed mount facing away", 1.0f, -5.0f, true, 0.5f, true, false},
    };
    // A weapon preference that always allows the test weapon.
    auto* preference = mLevel.Make<AIWeaponPreference>("TestPreference");
    preference->mWeaponId = String("Test");
    preference->mPreference = AssembleConditional("result 1");
    // The choice among all weapons goes by the resource's preferences; with one that always yields
    // 1 for the test weapon, a refusal in the table comes from the case's own values.
    AddCounted(mResource->mPreferences, preference);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        Thing& me = AddThing(Vector3());
        Thing& enemy = AddThing(Vector3(0.0f, c.mDistance, 0.0f), true);
        AIIndividual& individual = AddIndividual(me);
        SoldierBody& body = BodyOf(individual);
        body.AddWeapon().mClip = c.mClip;
        body.mFixedMount = c.mFixedMount;
        body.mHeadings = FloatRange(-c.mHeadingLimit, c.mHeadingLimit);
        AIThreat threat;
        threat.mObject = Ref(enemy);
        EXPECT_EQ(individual.CanFireAt(threat, AIIndividual::kAttackMoving, true), c.mCanFireStrict);
        EXPECT_EQ(individual.CanFireAtWithAnyWeapon(threat, AIIndividual::kAttackMoving), c.mAnyWeapon);
    }
}

TEST_F(Individual, IdleObjectsMatchTheirPatternsIgnoringCase)
{
    struct Case
    {
        std::vector<const char*> mPatterns;
        const char* mName;
        bool mAllowed;
    };
    // A pattern may match anywhere in the name: bench is found in ParkBENCH2 whatever the case.
    // Neither bench nor crate occurs in Barrel, so it is refused.
    const Case cases[] = {
        {{}, "", true},
        {{"*"}, "Bench", true},
        {{"*"}, "", false},
        {{"bench"}, "ParkBENCH2", true},
        {{"bench", "crate"}, "Barrel", false},
    };
    Thing& me = AddThing(Vector3());
    AIIndividual& individual = AddIndividual(me);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        Array<String> patterns;
        for (const char* pattern : c.mPatterns)
        {
            patterns.Add(String(pattern));
        }
        individual.SetAllowedIdleObjects(patterns);
        EXPECT_EQ(individual.IsIdleObjectAllowed(String(c.mName)), c.mAllowed);
    }
}

TEST_F(Individual, CanAimAtTestsTheAimingLimitsAndRefusesItsOwnPlace)
{
    Thing& me = AddThing(Vector3());
    Thing& ahead = AddThing(Vector3(0.0f, 5.0f, 0.0f), true);
    Thing& behind = AddThing(Vector3(0.0f, -5.0f, 0.0f), true);
    Thing& same = AddThing(Vector3(), true);
    AIIndividual& individual = AddIndividual(me);
    // Headings run from 0 along +y; behind is pi.
    BodyOf(individual).mHeadings = FloatRange(0.0f, 1.0f);
    // Ahead has heading 0, the lower end of the range 0 to 1, so the limit itself is allowed.
    EXPECT_TRUE(individual.CanAimAt(Ref(ahead)));
    EXPECT_FALSE(individual.CanAimAt(Ref(behind)));
    // A target at the individual's own position has no direction to aim in.
    EXPECT_FALSE(individual.CanAimAt(Ref(same)));
    BodyOf(individual).mHasWeapons = false;
    EXPECT_FALSE(individual.CanAimAt(Ref(ahead)));
}

} // namespace individual_test
