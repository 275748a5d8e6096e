/*
 * Asks the engine skills which goals they accept, which of them can be made by class name, and how
 * the idle skill shares a body with another skill. The first test questions the skills directly,
 * with no container; the second goes through the class registry and the container's factory; the
 * last puts goals and skills in a container and runs it. Each test calls RegisterAI before it
 * makes a goal or looks up a name.
 */
#include "ai/bodies/skills/AISkillIdle.h"

#include "ai/AILibrary.h"
#include "ai/bodies/AIBodyGoalContainer.h"
#include "ai/bodies/goals/AIBodyGoal.h"
#include "ai/bodies/goals/AIBodyGoalTarget.h"
#include "ai/bodies/skills/AISkillClassTest.h"
#include "ai/bodies/skills/AISkillLookTalk.h"
#include "ai/bodies/skills/AISkillSwitchWeapon.h"
#include "ai/bodies/skills/AISkillTalk.h"
#include "ai/bodies/skills/AISkillUseGun.h"
#include "core/object/ClassRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// The abstract engine skills, made concrete here only to ask what they accept; made directly, registered nowhere.
class AcceptingTalk : public AISkillTalk
{
public:
    void StartLine(const AISignal&) override {}
    bool IsSpeaking() const override { return false; }
};

// CanExecute is left to the base class on purpose: overriding it here would make the acceptance
// table test this stub instead of the engine skill.
class AcceptingSwitch : public AISkillSwitchWeapon
{
public:
    uint32_t GetBodyParts() const override { return AIBodyParts::kWeaponArmsAndHead; }
    bool CanRun(const AIBodyGoalContainer&) const override { return true; }
    bool CanStop(const AIBodyGoalContainer&) const override { return true; }
    void Update(const AIFrameTime&, AIBodyGoalContainer&) override {}
};

class AcceptingGun : public AISkillUseGun
{
public:
    uint32_t GetBodyParts() const override { return AIBodyParts::kWeaponArmsAndHead; }
    void Update(const AIFrameTime&, AIBodyGoalContainer&) override {}
};

// A skill of the whole body for any idle goal, to show what the idle skill leaves free.
class WholeBodySkill : public AISkillBase
{
public:
    void SetBody(AIBodyInterface*) override {}
    uint32_t GetBodyParts() const override { return AIBodyParts::kWholeBody; }
    bool CanRun(const AIBodyGoalContainer&) const override { return true; }
    // The idle skill refuses gesture goals and this one takes nothing else, so the two never
    // compete for a goal, only for body parts.
    bool CanExecute(const AIBodyGoal* goal) const override
    {
        return IsExactClass(goal, AIBodyGoalGesture::StaticClassDescriptor);
    }
    bool CanStop(const AIBodyGoalContainer&) const override { return true; }
    void Update(const AIFrameTime&, AIBodyGoalContainer&) override { ++mUpdates; }

    // Counts the updates this skill was really given, which shows whether it ran beside the idle
    // skill.
    int mUpdates = 0;
};

// A goal of a class derived from the idle goal: not an idle goal to the skills, which take goals by their own class.
class DerivedIdleGoal : public AIBodyGoalIdle
{
    DROVMARK_DECLARE_CLASS(DerivedIdleGoal)
};

DROVMARK_DEFINE_CLASS(DerivedIdleGoal, AIBodyGoalIdle) {}

} // namespace

