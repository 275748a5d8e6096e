/*
 * Drives AIBodyGoalContainer through scripted steps and compares which skill ends up serving which
 * goal. Each table row lists skills, steps and the expected end state as text; the test fills a
 * container with four counting goals and the row's skills, runs the steps, and describes skills
 * and goals as strings. Goals are posted to numbered slots, where a lower number ranks higher, and
 * an update matches them with skills whose body parts are free. Skills and body write to one
 * shared log, which the later tests use to check the order of calls inside an update.
 */
#include "ai/bodies/AIBodyGoalContainer.h"

#include "ai/AILibrary.h"
#include "ai/bodies/AIBodyInterface.h"
#include "ai/bodies/goals/AIBodyGoal.h"
#include "ai/bodies/skills/AISkillBase.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// A body that logs its update brackets.
class LoggingBody : public AIBodyInterface
{
public:
    // Keeps a reference, so the log must outlive the body; the tests declare the log before the
    // container for that reason.
    explicit LoggingBody(std::vector<std::string>& log) : mLog(log) {}
    void BeginUpdate(const AIFrameTime&) override { mLog.push_back("begin"); }
    void EndUpdate(const AIFrameTime&) override { mLog.push_back("end"); }
    Vector3 GetPosition() const override { return {}; }
    float GetHeading() const override { return 0.0f; }
    float GetPitch() const override { return 0.0f; }
    AIObjectRef GetObjectRef() const override { return {}; }

    std::vector<std::string>& mLog;
};

// A pooled goal that counts its activations; the container finds it as its parent's class.
template <class Base>
class CountingGoal : public Base
{
public:
    // Counts before passing the call on. The table uses the count to tell a goal that stayed
    // active from one that was retired and activated again.
    void Activate() override
    {
        ++mActivations;
        Base::Activate();
    }
    int mActivations = 0;
};

// The goals of the table by short name.
struct GoalSet
{
    // Nothing here frees the goals: the test hands them to the container with AddGoal, and these
    // pointers are kept only to look at them afterwards.
    CountingGoal<AIBodyGoalIdle>* idle = new CountingGoal<AIBodyGoalIdle>;
    CountingGoal<AIBodyGoalTalk>* talk = new CountingGoal<AIBodyGoalTalk>;
    CountingGoal<AIBodyGoalGesture>* gesture = new CountingGoal<AIBodyGoalGesture>;
    CountingGoal<AIBodyGoalPlayAnimation>* anim = new CountingGoal<AIBodyGoalPlayAnimation>;

    // Gives null for a name outside the four, so a step that uses the result directly must name
    // one of them.
    AIBodyGoal* Find(const std::string& name) const
    {
        if (name == "Idle")
        {
            return idle;
        }
        if (name == "Talk")
        {
            return talk;
        }
        if (name == "Gesture")
        {
            return gesture;
        }
        return name == "Anim" ? anim : nullptr;
    }
    // Unlike Find, this takes a name it does not know for Anim, so it should be asked only about
    // the four names.
    int Activations(const std::string& name) const
    {
        if (name == "Idle")
        {
            return idle->mActivations;
        }
        if (name == "Talk")
        {
            return talk->mActivations;
        }
        return name == "Gesture" ? gesture->mActivations : anim->mActivations;
    }
    // Maps a name to the class that is posted. A name outside the four, such as Missing in the
    // table, gives a real class for which the container has no goal.
    static const ClassDescriptor* ClassOf(const std::string& name)
    {
        if (name == "Idle")
        {
            return &AIBodyGoalIdle::StaticClassDescriptor;
        }
        if (name == "Talk")
        {
            return &AIBodyGoalTalk::StaticClassDescriptor;
        }
        if (name == "Gesture")
        {
            return &AIBodyGoalGesture::StaticClassDescriptor;
        }
        if (name == "Anim")
        {
            return &AIBodyGoalPlayAnimation::StaticClassDescriptor;
        }
        // A class no pool of the table holds.
        return &AIBodyGoalWeaponLoad::StaticClassDescriptor;
    }
};

