/*
 * Drives the game's own skills on a fake body and compares what they write with values worked out
 * by hand. Idling draws from two generators, the AI manager's and the global one; the tests set
 * their states, log the AI draws by site and repeat the recurrence to predict timers and look
 * targets. The fixture makes the manager current before skills are added, and removes the skills
 * before it releases the manager.
 */
#include "ai/AILibrary.h"
#include "ai/agents/AIRandom.h"
#include "ai/bodies/AIAngles.h"
#include "ai/bodies/AIBodyGoalContainer.h"
#include "ai/bodies/game/AIManagerZor.h"
#include "ai/bodies/goals/AIBodyGoal.h"
#include "ai/bodies/skills/AISkillCollectObjectZor.h"
#include "ai/bodies/skills/AISkillIdleZor.h"
#include "base/math/Random.h"
#include "core/object/ClassRegistry.h"
#include "entity/services/AICollectableObject.h"
#include "tests/ai/AITestAgents.h"
#include "tests/ai/bodies/skills/GameSkillTestBody.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

using AIAngles::kPi;

constexpr float kStep = 1.0f / 30.0f;

// Every draw of the AI generator: its site and the state before it.
struct DrawLog
{
    struct Draw
    {
        std::string site;
        uint32_t state;
    };

    // The hook holds this object's address, so a log must not be copied or moved while it is in
    // use, and the destructor has to unhook it before the address goes stale. Earlier draws are
    // not recorded.
    DrawLog() { AIRandom::SetDrawHook(&Note, this); }
    ~DrawLog() { AIRandom::SetDrawHook(nullptr, nullptr); }
    // Static because the hook is a plain function; the context pointer is the way back to the log.
    static void Note(void* context, const char* site, uint32_t state)
    {
        static_cast<DrawLog*>(context)->draws.push_back({site, state});
    }
    std::vector<std::string> Sites() const
    {
        std::vector<std::string> sites;
        for (const Draw& draw : draws)
        {
            sites.push_back(draw.site);
        }
        return sites;
    }

    std::vector<Draw> draws;
};

uint32_t Next(uint32_t state)
{
    // One step of a linear congruential generator; the unsigned arithmetic wraps modulo 2^32, as
    // the recurrence needs. The first draw after seeding uses the seed itself, the second
    // Next(seed), the third Next(Next(seed)).
    return state * AIRandom::kMultiplier + AIRandom::kIncrement;
}

// A minimal object to collect: it has no entity and leaves the bounds it is handed untouched.
class Collectable : public AICollectableObject
{
public:
    String GetCollectableName() override { return "Flag"; }
    void GetCollectableBounds(Box&) override {}
    Entity* GetCollectableEntity() override { return nullptr; }
};

// The test body under a container with the game skills' goals, and the game's AI manager current for its
// generator.
class GameSkills : public testing::Test
{
protected:
    GameSkills()
    {
        // Registration comes first because the manager is created by class name.
        RegisterAI();
        SendCreateCallback created(mLevel.Get());
        mAI.Reset(RttiCast<AIManagerZor>(ClassRegistry::CreateObjectByName(String("AIManagerZor"), created)));
        AIManager::SetCurrent(mAI.Get());
        mBody.Reset(new GameSkillTestBody);
        for (AIBodyGoal* goal :
             std::initializer_list<AIBodyGoal*>{new AIBodyGoalCollectObject, new AIBodyGoalIdle, new AIBodyGoalMove})
        {
            mContainer.AddGoal(goal);
        }
        mContainer.SetBody(mBody.Get());
    }
    ~GameSkills() override
    {
        // The order matters: the current pointer is cleared first so that nothing finds a manager
        // on its way out, then the skills go, then the manager, while the level it was created in
        // still exists.
        AIManager::SetCurrent(nullptr);
        mContainer.ClearSkills();
        mAI.Reset();
    }
    template <class Skill>
    Skill* AddSkill(const char* className)
    {
        Array<Counted<AISkillBase>> made;
        AISkillBase* skill = AIBodyGoalContainer::CreateSkill(made, String(className), mBody.Get());
        EXPECT_NE(skill, nullptr) << className;
        mContainer.AddSkills(made);
        return RttiCast<Skill>(skill);
    }
    const ControlState& Frame()
    {
        mTime += kStep;
        mContainer.Update(AIFrameTime{mTime, kStep});
        return mBody->GetControlState();
    }

    AILevelDatabase mLevel;
    Counted<AIManagerZor> mAI;
    Counted<GameSkillTestBody> mBody;
    AIBodyGoalContainer mContainer;
    float mTime = 0.0f;
};

