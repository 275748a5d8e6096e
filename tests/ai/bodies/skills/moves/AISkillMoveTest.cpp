// The move skill and the game's gaits: scores, speeds, turns and the control state they write, and the gait the goal
// container keeps for a goal.

#include "ai/bodies/skills/moves/AISkillMove.h"
#include "ai/AILibrary.h"
#include "ai/agents/AIContextResource.h"
#include "ai/bodies/AIAngles.h"
#include "ai/bodies/AIBodyGoalContainer.h"
#include "ai/bodies/AIPosture.h"
#include "ai/bodies/goals/AIBodyGoal.h"
#include "ai/bodies/goals/AIBodyGoalTarget.h"
#include "ai/bodies/skills/moves/AISkillWalkStepZor.h"
#include "ai/bodies/skills/moves/AISkillWalkZor.h"
#include "base/containers/Counted.h"
#include "core/object/ClassDescriptor.h"
#include "tests/ai/AITestAgents.h"
#include "tests/ai/bodies/skills/GameSkillTestBody.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using AIAngles::kPi;
// Frame step of 1/30 s for the sharp-turn test, the one test that sets mStep itself.
constexpr float kStep = 1.0f / 30.0f;

using Context = AIContextResource::SkillContext;

// A game body that also moves (speeds and turn from fields) and stands in a posture, at a position of its own.
class GaitBody : public GameSkillTestBody, public AIBodyMoveFacet, public AIBodyPostureFacet
{
public:
    // The interface wants a mutable pointer out of a const method, hence the cast.
    AIBodyInterface* GetBody() const override { return const_cast<GaitBody*>(this); }
    Vector3 GetPosition() const override { return mPosition; }
    AIBodyMoveFacet* GetMoveFacet() override { return this; }
    const AIBodyMoveFacet* GetMoveFacet() const override { return this; }
    // Null stands for a body without postures. Both overloads test the same flag, so const and
    // mutable callers get the same answer.
    AIBodyPostureFacet* GetPostureFacet() override { return mHasPosture ? this : nullptr; }
    const AIBodyPostureFacet* GetPostureFacet() const override { return mHasPosture ? this : nullptr; }

    // Velocity and turn rate stay zero, so one Update starts from rest whatever ran before it; the
    // test sets only the limits.
    Vector3 GetVelocity() const override { return {}; }
    float GetMaxSpeed() const override { return mMaxSpeed; }
    float GetTurnRate() const override { return 0.0f; }
    float GetMaxTurnSpeed() const override { return mMaxTurn; }
    bool MovesOnGround() const override { return true; }
    const AIPosture& GetPosture() const override { return AIPosture::Get(mPosture); }

    Vector3 mPosition;
    float mMaxSpeed = 10.0f;
    float mMaxTurn = 2.0f;
    bool mHasPosture = true;
    int32_t mPosture = AIPosture::kStanding;
};

// A body, its container with the move and aim goals pooled, and a manager whose game time the test sets.
struct GaitRig
{
    // The members are built before this body runs, so the manager and body already exist here.
    // Both goals are pooled once, because Move() and Aim() dereference what FindGoal returns
    // without a null test.
    GaitRig()
    {
        RegisterAI();
        AIManager::SetCurrent(manager.Get());
        // Game time starts at 0, so the times a test sets later are absolute seconds.
        manager->ResetClocks(0.0f);
        container.AddGoal(new AIBodyGoalMove());
        container.AddGoal(new AIBodyGoalAimAt());
        container.SetBody(body.Get());
    }
    // The current manager is cleared here, before the members are destroyed, so the global pointer
    // does not outlast the rig's reference.
    ~GaitRig() { AIManager::SetCurrent(nullptr); }

    AIBodyGoalMove& Move() { return *container.FindGoal<AIBodyGoalMove>(); }
    AIBodyGoalAimAt& Aim() { return *container.FindGoal<AIBodyGoalAimAt>(); }