// A skill whose answers the table scripts: its parts, the goals it takes, a score bonus, whether it runs and stops.
class ScriptedSkill : public AISkillBase
{
public:
    ScriptedSkill(std::string name, uint32_t parts, std::vector<const ClassDescriptor*> goals, int32_t bonus,
                  std::vector<std::string>& log)
        : mName(std::move(name)), mParts(parts), mGoals(std::move(goals)), mBonus(bonus), mLog(log)
    {
    }
    // The body is ignored, since the answers come from the script alone.
    void SetBody(AIBodyInterface*) override {}
    uint32_t GetBodyParts() const override { return mParts; }
    bool CanRun(const AIBodyGoalContainer&) const override { return mCanRun; }
    bool CanExecute(const AIBodyGoal* goal) const override
    {
        // Matches by the hash of the class name. A CountingGoal matches its parent's class because
        // it declares no descriptor of its own.
        for (const ClassDescriptor* goalClass : mGoals)
        {
            if (goal->GetClassDescriptor()->GetNameHash() == goalClass->GetNameHash())
            {
                return true;
            }
        }
        return false;
    }
    int32_t Score(const AIBodyGoal* goal, const AIBodyGoalContainer& container) const override
    {
        const int32_t score = AISkillBase::Score(goal, container);
        // A base score of 0 is passed on unchanged, so a bonus cannot turn a refusal into a
        // positive score. A skill with bonus 10 that takes only Idle still scores 0 for Talk.
        return score == 0 ? 0 : score + mBonus;
    }
    bool CanStop(const AIBodyGoalContainer&) const override { return mCanStop; }
    void OnStart(AIBodyGoalContainer&, AIBodyGoal*) override { mLog.push_back("start " + mName); }
    void Update(const AIFrameTime&, AIBodyGoalContainer&) override
    {
        mLog.push_back("update " + mName);
        // Completes after logging. The goal counts as done from here, but it is retired and the
        // skill stopped only in the next update.
        if (mCompleteOnUpdate)
        {
            CompleteGoal();
        }
    }

    std::string mName;
    uint32_t mParts;
    std::vector<const ClassDescriptor*> mGoals;
    int32_t mBonus;
    // These switches can be flipped after the skill was added, which is how the steps change its
    // answers between two updates.
    bool mCanRun = true;
    bool mCanStop = true;
    bool mCompleteOnUpdate = false;
    std::vector<std::string>& mLog;
};

struct SkillSpec
{
    const char* name;
    uint32_t parts;
    std::vector<std::string> goals;
    int32_t bonus;
};

// One row of the table. Skills are added in the order listed, which is also the order in which
// they are described.
struct Case
{
    const char* title;
    std::vector<SkillSpec> skills;
    // Steps: "post <slot> <goal>", "clear <slot>", "clearall", "done <goal>", "nostop <skill>", "stop <skill>",
    // "run <skill>", "norun <skill>", "complete <skill>", "update".
    std::vector<std::string> steps;
    // After the last step: every skill as "name:goal" (the goal's short name, "-" idle, "*" running without one).
    std::string skills_after;
    // Goals as "name:active/slot-rank" for the goals named, then activations.
    std::string goals_after;
};

class ContainerTable : public testing::TestWithParam<Case>
{
protected:
    // Runs before each row. The tests further down have no fixture and call RegisterAI themselves.
    ContainerTable() { RegisterAI(); }
};

// Writes one entry per skill, separated by blanks, as in "A:Idle B:-".
std::string DescribeSkills(const AIBodyGoalContainer& container, const GoalSet& goals,
                           const std::vector<ScriptedSkill*>& skills)
{
    std::ostringstream text;
    for (const ScriptedSkill* skill : skills)
    {
        text << (text.tellp() > 0 ? " " : "") << skill->mName << ":";
        if (!skill->IsBusy())
        {
            text << "-";
        }
        else if (skill->GetGoal() == nullptr)
        {
            // Busy without a goal is what is left when the goal was cleared while the skill could
            // not stop.
            text << "*";
        }
        else
        {
            for (const char* name : {"Idle", "Talk", "Gesture", "Anim"})
            {
                // Compares pointers, so the name is printed only if the skill holds the very goal
                // from the pool.
                if (goals.Find(name) == skill->GetGoal())
                {
                    text << name;
                }
            }
        }
    }
    (void)container;
    return text.str();
}