TEST_F(GameSkills, EverySkillIsMadeByItsNameAndTheEngineOnesAreAbstract)
{
    struct Case
    {
        const char* name;
        bool made;
    };
    const Case cases[] = {
        {"AISkillAimAt", false},           {"AISkillLookAt", false},   {"AISkillLoadWeapon", false},
        {"AISkillTurnOnSpot", false},      {"AISkillAimAtZor", true},  {"AISkillAimOnSpotZor", true},
        {"AISkillCollectObjectZor", true}, {"AISkillFloat", true},     {"AISkillIdleZor", true},
        {"AISkillLoadWeaponZor", true},    {"AISkillLookAtZor", true}, {"AISkillLookOnSpotZor", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The abstract classes are registered too, so finding a class does not tell whether a
        // skill can be made from it. Asking for an abstract one returns null.
        EXPECT_NE(ClassRegistry::FindClass(String(c.name)), nullptr);
        Array<Counted<AISkillBase>> made;
        EXPECT_EQ(AIBodyGoalContainer::CreateSkill(made, String(c.name), mBody.Get()) != nullptr, c.made);
    }
}

TEST_F(GameSkills, CollectingHoldsTheActionButtonAndAGoneObjectCompletesTheGoal)
{
    AddSkill<AISkillCollectObjectZor>("AISkillCollectObjectZor");
    auto* goal = mContainer.FindGoal<AIBodyGoalCollectObject>();
    Collectable flag;
    goal->mObject = &flag;
    mContainer.SetGoal<AIBodyGoalCollectObject>(3);
    const ControlState& control = Frame();
    EXPECT_TRUE(control.mUseButton.IsPressed());
    (void)Frame();
    // Pressed in the first frame becomes held in the second because the skill asks for the button
    // in both.
    EXPECT_TRUE(control.mUseButton.IsHeld());
    EXPECT_FALSE(goal->GetDone());
    // Stands for an object that has gone. The goal has to complete, or it would stay posted with
    // nothing to collect. It also drops the pointer to the local flag before that goes out of
    // scope.
    goal->mObject = nullptr;
    (void)Frame();
    EXPECT_TRUE(goal->GetDone());
}

TEST_F(GameSkills, FloatingMovesAlongTheGoalsVectorInTheBodysAxes)
{
    // The pooled goal is read whatever slot holds it (the test body cannot walk, so a posted move goal is done).
    auto* skill = AddSkill<AISkillBase>("AISkillFloat");
    auto* goal = mContainer.FindGoal<AIBodyGoalMove>();
    struct Case
    {
        float heading;
        Vector3 move;
        float forward;
        float sideways;
        float vertical;
    };
    const Case cases[] = {
        {0.0f, Vector3(1.0f, 2.0f, 3.0f), 2.0f, 1.0f, 3.0f},
        {kPi / 2.0f, Vector3(1.0f, 2.0f, 3.0f), -1.0f, 2.0f, 3.0f},
        // No number: nothing is written.
        {0.0f, Vector3(NAN, 0.0f, 0.0f), 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.heading);
        mBody->mAnswers.mHeading = c.heading;
        goal->mMoveVector = c.move;
        ControlState& control = mBody->GetControlState();
        // Removes the previous case's values, so the zeros expected for NAN mean that nothing was
        // written.
        AIBodyZor::ClearUpdateRequests(control);
        // Called directly with no goal posted; the skill finds the move goal through the
        // container.
        skill->Update(AIFrameTime{}, mContainer);
        // Forward is -x * sin(h) + y * cos(h) and sideways is x * cos(h) + y * sin(h). At a
        // heading of pi/2 the vector (1, 2, 3) gives -1 and 2; the height passes through
        // unrotated.
        EXPECT_NEAR(control.mForward, c.forward, 1e-5f);
        EXPECT_NEAR(control.mStrafe, c.sideways, 1e-5f);
        EXPECT_NEAR(control.mMoveAux, c.vertical, 1e-5f);
    }
}

TEST_F(GameSkills, IdlingDrawsItsTimesFromTheAIGeneratorAndItsLookTargetsFromTheGlobalOne)
{
    auto* idle = AddSkill<AISkillIdleZor>("AISkillIdleZor");
    mBody->mLookHeadingRange = FloatRange(-1.0f, 1.0f);
    mBody->mLookPitchRange = FloatRange(-0.4f, 0.4f);
    mBody->mHeading = 0.5f;
    const uint32_t aiState = 12345u;
    const uint32_t globalState = 777u;
    // Both generators are set before the goal is posted, because the first frame already draws
    // from them.
    mAI->GetRandom().SetState(aiState);
    SetRandomSeed(globalState);
    DrawLog log;
    mContainer.SetGoal<AIBodyGoalIdle>(6);
    const ControlState& control = Frame();
    // The order of the sites matters as much as their number: each draw advances the shared state,
    // so swapping two would change both values.
    EXPECT_EQ(log.Sites(), (std::vector<std::string>{"AISkillIdleZor stand", "AISkillIdleZor look time",
                                                     "AISkillIdleZor look speed"}));
    EXPECT_EQ(control.mWantedStance, ControlState::kStanceStanding);
    EXPECT_EQ(control.mPosture, ControlState::kPostureIdle);
    // Standing lasts 10 to 25 s, counted down from the first update on.
    EXPECT_FLOAT_EQ(idle->GetStateTimer(), UnitFloat(aiState) * 15.0f + 10.0f - kStep);
    EXPECT_FLOAT_EQ(idle->GetLookTimer(), UnitFloat(Next(aiState)) * 10.0f + 5.0f);
    EXPECT_FLOAT_EQ(idle->GetLookSpeed(), UnitFloat(Next(Next(aiState))) * 0.15f + 0.05f);
    // Two draws of the global generator place the look: half the heading range about the body, three quarters of
    // the pitch range below the horizon.
    EXPECT_FLOAT_EQ(idle->GetLookHeadingTarget(), (-1.0f + 2.0f * UnitFloat(globalState)) * 0.5f + 0.5f);
    EXPECT_FLOAT_EQ(idle->GetLookPitchTarget(), (-0.4f + 0.4f * UnitFloat(Next(globalState))) * 0.75f);
    // RandomStep returns the state from before it advances, so this value means that exactly two
    // draws came before it.
    EXPECT_EQ(RandomStep(), Next(Next(globalState)));
    EXPECT_NE(control.mYawInput, 0.0f);
    EXPECT_EQ(control.mAbsoluteAim, 0);

    // Nothing more is drawn until a timer runs out.
    log.draws.clear();
    // Sixty frames are 2 s, short of the shortest look time, 5 s, and the shortest stand, 10 s.
    for (int frame = 0; frame < 60; ++frame)
    {
        (void)Frame();
    }
    EXPECT_TRUE(log.draws.empty());
}

TEST_F(GameSkills, TheNextIdleStateIsChosenByTheTopBitsAndABlendFadesAtThirtyPerSecondLeft)
{
    auto* idle = AddSkill<AISkillIdleZor>("AISkillIdleZor");
    mContainer.SetGoal<AIBodyGoalIdle>(6);
    const ControlState& control = Frame();
    // Run standing out; just before the choice the generator is set so that its top 8 bits give 1 (mod 10): a blend.
    while (idle->GetStateTimer() > kStep)
    {
        (void)Frame();
    }
    const uint32_t blendState = 0x0b000000u; // 11 mod 10
    // Set only now, with at most one step left on the timer: earlier, a new look could draw from
    // the generator and use this state up before the choice.
    mAI->GetRandom().SetState(blendState);
    DrawLog log;
    (void)Frame();
    ASSERT_EQ(idle->GetIdleState(), AISkillIdleZor::kBlend);
    ASSERT_GE(log.draws.size(), 2u);
    EXPECT_EQ(log.draws[0].site, "AISkillIdleZor choose");
    EXPECT_EQ(log.draws[1].site, "AISkillIdleZor blend");
    // The choice took the first draw, so the length comes from the next state and lies between 10
    // and 20 s.
    const float length = UnitFloat(Next(blendState)) * 10.0f + 10.0f;
    EXPECT_FLOAT_EQ(idle->GetStateTimer(), length);
    // The look timer gets the blend's length too, but unlike the state timer it loses a step in
    // this same frame.
    EXPECT_FLOAT_EQ(idle->GetLookTimer(), length - kStep);
    EXPECT_FLOAT_EQ(control.mAnimValue, 10.0f * kStep);
    // Rising at 10 per second, then down to 0 at 30 per second that remains.
    int fading = 0;
    while (idle->GetIdleState() == AISkillIdleZor::kBlend && idle->GetStateTimer() > kStep)
    {
        (void)Frame();
        const float remaining = idle->GetStateTimer();
        // Keeps to the tail, where the falling line is the lower one: even the shortest blend, 10
        // s, has risen to 80 with 2 s left, while the fall allows 60.
        if (30.0f * remaining < 100.0f && remaining < 2.0f)
        {
            ++fading;
            ASSERT_FLOAT_EQ(control.mAnimValue, 30.0f * remaining) << remaining;
        }
    }
    // Two seconds hold about 60 frames, so this makes sure that the check in the loop really ran.
    EXPECT_GT(fading, 50);
    // At most one step is left when the loop ends, and 30 * 1/30 is 1, so the value is close to 0
    // before the next state takes over.
    EXPECT_LT(control.mAnimValue, 1.01f);

    // Top bits 0: the idle gesture, requested every frame while it lasts.
    mAI->GetRandom().SetState(0x64000000u); // 100 mod 10
    (void)Frame();
    ASSERT_EQ(idle->GetIdleState(), AISkillIdleZor::kGesture);
    EXPECT_EQ(control.mTargetSlot, AISkillIdleZor::kIdleGesture);
    // The length is the second draw again, here 5 to 15 s, so the following frame is still inside
    // the gesture.
    EXPECT_FLOAT_EQ(idle->GetStateTimer(), UnitFloat(Next(0x64000000u)) * 10.0f + 5.0f);
    (void)Frame();
    EXPECT_EQ(control.mTargetSlot, AISkillIdleZor::kIdleGesture);
}

} // namespace