TEST(EngineSkills, EachTakesExactlyItsOwnGoalClass)
{
    RegisterAI();
    // The class is local to this test, so RegisterAI cannot cover it; it is registered before an
    // instance is made.
    DerivedIdleGoal::EnsureClassRegistered();
    Counted<AISkillIdle> idle(new AISkillIdle());
    Counted<AcceptingTalk> talk(new AcceptingTalk());
    Counted<AcceptingSwitch> change(new AcceptingSwitch());
    Counted<AcceptingGun> gun(new AcceptingGun());
    // Borrowed pointers, kept alive by the Counted holders above. The order must match the columns
    // of Case::accepted, since both are read with the same index.
    const std::vector<AISkillBase*> skills = {idle.Get(), talk.Get(), change.Get(), gun.Get()};
    struct Case
    {
        const char* title;
        AIBodyGoal* goal;
        std::vector<bool> accepted; // idle, talk, switch, gun
    };
    Counted<AIBodyGoal> idleGoal(new AIBodyGoalIdle());
    Counted<AIBodyGoal> derived(new DerivedIdleGoal());
    Counted<AIBodyGoal> talkGoal(new AIBodyGoalTalk());
    Counted<AIBodyGoal> gesture(new AIBodyGoalGesture());
    Counted<AIBodyGoal> select(new AIBodyGoalSelectWeapon());
    Counted<AIBodyGoal> attack(new AIBodyGoalAttack());
    Counted<AIBodyGoal> aim(new AIBodyGoalAimAt());
    // In the row for select weapon only the third column is true, so only skills[2], the switch
    // skill, may accept it. The derived row would fail if a skill accepted subclasses, and the
    // last row requires a plain refusal of a null goal.
    const Case cases[] = {
        {"idle", idleGoal.Get(), {true, false, false, false}},
        {"a class derived from idle", derived.Get(), {false, false, false, false}},
        {"talk", talkGoal.Get(), {false, true, false, false}},
        {"gesture", gesture.Get(), {false, false, false, false}},
        {"select weapon", select.Get(), {false, false, true, false}},
        {"attack", attack.Get(), {false, false, false, true}},
        {"aim", aim.Get(), {false, false, false, false}},
        {"no goal", nullptr, {false, false, false, false}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.title);
        for (size_t i = 0; i < skills.size(); ++i)
        {
            EXPECT_EQ(skills[i]->CanExecute(c.goal), c.accepted[i]) << "skill " << i;
        }
    }
}

// Of the engine skills only the idle skill is made by name; the others wait for the game's.
TEST(EngineSkills, OnlyTheIdleSkillIsMadeByName)
{
    RegisterAI();
    struct Case
    {
        const char* name;
        bool made;
    };
    // The rows marked false must still name registered skill classes, so a null result means the
    // class cannot be made, not that its name is unknown.
    const Case cases[] = {{"AISkillIdle", true},
                          {"AISkillTalk", false},
                          {"AISkillLookTalk", false},
                          {"AISkillSwitchWeapon", false},
                          {"AISkillUseGun", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Fatal, because the next line dereferences the result.
        ASSERT_NE(ClassRegistry::FindClass(String(c.name)), nullptr);
        EXPECT_TRUE(ClassRegistry::FindClass(String(c.name))->IsKindOf(&AISkillBase::StaticClassDescriptor));
        // Declared inside the loop, so each row starts with an empty array.
        Array<Counted<AISkillBase>> made;
        EXPECT_EQ(AIBodyGoalContainer::CreateSkill(made, String(c.name), nullptr) != nullptr, c.made);
    }
}

// The idle skill holds its goal without a body part, so a whole-body skill serves a lower slot beside it; it never
// completes the goal.
TEST(EngineSkills, TheIdleSkillHoldsItsGoalAndLeavesTheBodyFree)
{
    RegisterAI();
    AIBodyGoalContainer container;
    // The raw pointer is read again after the loop; the container, which lives to the end of the
    // test, is relied on to keep the goal.
    auto* idleGoal = new AIBodyGoalIdle();
    container.AddGoal(idleGoal);
    container.AddGoal(new AIBodyGoalGesture());
    Array<Counted<AISkillBase>> made;
    AISkillBase* idle = AIBodyGoalContainer::CreateSkill(made, String("AISkillIdle"), nullptr);
    ASSERT_NE(idle, nullptr);
    Counted<WholeBodySkill> whole(new WholeBodySkill());
    container.AddSkill(idle);
    container.AddSkill(whole.Get());
    // Slot 0 goes to the idle goal and slot 5 to the gesture. If the idle skill claimed even one
    // body part, it would overlap the whole-body skill and the update count below would fall
    // short.
    container.SetGoal<AIBodyGoalIdle>(0);
    container.SetGoal<AIBodyGoalGesture>(5);
    AIFrameTime time;
    // Time advances after each update, so the first one runs at the frame time's initial value.
    for (int update = 0; update < 40; ++update)
    {
        container.Update(time);
        time.mTime += time.mStep;
    }
    EXPECT_EQ(idle->GetGoal(), idleGoal);
    EXPECT_EQ(idle->GetBodyParts(), 0u);
    EXPECT_FALSE(idleGoal->GetDone());
    // Equality with the loop count means the skill started in the very first update and missed
    // none; a start one update late would give 39.
    EXPECT_EQ(whole->mUpdates, 40);
}