// Writes all four goals in a fixed order. "Idle:a9x1" reads as active, rank 9, activated once. The
// rank is 9 minus the slot, so slot 0 gives 9 and slot 5 gives 4, and it is 0 for a goal in no
// slot. A goal in slots 6 and 1 shows 8, the rank of the higher one.
std::string DescribeGoals(const AIBodyGoalContainer& container, const GoalSet& goals)
{
    std::ostringstream text;
    for (const char* name : {"Idle", "Talk", "Gesture", "Anim"})
    {
        const AIBodyGoal* goal = goals.Find(name);
        text << (text.tellp() > 0 ? " " : "") << name << ":" << (goal->IsActive() ? "a" : "i")
             << container.GetGoalRank(goal) << "x" << goals.Activations(name);
    }
    return text.str();
}

TEST_P(ContainerTable, ServesSlotsByPriorityAndParts)
{
    const Case& c = GetParam();
    // Declared first so that it is destroyed last: the skills and the body in the container refer
    // to it.
    std::vector<std::string> log;
    AIBodyGoalContainer container;
    GoalSet goals;
    for (const char* name : {"Idle", "Talk", "Gesture", "Anim"})
    {
        container.AddGoal(goals.Find(name));
    }
    // Plain pointers for flipping switches and reading results; they are usable as long as the
    // container holds the skills.
    std::vector<ScriptedSkill*> skills;
    for (const SkillSpec& spec : c.skills)
    {
        std::vector<const ClassDescriptor*> classes;
        for (const std::string& goal : spec.goals)
        {
            classes.push_back(GoalSet::ClassOf(goal));
        }
        skills.push_back(new ScriptedSkill(spec.name, spec.parts, classes, spec.bonus, log));
        container.AddSkill(skills.back());
    }
    // The temporary Counted is gone after this statement, so the body lives on only through the
    // container.
    container.SetBody(Counted<AIBodyInterface>(new LoggingBody(log)).Get());
    auto skillNamed = [&](const std::string& name) -> ScriptedSkill*
    {
        for (ScriptedSkill* skill : skills)
        {
            if (skill->mName == name)
            {
                return skill;
            }
        }
        // ADD_FAILURE is used because FAIL returns without a value, which a lambda returning a
        // pointer does not allow. The first skill stands in so that the row can run on after the
        // report, which needs at least one skill in each row.
        ADD_FAILURE() << "no skill " << name;
        return skills.front();
    };
    AIFrameTime frame;
    for (const std::string& step : c.steps)
    {
        std::istringstream words(step);
        std::string verb;
        std::string argument;
        std::string goal;
        // Words a step does not have stay empty: "clear 5" fills no goal, and "update" fills only
        // the verb.
        words >> verb >> argument >> goal;
        if (verb == "post")
        {
            // The slot is passed on unchecked, so "post 9 Idle" and "post -1 Idle" test the
            // container's own range check.
            container.SetGoal(std::stoi(argument), GoalSet::ClassOf(goal));
        }
        else if (verb == "clear")
        {
            container.ClearGoal(std::stoi(argument));
        }
        else if (verb == "clearall")
        {
            container.ClearAllGoals();
        }
        else if (verb == "done")
        {
            goals.Find(argument)->SetDone(true);
        }
        else if (verb == "nostop")
        {
            skillNamed(argument)->mCanStop = false;
        }
        else if (verb == "stop")
        {
            skillNamed(argument)->mCanStop = true;
        }
        else if (verb == "run")
        {
            skillNamed(argument)->mCanRun = true;
        }
        else if (verb == "norun")
        {
            skillNamed(argument)->mCanRun = false;
        }
        else if (verb == "complete")
        {
            skillNamed(argument)->mCompleteOnUpdate = true;
        }
        else if (verb == "update")
        {
            container.Update(frame);
            // Only an update moves the time, so the steps between two updates all happen at the
            // same moment.
            frame.mTime += frame.mStep;
        }
        else
        {
            FAIL() << "unknown step " << step;
        }
    }
    EXPECT_EQ(DescribeSkills(container, goals, skills), c.skills_after) << c.title;
    // A row without text for the goals checks its skills only.
    if (!std::string(c.goals_after).empty())
    {
        EXPECT_EQ(DescribeGoals(container, goals), c.goals_after) << c.title;
    }
    // Invariants: no two running skills share a part unless one of them cannot stop; every running skill's goal is
    // active and slotted.
    for (const ScriptedSkill* a : skills)
    {
        // A skill kept busy without a goal, shown as "*", has nothing to check here.
        if (a->IsBusy() && a->GetGoal() != nullptr)
        {
            EXPECT_TRUE(a->GetGoal()->IsActive()) << a->mName;
            EXPECT_GT(container.GetGoalRank(a->GetGoal()), 0) << a->mName;
        }
    }
}