    // A straight path from the body along the direction, of that length.
    void StraightPath(const Vector3& direction, float length)
    {
        // Freeing first makes the path exactly two points; a second call replaces the old path and
        // does not extend it.
        Move().mPath.Free();
        Move().mPath.AddPoint(body->mPosition, 1.0f);
        Move().mPath.AddPoint(body->mPosition + direction * length, 1.0f);
        // The move vector's length scales the speed, so the direction should be a unit vector. A
        // test that wants another vector must set it after this call, which overwrites it.
        Move().mMoveVector = direction;
    }

    // Takes the class name without its "AISkill" prefix and creates the skill into the rig's list,
    // in call order. The cast is unchecked, so the name must be that of a move skill; a null
    // result stays null for the caller to assert on.
    AISkillMove* Make(const char* name)
    {
        AISkillBase* skill =
            AIBodyGoalContainer::CreateSkill(skills, String((std::string("AISkill") + name).c_str()), body.Get());
        return static_cast<AISkillMove*>(skill);
    }

    // Declaration order matters: members are destroyed in reverse, so the skills and the container
    // go before the body whose raw pointer they were given, and the manager goes last.
    Counted<RecordingAIManagerBase> manager{new RecordingAIManagerBase()};
    Counted<GaitBody> body{new GaitBody()};
    AIBodyGoalContainer container;
    Array<Counted<AISkillBase>> skills;
};

// The body faces +y, which is heading 0, and headings grow to the left: kLeft is a quarter turn at
// +pi/2, kBehind half a turn.
const Vector3 kAhead(0.0f, 1.0f, 0.0f);
const Vector3 kBehind(0.0f, -1.0f, 0.0f);
const Vector3 kLeft(-1.0f, 0.0f, 0.0f);

TEST(AISkillMoveScore, ContextFacingTargetAndGaitRulesAddUp)
{
    struct Case
    {
        const char* name;
        const char* skill;
        int32_t context;
        Vector3 travel;
        float pathLength;
        // A negative cap means no cap.
        float speedCap;
        // The whole sum. A gait in its context, facing the way, scores 200 + 5 + 20 = 225; out of
        // context it loses 100 and gets 125. Facing the wrong way loses the 5, giving 220, and a
        // quarter turn off keeps 3 of them, giving 223. An aggressive sprint with a high enough
        // cap gains 50 more, 275. A gait that its own rule excludes scores 0, not a reduced sum.
        int32_t expected;
    };
    const Case cases[] = {
        {"forward gait facing the way: context, facing 5 and target 20", "WalkForwardZor", Context::kSkillCautious,
         kAhead, 10.0f, -1.0f, 225},
        {"backward gait facing away from the way", "WalkBackwardZor", Context::kSkillCautious, kAhead, 1.0f, -1.0f,
         220},
        {"backward gait for a way behind", "WalkBackwardZor", Context::kSkillCautious, kBehind, 1.0f, -1.0f, 225},
        {"forward gait for a way behind", "WalkForwardZor", Context::kSkillCautious, kBehind, 1.0f, -1.0f, 220},
        {"half a turn off gives 3 of the 5", "WalkForwardZor", Context::kSkillCautious, kLeft, 10.0f, -1.0f, 223},
        {"a step out of context", "WalkLeftZor", Context::kSkillRelaxed, kLeft, 3.0f, -1.0f, 125},
        {"a side step for a short path", "WalkLeftZor", Context::kSkillCautious, kLeft, 3.9f, -1.0f, 225},
        {"no side step for a path of 4 m", "WalkLeftZor", Context::kSkillCautious, kLeft, 4.0f, -1.0f, 0},
        {"no side step for a path of 4 m, right", "WalkRightZor", Context::kSkillCautious, kLeft, 6.0f, -1.0f, 0},
        {"aggressive sprint without a cap", "SprintZor", Context::kSkillAggressive, kAhead, 10.0f, -1.0f, 0},
        {"aggressive sprint capped at the normal speed", "SprintZor", Context::kSkillAggressive, kAhead, 10.0f, 3.0f,
         0},
        {"aggressive sprint capped above it", "SprintZor", Context::kSkillAggressive, kAhead, 10.0f, 5.0f, 275},
        {"hurried sprint scores as a plain move", "SprintZor", Context::kSkillHurried, kAhead, 10.0f, -1.0f, 225},
        {"sprint out of context", "SprintZor", Context::kSkillCautious, kAhead, 10.0f, -1.0f, 125},
        {"driving accepts any context", "DriveZor", Context::kSkillPanic, kAhead, 10.0f, -1.0f, 225},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new rig for each case, since a skill keeps state between calls that would otherwise
        // leak into the next score.
        GaitRig rig;
        AISkillMove* skill = rig.Make(c.skill);
        ASSERT_NE(skill, nullptr);
        rig.container.SetContext(c.context);
        rig.StraightPath(c.travel, c.pathLength);
        rig.Move().mSpeedCap = c.speedCap;
        // Score is handed the goal directly, so the goal need not be set in the container first.
        EXPECT_EQ(skill->Score(&rig.Move(), rig.container), c.expected);
    }
}