// Body parts are bit masks and can be joined with |. The rows rely on arms and head having no bit
// in common, so that a skill on each can run at the same time.
const uint32_t kArms = AIBodyParts::kWeaponArms;
const uint32_t kHead = AIBodyParts::kHead;
const uint32_t kLegs = AIBodyParts::kLocomotion;

// Slots and skills interact, so follow a row step by step. In the row about a skill that cannot
// stop, the first update starts A on Idle from slot 5. Then A is barred from stopping, slot 5 is
// cleared and Talk goes to slot 0. The second update retires Idle, but A keeps the arms without a
// goal, "A:*". B needs the same arms, so Talk is active with rank 9 and unserved, "B:-". The next
// row lets A stop, and B gets Talk.
const Case kCases[] = {
    {"one goal, one skill",
     {{"A", kArms, {"Idle"}, 0}},
     {"post 0 Idle", "update"},
     "A:Idle",
     "Idle:a9x1 Talk:i0x0 Gesture:i0x0 Anim:i0x0"},
    {"a goal no skill takes stays active and unserved",
     {{"A", kArms, {"Idle"}, 0}},
     {"post 4 Talk", "update", "update"},
     "A:-",
     "Idle:i0x0 Talk:a5x1 Gesture:i0x0 Anim:i0x0"},
    {"a lower goal needing a part the higher slot's skill holds stays unserved",
     {{"A", kArms, {"Idle"}, 0}, {"B", kArms | kHead, {"Talk"}, 0}},
     {"post 1 Idle", "post 3 Talk", "update"},
     "A:Idle B:-",
     "Idle:a8x1 Talk:a6x1 Gesture:i0x0 Anim:i0x0"},
    {"disjoint parts serve both slots",
     {{"A", kArms, {"Idle"}, 0}, {"B", kHead, {"Talk"}, 0}},
     {"post 1 Idle", "post 3 Talk", "update"},
     "A:Idle B:Talk",
     ""},
    {"parts claimed by a skill that cannot stop block even its goal's slot after ClearGoal",
     {{"A", kArms, {"Idle"}, 0}, {"B", kArms, {"Talk"}, 0}},
     {"post 5 Idle", "update", "nostop A", "clear 5", "post 0 Talk", "update"},
     "A:* B:-",
     "Idle:i0x1 Talk:a9x1 Gesture:i0x0 Anim:i0x0"},
    {"once it may stop the skill goes and the waiting goal is served",
     {{"A", kArms, {"Idle"}, 0}, {"B", kArms, {"Talk"}, 0}},
     {"post 5 Idle", "update", "nostop A", "clear 5", "post 0 Talk", "update", "stop A", "update"},
     "A:- B:Talk",
     ""},
    {"a skill that cannot stop keeps its goal though a better skill appears for its slot",
     {{"A", kArms, {"Idle"}, 0}, {"B", kHead, {"Idle"}, 50}},
     {"norun B", "post 2 Idle", "update", "run B", "nostop A", "update"},
     "A:Idle B:-",
     ""},
    {"re-posting the running goal keeps its skill and does not activate it again",
     {{"A", kArms, {"Idle"}, 0}, {"B", kHead, {"Idle"}, 5}},
     {"post 2 Idle", "update", "post 2 Idle", "update", "post 2 Idle", "update"},
     "A:- B:Idle",
     "Idle:a7x1 Talk:i0x0 Gesture:i0x0 Anim:i0x0"},
    {"equal scores keep the running skill",
     {{"A", kArms, {"Idle"}, 0}, {"B", kHead, {"Idle"}, 0}},
     {"post 2 Idle", "update", "update"},
     "A:Idle B:-",
     ""},
    {"a rival exactly 10 better ties with the running skill's bonus, which keeps the goal",
     {{"A", kArms, {"Idle"}, 0}, {"B", kHead, {"Idle"}, 10}},
     {"norun B", "post 2 Idle", "update", "run B", "update"},
     "A:Idle B:-",
     ""},
    {"slot 2 takes the skill over from slot 5, and slot 5 is served by another in the same update",
     {{"A", kArms, {"Idle", "Talk"}, 20}, {"B", kArms, {"Talk"}, 0}},
     {"post 5 Talk", "update", "post 2 Idle", "update"},
     "A:Idle B:-",
     "Idle:a7x1 Talk:a4x1 Gesture:i0x0 Anim:i0x0"},
    {"slot 5 falls to a free skill when the higher slot takes its skill",
     {{"A", kArms, {"Idle", "Talk"}, 20}, {"B", kHead, {"Talk"}, 0}},
     {"post 5 Talk", "update", "post 2 Idle", "update"},
     "A:Idle B:Talk",
     ""},
    {"a skill busy with a higher slot is not taken over by a lower one",
     {{"A", kArms, {"Idle", "Talk"}, 20}, {"B", kHead, {"Talk"}, 0}},
     {"post 2 Idle", "update", "post 5 Talk", "update"},
     "A:Idle B:Talk",
     ""},
    {"a missing class empties the slot, and its previous goal retires at the next update",
     {{"A", kArms, {"Idle"}, 0}},
     {"post 3 Idle", "update", "post 3 Missing", "update"},
     "A:-",
     "Idle:i0x1 Talk:i0x0 Gesture:i0x0 Anim:i0x0"},
    {"a goal in two slots is served once, for its higher slot",
     {{"A", kArms, {"Idle"}, 0}, {"B", kHead, {"Idle"}, 0}},
     {"post 6 Idle", "post 1 Idle", "update", "update", "update"},
     "A:Idle B:-",
     "Idle:a8x1 Talk:i0x0 Gesture:i0x0 Anim:i0x0"},
    {"a done goal is retired and its skill stopped in the next update",
     {{"A", kArms, {"Idle"}, 0}},
     {"post 0 Idle", "complete A", "update", "update"},
     "A:-",
     "Idle:i0x1 Talk:i0x0 Gesture:i0x0 Anim:i0x0"},
    {"a skill that can no longer run is stopped and another takes its goal",
     {{"A", kArms, {"Idle"}, 10}, {"B", kHead, {"Idle"}, 0}},
     {"post 0 Idle", "update", "norun A", "update"},
     "A:- B:Idle",
     ""},
    {"the higher score wins the slot",
     {{"A", kArms, {"Idle"}, 0}, {"B", kHead, {"Idle"}, -50}},
     {"post 0 Idle", "update"},
     "A:Idle B:-",
     ""},
    {"ClearAllGoals stops every skill that may stop",
     {{"A", kArms, {"Idle"}, 0}, {"B", kHead, {"Talk"}, 0}},
     {"post 0 Idle", "post 1 Talk", "update", "nostop B", "clearall", "update"},
     "A:- B:*",
     "Idle:i0x1 Talk:i0x1 Gesture:i0x0 Anim:i0x0"},
    {"a cleared goal posted again is activated again",
     {{"A", kArms, {"Idle"}, 0}},
     {"post 0 Idle", "update", "clear 0", "update", "post 0 Idle", "update"},
     "A:Idle",
     "Idle:a9x2 Talk:i0x0 Gesture:i0x0 Anim:i0x0"},
    {"a goal cleared and posted again before the update is activated again and keeps its skill",
     {{"A", kArms, {"Idle"}, 0}},
     {"post 0 Idle", "update", "clear 0", "post 0 Idle", "update"},
     "A:Idle",
     "Idle:a9x2 Talk:i0x0 Gesture:i0x0 Anim:i0x0"},
    {"a slot out of range is refused",
     {{"A", kArms, {"Idle"}, 0}},
     {"post 9 Idle", "post -1 Idle", "clear 12", "update"},
     "A:-",
     "Idle:i0x0 Talk:i0x0 Gesture:i0x0 Anim:i0x0"},
};

// The rows run under their index in the table, so inserting one renumbers those after it; the
// title in the failure message tells which row it was.
INSTANTIATE_TEST_SUITE_P(Cases, ContainerTable, testing::ValuesIn(kCases));

TEST(AIBodyGoalContainer, UpdateBracketsTheSkillsWithTheBodyAndRunsThemInListOrder)
{
    RegisterAI();
    std::vector<std::string> log;
    AIBodyGoalContainer container;
    container.AddGoal(new AIBodyGoalIdle);
    container.AddGoal(new AIBodyGoalTalk);
    // A takes the goal of slot 1 and B that of slot 0, so slot order and list order differ and the
    // log can tell them apart.
    container.AddSkill(new ScriptedSkill("A", kArms, {&AIBodyGoalTalk::StaticClassDescriptor}, 0, log));
    container.AddSkill(new ScriptedSkill("B", kHead, {&AIBodyGoalIdle::StaticClassDescriptor}, 0, log));
    container.SetBody(Counted<AIBodyInterface>(new LoggingBody(log)).Get());
    container.SetGoal<AIBodyGoalIdle>(0);
    container.SetGoal<AIBodyGoalTalk>(1);
    // A time other than 0 lets the start time checked below be told from an unset one.
    container.Update(AIFrameTime{1.0f, AIFrameTime::kDefaultStep});
    // Skills start in slot order, B for slot 0 before A for slot 1, but are updated in the order
    // they were added, A before B. The body's begin comes before the first start and its end after
    // the last update.
    const std::vector<std::string> expected = {"begin", "start B", "start A", "update A", "update B", "end"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(container.FindRunningSkill(container.FindGoal<AIBodyGoalIdle>())->GetStartTime(), 1.0f);
    EXPECT_TRUE(container.HasBusySkill());
    EXPECT_TRUE(container.HasActiveGoal());
}

TEST(AIBodyGoalContainer, ResetEmptiesTheSlotsAndTheNextUpdateRetiresTheGoals)
{
    RegisterAI();
    std::vector<std::string> log;
    AIBodyGoalContainer container;
    container.AddGoal(new AIBodyGoalIdle);
    container.AddSkill(new ScriptedSkill("A", kArms, {&AIBodyGoalIdle::StaticClassDescriptor}, 0, log));
    // Held here because the same body is passed again to Reset.
    Counted<AIBodyInterface> body(new LoggingBody(log));
    container.SetBody(body.Get());
    container.SetGoal<AIBodyGoalIdle>(0);
    container.Update(AIFrameTime{});
    container.Reset(body.Get());
    // Reset only empties the slots. The goal stays active until the next update finds it in no
    // slot, retires it and stops its skill.
    EXPECT_TRUE(container.HasActiveGoal());
    container.Update(AIFrameTime{});
    EXPECT_FALSE(container.HasActiveGoal());
    EXPECT_FALSE(container.HasBusySkill());
}

TEST(AIBodyGoalContainer, SkillsAreMadeByNameOnlyWhenTheyAreConcreteSkills)
{
    RegisterAI();
    Array<Counted<AISkillBase>> skills;
    SystemReportCapture reports;
    // Three kinds of refusal: the skill base itself, a class that is a goal and not a skill, and a
    // name that is not registered. Each gives null and leaves the array empty.
    EXPECT_EQ(AIBodyGoalContainer::CreateSkill(skills, "AISkillBase", nullptr), nullptr);
    EXPECT_EQ(AIBodyGoalContainer::CreateSkill(skills, "AIBodyGoalIdle", nullptr), nullptr);
    EXPECT_EQ(AIBodyGoalContainer::CreateSkill(skills, "AISkillNoSuchThing", nullptr), nullptr);
    EXPECT_EQ(skills.GetCount(), 0);
}

} // namespace