TEST(AISkillMoveScore, TheInRangeBonusOutlivesTheTargetOnlyForItsGrace)
{
    struct Case
    {
        const char* name;
        float start;
        float lastInRange;
        float now;
        bool running;
        bool bonus;
    };
    // The grace is less than one second since the target was last in range: 1.4 - 0.5 = 0.9 s
    // keeps the bonus, 1.5 - 0.5 = 1.0 s loses it. In the third case only 0.5 s have passed, but
    // the skill has run for 2.5 s, and that alone ends the grace. A skill that was never started
    // has no grace.
    const Case cases[] = {
        {"just lost", 0.0f, 0.5f, 1.4f, true, true},
        {"lost a second ago", 0.0f, 0.5f, 1.5f, true, false},
        {"past the first 2.5 s of running", 0.0f, 2.0f, 2.5f, true, false},
        {"not running", 0.0f, 0.5f, 1.0f, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GaitRig rig;
        AISkillMove* skill = rig.Make("WalkLeftZor");
        rig.container.SetContext(Context::kSkillCautious);
        rig.StraightPath(kLeft, 2.0f);
        rig.container.SetGoal<AIBodyGoalMove>(3);
        if (c.running)
        {
            AIFrameTime frame;
            // The running time counts from this frame time, while the scores below go by the
            // manager's clock; both start from 0.
            frame.mTime = c.start;
            skill->Start(frame, rig.container, &rig.Move());
        }
        // Ahead of the body (within the step's 90 degrees), then behind it.
        rig.Aim().SetTarget(Vector3(0.0f, 10.0f, 1.5f), Vector3(), 0.5f);
        rig.container.SetGoal<AIBodyGoalAimAt>(6);
        // The clock must be set before the first score, because that call is what notes when the
        // target was last in range.
        rig.manager->ResetClocks(c.lastInRange);
        const int32_t inRange = skill->Score(&rig.Move(), rig.container);
        rig.Aim().SetTarget(Vector3(0.0f, -10.0f, 1.5f), Vector3(), 0.5f);
        rig.manager->ResetClocks(c.now);
        const int32_t later = skill->Score(&rig.Move(), rig.container);
        // Context, facing and path are the same in both scores, so they cancel out and the
        // difference is the bonus alone.
        EXPECT_EQ(inRange - later, c.bonus ? 0 : AISkillMove::kInRangePoints);
    }
}

TEST(AISkillMoveUpdate, SpeedHonoursCapFactorVectorAndBraking)
{
    struct Case
    {
        const char* name;
        const char* skill;
        float pathLength;
        float speedCap;
        float speedFactor;
        float vectorLength;
        float expected;
    };
    // Walking forward: 1 to 3 m/s and 6 m/s^2, braking over 0.75 m. Driving at 10 m/s full, 6 cautious, 1 m/s^2, so
    // braking over 18 m, and stopping 0.1 m short.
    const Case cases[] = {
        {"no cap", "WalkForwardZor", 20.0f, -1.0f, 1.0f, 1.0f, 3.0f},
        {"a cap below the maximum", "WalkForwardZor", 20.0f, 2.0f, 1.0f, 1.0f, 2.0f},
        {"a cap below the minimum", "WalkForwardZor", 20.0f, 0.5f, 1.0f, 1.0f, 1.0f},
        {"a speed factor", "WalkForwardZor", 20.0f, -1.0f, 0.5f, 1.0f, 1.5f},
        {"a move vector of length 0.5", "WalkForwardZor", 20.0f, -1.0f, 1.0f, 0.5f, 1.5f},
        {"half the braking distance left", "WalkForwardZor", 0.375f, -1.0f, 1.0f, 1.0f, 2.0f},
        {"driving, braking halfway", "DriveZor", 9.1f, -1.0f, 1.0f, 1.0f, 3.05f},
        {"driving inside the stop distance", "DriveZor", 0.05f, -1.0f, 1.0f, 1.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GaitRig rig;
        AISkillMove* skill = rig.Make(c.skill);
        rig.container.SetContext(Context::kSkillCautious);
        rig.StraightPath(kAhead, c.pathLength);
        // Set after StraightPath, which has just stored the unit direction here.
        rig.Move().mMoveVector = kAhead * c.vectorLength;
        rig.Move().mSpeedCap = c.speedCap;
        rig.Move().mSpeedFactor = c.speedFactor;
        // Update gets only the container, so the move goal has to be set there for the skill to
        // find it.
        rig.container.SetGoal<AIBodyGoalMove>(3);
        AIFrameTime frame;
        skill->Update(frame, rig.container);
        EXPECT_NEAR(skill->GetSpeed(), c.expected, 1e-4f);
        EXPECT_EQ(skill->GetTurnRateNow(), 0.0f) << "facing the way needs no turn";
        EXPECT_TRUE(skill->IsAligned());
    }
}

TEST(AISkillMoveUpdate, ControlStateOfTurnsModesAndButtons)
{
    struct Case
    {
        const char* name;
        const char* skill;
        int32_t context;
        Vector3 travel;
        float maxSpeed;
        uint8_t moveBefore;
        int32_t modeBefore;
        // Expected.
        uint8_t turnOnSpot;
        // A negative value means the skill's own computed speed is expected, for the case whose
        // speed is not written out in the table.
        float forward;
        uint8_t moveButton;
        uint8_t stepButton;
        float strafe;
        int32_t mode;
    };
    const int32_t kIdle = ControlState::kPostureIdle;
    const int32_t kAlert = ControlState::kPostureTactical;
    const int32_t kCombat = ControlState::kPostureCombat;
    const Case cases[] = {
        {"walking a right angle off is a sharp turn", "WalkForwardZor", Context::kSkillCautious, kLeft, 10.0f, 0,
         kAlert, 1, 1.0f, 1, 0, 0.0f, kAlert},
        {"stepping a right angle off is a sharp turn", "WalkBackwardZor", Context::kSkillCautious, kLeft, 10.0f, 0,
         kIdle, 1, 0.6f, 0, 1, 2.0f, kAlert},
        {"stepping left along the way", "WalkLeftZor", Context::kSkillCautious, kLeft, 10.0f, 0, kCombat, 0, 3.0f, 0, 1,
         -1.0f, kCombat},
        {"driving a right angle off is no sharp turn", "DriveZor", Context::kSkillCautious, kLeft, 10.0f, 0, kAlert, 0,
         -1.0f, 1, 0, 0.0f, kAlert},
        {"driving below 0.2 releases the move button", "DriveZor", Context::kSkillCautious, kAhead, 0.15f, 1, kAlert, 0,
         0.1f, 0, 0, 0.0f, kAlert},
        {"a sharp turn in a vehicle leaves the move button", "DriveZor", Context::kSkillCautious, kBehind, 10.0f, 1,
         kAlert, 0, 0.1f, 1, 0, 0.0f, kAlert},
        {"relaxed and slow walks idle", "WalkForwardZor", Context::kSkillRelaxed, kAhead, 10.0f, 0, kAlert, 0, 3.0f, 1,
         0, 0.0f, kIdle},
        {"cautious and slow keeps the mode", "WalkForwardZor", Context::kSkillCautious, kAhead, 10.0f, 0, kCombat, 0,
         3.0f, 1, 0, 0.0f, kCombat},
        {"sprinting makes an idle actor alert", "SprintZor", Context::kSkillHurried, kAhead, 10.0f, 0, kIdle, 0, 6.0f,
         1, 0, 0.0f, kAlert},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GaitRig rig;
        rig.body->mMaxSpeed = c.maxSpeed;
        AISkillMove* skill = rig.Make(c.skill);
        rig.container.SetContext(c.context);
        rig.StraightPath(c.travel, 20.0f);
        rig.container.SetGoal<AIBodyGoalMove>(3);
        ControlState& control = rig.body->GetControlState();
        // The button and the mode are seeded so that "left alone" can be told from "written": from
        // a button held down, the sharp turn in a vehicle must still show 1 and the slow drive 0.
        control.mMoving.mDown = c.moveBefore;
        control.mPosture = c.modeBefore;
        AIFrameTime frame;
        skill->Update(frame, rig.container);
        EXPECT_EQ(control.mTurnToHeading, c.turnOnSpot);
        if (c.forward >= 0.0f)
        {
            EXPECT_NEAR(control.mForward, c.forward, 1e-4f);
        }
        else
        {
            EXPECT_NEAR(control.mForward, skill->GetSpeed(), 1e-6f) << "the computed speed";
        }
        EXPECT_EQ(control.mMoving.mDown, c.moveButton);
        EXPECT_EQ(control.mAuxPairA.mDown, c.stepButton);
        EXPECT_EQ(control.mStrafe, c.strafe);
        EXPECT_EQ(control.mPosture, c.mode);
        // Only the drive a right angle off gets here. Its turn is the plain rate, which need not
        // fit in -1 to 1; in the other cases the control takes a fraction of the fastest turn.
        if (std::string(c.skill) == "DriveZor" && c.turnOnSpot == 0 && c.forward < 0.0f)
        {
            EXPECT_EQ(control.mTurn, skill->GetTurnRateNow()) << "a vehicle takes the rate itself";
        }
        else
        {
            EXPECT_GE(control.mTurn, -1.0f);
            EXPECT_LE(control.mTurn, 1.0f);
        }
    }
}

TEST(AISkillMoveUpdate, SharpTurnsHeadForTheWantedHeadingOnTheSpotPastTheTarget)
{
    // Three quarters of a turn to the left; the aim target, when there is one, lies behind to the right.
    struct Case
    {
        const char* name;
        bool target;
        float turn;
    };
    const Case cases[] = {
        {"no target: the short way, left", false, 1.0f},
        {"a target behind to the right: the long way, past it", true, -1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GaitRig rig;
        AISkillMove* skill = rig.Make("WalkForwardZor");
        rig.StraightPath(kAhead, 20.0f);
        // Behind to the left, heading 0.75 pi. It replaces the vector ahead that StraightPath
        // stored, so the path and the wanted heading differ on purpose.
        rig.Move().mMoveVector = Vector3(-1.0f, -1.0f, 0.0f);
        rig.container.SetGoal<AIBodyGoalMove>(3);
        if (c.target)
        {
            // Heading pi + 0.5 is the same as pi - 0.5, about 2.64 rad, to the right. The left
            // turn of 2.36 rad would never face this target; the right turn of 1.25 pi, about 3.93
            // rad, sweeps across it, so the longer way is chosen.
            rig.Aim().SetTarget(AIAngles::DirectionOf(kPi + 0.5f, 0.0f) * 10.0f, Vector3(), 0.5f);
            rig.container.SetGoal<AIBodyGoalAimAt>(6);
        }
        AIFrameTime frame;
        frame.mStep = kStep;
        skill->Update(frame, rig.container);
        const ControlState& control = rig.body->GetControlState();
        EXPECT_EQ(control.mTurnToHeading, 1);
        EXPECT_NEAR(control.mTargetHeading, 0.75f * kPi, 1e-5f);
        EXPECT_FLOAT_EQ(control.mTurn, c.turn) << "the fastest turn, one way or the other";
        EXPECT_EQ(control.mForward, 1.0f) << "the slowest walk while turning";
    }
}

TEST(AISkillMoveChoice, TheContainerKeepsTheGaitTheScoresChoose)
{
    struct Case
    {
        const char* name;
        int32_t context;
        Vector3 travel;
        float pathLength;
        int32_t posture;
        const char* expected;
    };
    // A short way behind gives the backward step 225 against 220 for walking. At 6 m to the left
    // the side steps score 0 while walking forward and backward tie at 223, so the order of the
    // list decides. Crouching bars the steps through CanRun, whatever they would score, and an
    // aggressive sprint without a cap scores 0, which leaves the walk.
    const Case cases[] = {
        {"cautious, a short way behind: step back", Context::kSkillCautious, kBehind, 2.0f, AIPosture::kStanding,
         "AISkillWalkBackwardZor"},
        {"cautious, a short way left: step left", Context::kSkillCautious, kLeft, 3.0f, AIPosture::kStanding,
         "AISkillWalkLeftZor"},
        {"cautious, a long way left: walk, first in the list on a tie", Context::kSkillCautious, kLeft, 6.0f,
         AIPosture::kStanding, "AISkillWalkForwardZor"},
        {"crouched soldiers never step", Context::kSkillCautious, kBehind, 2.0f, AIPosture::kCrouched,
         "AISkillWalkForwardZor"},
        {"relaxed, a way behind: walk", Context::kSkillRelaxed, kBehind, 2.0f, AIPosture::kStanding,
         "AISkillWalkForwardZor"},
        {"hurried: sprint", Context::kSkillHurried, kAhead, 20.0f, AIPosture::kStanding, "AISkillSprintZor"},
        {"aggressive without a cap: walk", Context::kSkillAggressive, kAhead, 20.0f, AIPosture::kStanding,
         "AISkillWalkForwardZor"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GaitRig rig;
        // This order is part of the test: WalkForwardZor comes first and so wins ties.
        for (const char* name : {"WalkForwardZor", "SprintZor", "WalkBackwardZor", "WalkLeftZor", "WalkRightZor"})
        {
            ASSERT_NE(rig.Make(name), nullptr) << name;
        }
        rig.container.AddSkills(rig.skills);
        // The posture, context and path must all be in place before Update, which picks the gait
        // from them.
        rig.body->mPosture = c.posture;
        rig.container.SetContext(c.context);
        rig.StraightPath(c.travel, c.pathLength);
        rig.container.SetGoal<AIBodyGoalMove>(3);
        AIFrameTime frame;
        rig.container.Update(frame);
        const AISkillBase* running = rig.container.FindRunningSkill(&rig.Move());
        ASSERT_NE(running, nullptr);
        // The class name tells which gait won, and unlike the names given to Make it carries the
        // "AISkill" prefix.
        EXPECT_STREQ(running->GetClassDescriptor()->GetName().GetText(), c.expected);
    }
}

TEST(AISkillMoveRun, StepsNeedAStandingBodyOrNoPostureAtAll)
{
    struct Case
    {
        bool hasPosture;
        int32_t posture;
        bool canRun;
    };
    // The last row pairs a prone value with no posture facet: the steps may run because the
    // posture cannot be asked for, so the value is not consulted.
    const Case cases[] = {{true, AIPosture::kStanding, true},
                          {true, AIPosture::kCrouched, false},
                          {true, AIPosture::kProne, false},
                          {false, AIPosture::kProne, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.posture) + (c.hasPosture ? " with postures" : " without postures"));
        GaitRig rig;
        rig.body->mHasPosture = c.hasPosture;
        rig.body->mPosture = c.posture;
        for (const char* name : {"WalkBackwardZor", "WalkLeftZor", "WalkRightZor"})
        {
            EXPECT_EQ(rig.Make(name)->CanRun(rig.container), c.canRun) << name;
        }
        // Walking forward has no posture condition, so it stays available in each row and a
        // crouched or prone body still has a gait.
        EXPECT_TRUE(rig.Make("WalkForwardZor")->CanRun(rig.container));
    }
}

} // namespace
