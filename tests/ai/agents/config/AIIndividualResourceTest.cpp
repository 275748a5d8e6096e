/*
 * Checks how an individual's data resource turns authored text into behaviour: roles become a bit
 * mask, conditions pick a configuration or weigh a weapon, and class names become goals, body
 * goals and skills on an agent. Most tests build the resource in memory, with AssembleConditional
 * supplying the conditions. The last test writes a whole object file and loads it through its
 * fixture. The small classes at the top exist so that names in data have something to find, which
 * works only after RegisterTestClasses has run. Resources that name classes also receive MsgInit
 * before anything is read from them or applied.
 */
#include "ai/agents/config/AIIndividualResource.h"

#include "ai/AILibrary.h"
#include "ai/agents/AIBehaviourResource.h"
#include "ai/agents/AIClassResolution.h"
#include "ai/agents/AIContextResource.h"
#include "ai/agents/config/AIIndividualConfig.h"
#include "ai/agents/config/AIIndividualParts.h"
#include "ai/agents/config/AISkillResource.h"
#include "ai/agents/config/AIWeaponPreference.h"
#include "ai/bodies/AIBodyGoalContainer.h"
#include "ai/bodies/AIBodyInterface.h"
#include "ai/bodies/AIPosture.h"
#include "ai/bodies/goals/AIBodyGoal.h"
#include "ai/bodies/skills/AISkillBase.h"
#include "base/containers/TextUtilities.h"
#include "core/object/AttributeRecord.h"
#include "core/object/ClassRegistry.h"
#include "core/object/CountedLists.h"
#include "core/object/MsgBase.h"
#include "entity/services/AISpecialObject.h"
#include "tests/ai/AITestAgents.h"
#include "tests/ai/AITestConditionals.h"
#include "tests/ai/AITestObjectFile.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>

#include <cmath>

// The test's own classes: a goal a behaviour names, an individual that keeps what its resource sets up, and a family
// of parts with a base of its own for the class-name resolution, beside an abstract part and a class that only shares
// the prefix.
class AIGoalTestHold : public AIGoal
{
    // Gives the class the StaticClassDescriptor whose address RegisterTestClasses hands to the
    // registry. Each declaration of this kind needs its DROVMARK_DEFINE_CLASS counterpart below.
    DROVMARK_DECLARE_CLASS(AIGoalTestHold)

public:
    // Leaves the priority untouched, because the tests look only at which goal objects exist and
    // of what class, not at how they compete.
    void Evaluate(AIAgent&, const AITimeSlice&) override {}
};

// Exposes as plain members the two things ApplyTo is expected to change, so a test can look at
// them directly afterwards.
class TestIndividual : public ScriptedAgent
{
    DROVMARK_DECLARE_CLASS(TestIndividual)

public:
    // Hands out the address of the counted slot and not its value, so ApplyTo can put its resource
    // there and the test can then read it from mResource.
    AIIndividualParts GetIndividualParts() override { return {&mResource}; }
    // The container is part of this object, so the pointer is good only while the individual
    // lives.
    AIBodyGoalContainer* GetBodyGoalContainer() override { return &mBody; }

    // Empty until a resource is applied, then a counted hold that keeps that resource alive along
    // with the individual.
    Counted<AIIndividualResource> mResource;
    AIBodyGoalContainer mBody;
};

// A body for the individual's controller to bind its goals and skills to.
class StandingBody : public AIBodyInterface
{
public:
    // The body sits at the origin and looks straight ahead. The assertions care only about its
    // identity, comparing the pointer kept by the container and by the select-weapon goal.
    Vector3 GetPosition() const override { return {}; }
    float GetHeading() const override { return 0.0f; }
    float GetPitch() const override { return 0.0f; }
    AIObjectRef GetObjectRef() const override { return {}; }
};

// Doubles as name prefix and as required base: "Walk" from data is joined to "AITestPart" to give
// AITestPartWalk, which must then derive from this class.
class AITestPart : public CoreObject
{
    DROVMARK_DECLARE_CLASS(AITestPart)
};

class AITestPartWalk : public AITestPart
{
    DROVMARK_DECLARE_CLASS(AITestPartWalk)
};

// Derives from the right base and is registered, so the one thing that can refuse it is that it
// cannot be made.
class AITestPartAbstract : public AITestPart
{
    DROVMARK_DECLARE_CLASS(AITestPartAbstract)
};

// The opposite case to the abstract part: it can be made and its name fits the prefix, but it
// descends from CoreObject directly, so only the ancestry check can refuse it.
class AITestPartUnrelated : public CoreObject
{
    DROVMARK_DECLARE_CLASS(AITestPartUnrelated)
};

// Plays the same part for the "AISkill" prefix: the data name "TestUnrelated" leads here, to a
// class that is no skill.
class AISkillTestUnrelated : public CoreObject
{
    DROVMARK_DECLARE_CLASS(AISkillTestUnrelated)
};

// The second argument repeats the C++ base from the declarations above. Keep the two in step,
// since the descriptor's parent is what a check by base has to go by.
DROVMARK_DEFINE_CLASS(AIGoalTestHold, AIGoal) {}
DROVMARK_DEFINE_CLASS(TestIndividual, ScriptedAgent) {}
DROVMARK_DEFINE_CLASS(AITestPart, CoreObject) {}
DROVMARK_DEFINE_CLASS(AITestPartWalk, AITestPart) {}
// The abstract form still yields a descriptor that can be registered and found by name, which is
// why the "Abstract" row below expects a report and not the silence of an unknown name.
DROVMARK_DEFINE_ABSTRACT_CLASS(AITestPartAbstract, AITestPart) {}
DROVMARK_DEFINE_CLASS(AITestPartUnrelated, CoreObject) {}
DROVMARK_DEFINE_CLASS(AISkillTestUnrelated, CoreObject) {}

namespace
{

// Several tests in the same process call this and the registry is reached through static
// functions, so later calls offer descriptors it has already been given. The result of each
// registration is dropped so that a repeat does not count as a failure.
void RegisterTestClasses()
{
    // The engine's classes go in first because AIGoalTestHold builds on AIGoal.
    RegisterAI();
    // A new test class has to be added here as well. Left out, it would not be found by name, and
    // a row expecting a refusal with a report would see the quiet skip of an unknown name.
    for (ClassDescriptor* descriptor :
         {&AIGoalTestHold::StaticClassDescriptor, &TestIndividual::StaticClassDescriptor,
          &AITestPart::StaticClassDescriptor, &AITestPartWalk::StaticClassDescriptor,
          &AITestPartAbstract::StaticClassDescriptor, &AITestPartUnrelated::StaticClassDescriptor,
          &AISkillTestUnrelated::StaticClassDescriptor})
    {
        (void)ClassRegistry::RegisterClass(descriptor);
    }
}

// The configurations are default-made and alike, so a test can tell them apart only by address,
// through IndexOf. The condition is set even for a count of 0, which lets a test show that the
// empty list alone is enough to select nothing.
Counted<AIIndividualResource> MakeResource(int configurations, const char* condition)
{
    Counted<AIIndividualResource> resource(new AIIndividualResource());
    for (int i = 0; i < configurations; ++i)
    {
        AddCounted(resource->mConfigurations, new AIIndividualConfig());
    }
    resource->mConfigurationCondition = AssembleConditional(condition);
    return resource;
}

// Compares addresses, not contents. A null config gives -1 here because MakeResource puts no null
// entries in the list, so -1 stands for "nothing selected" in the case table.
int IndexOf(const AIIndividualResource& resource, const AIIndividualConfig* config)
{
    for (int i = 0; i < resource.mConfigurations.GetCount(); ++i)
    {
        if (resource.mConfigurations[i] == config)
        {
            return i;
        }
    }
    return -1;
}

} // namespace

TEST(AIIndividualResource, RolesReadAsWordsAndWriteInBitOrder)
{
    RegisterTestClasses();
    struct Case
    {
        const char* text;
        uint32_t roles;
        const char* written;
    };
    // Leader is bit value 1 and flanker 2, so both together give 3. The text comes back in bit
    // order whatever order was read, with a comma after each word, the last included. In the row
    // with tabs the empty parts are skipped and ROLE_SNIPER matches no word, which leaves 2.
    const Case cases[] = {
        {"ROLE_FLANKER, ROLE_LEADER", 3, "ROLE_LEADER,ROLE_FLANKER,"},
        {"ROLE_LEADER", 1, "ROLE_LEADER,"},
        // Exact comparison: the word in lower case sets nothing.
        {"role_leader", 0, ""},
        {"\t,,ROLE_FLANKER\t\t,ROLE_SNIPER,", 2, "ROLE_FLANKER,"},
        // Spaces are taken out of a part, not only from its ends.
        {"ROLE_ LEADER", 1, "ROLE_LEADER,"},
        {"", 0, ""},
    };
    Counted<AIIndividualResource> resource(new AIIndividualResource());
    // Attributes are looked up as category, dot, name. The record belongs to the class and not to
    // one object, so reading and writing pass the resource in.
    AttributeRecord* attribute = resource->FindAttribute("General.Roles");
    ASSERT_NE(attribute, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Each read replaces the bits of the one before.
        EXPECT_TRUE(attribute->FromText(resource.Get(), String("ROLE_LEADER,ROLE_FLANKER"), kAttributeReasonChange));
        // Expected to succeed for an empty text and for unknown words too, so a true result does
        // not mean that every word was recognised. The mask has to be checked separately.
        EXPECT_TRUE(attribute->FromText(resource.Get(), String(c.text), kAttributeReasonChange));
        EXPECT_EQ(resource->GetRoles(), c.roles);
        String text;
        (void)attribute->ToText(resource.Get(), text);
        EXPECT_EQ(text, String(c.written));
    }
}

// The condition's result is rounded to the nearest whole number and used as an index into two
// configurations. An index outside the list, or a condition that gives no result, selects null.
TEST(AIIndividualResource, TheConditionSelectsAConfigurationByRoundedIndex)
{
    struct Case
    {
        const char* condition;
        int index;
    };
    // The rows sit around the rounding edges: 0.5 goes up to 1, -0.4 to 0, -0.6 to -1, 1.49 to 1,
    // and 1.5 to 2, which is one past the end. 1e30 does not fit an int at all, so the range has
    // to be judged before any conversion.
    const Case cases[] = {
        {"result 0.5", 1},
        {"result -0.4", 0},
        {"result -0.6", -1},
        {"result 1.49", 1},
        {"result 1.5", -1},
        {"result 1e30", -1},
        {"if HLTH > 2; result 0; end", -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.condition);
        Counted<AIIndividualResource> resource = MakeResource(2, c.condition);
        AIConditionContext inputs;
        // With health at 0.5 the test "HLTH > 2" is false, so the last row's condition ends
        // without reaching a result.
        inputs.Set(AIConditionContext::kHealth, 0.5f);
        AIIndividualConfig* config = resource->SelectConfiguration(inputs);
        EXPECT_EQ(IndexOf(*resource, config), c.index);
        // Separates a true null from a pointer that is not in the list, since IndexOf answers -1
        // to both.
        EXPECT_EQ(config == nullptr, c.index < 0);
    }
    // Index 0 would be valid in any list that has an entry, so null here comes from the list being
    // empty.
    EXPECT_EQ(MakeResource(0, "result 0")->SelectConfiguration(AIConditionContext()), nullptr);
}

TEST(AIIndividualResource, WeaponPreferencesMatchTheIdExactly)
{
    RegisterTestClasses();
    Counted<AIIndividualResource> resource(new AIIndividualResource());
    // "rifle" goes in twice on purpose, at indices 0 and 2, to show which duplicate a lookup
    // takes.
    for (const char* id : {"rifle", "pistol", "rifle"})
    {
        auto* preference = new AIWeaponPreference();
        preference->mWeaponId = String(id);
        AddCounted(resource->mPreferences, preference);
    }
    // The two rifle entries get clearly different answers. Were the later one used, the evaluation
    // below would give 5 and not 0.8 or -1.
    resource->mPreferences[0]->mPreference = AssembleConditional("if DIST > 30; result -1; else; result 0.8; end");
    resource->mPreferences[2]->mPreference = AssembleConditional("result 5");
    // The pistol's condition finds nothing.
    AIConditionContext near;
    near.Set(AIConditionContext::kDistance, 10.0f);
    AIConditionContext far;
    far.Set(AIConditionContext::kDistance, 40.0f);
    EXPECT_EQ(resource->FindWeaponPreference(String("rifle")), resource->mPreferences[0]);
    EXPECT_EQ(resource->FindWeaponPreference(String("Rifle")), nullptr);
    // At distance 10 the test "DIST > 30" fails and the else branch gives 0.8. At 40 it holds and
    // gives -1. Exact comparison works because the value is a constant passed through without
    // arithmetic.
    EXPECT_EQ(resource->EvaluateWeaponPreference(String("rifle"), near), 0.8f);
    EXPECT_EQ(resource->EvaluateWeaponPreference(String("rifle"), far), -1.0f);
    // A preference without a condition and a weapon without a preference both evaluate to -1, the
    // same number the far rifle gets from its own condition. A caller cannot tell these cases
    // apart by the value.
    EXPECT_EQ(resource->EvaluateWeaponPreference(String("pistol"), near), -1.0f);
    EXPECT_EQ(resource->EvaluateWeaponPreference(String("knife"), near), -1.0f);
}

TEST(AIIndividualConfig, DefaultsAndLookupsByAlertLevel)
{
    RegisterTestClasses();
    Counted<AIIndividualConfig> config(new AIIndividualConfig());
    EXPECT_FALSE(config->HasFightingDistance());
    AttributeRecord* range = config->FindAttribute("Eliminate.Fighting Distance");
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(range->GetTypeCode(), kTypeCodeFloatRange);
    // Setting the range through its attribute is what makes HasFightingDistance turn true. The
    // text comes back normalised, "[2, 30]" as "[2.0, 30.0]".
    EXPECT_TRUE(range->FromText(config.Get(), String("[2, 30]"), kAttributeReasonChange));
    EXPECT_TRUE(config->HasFightingDistance());
    String text;
    (void)range->ToText(config.Get(), text);
    EXPECT_EQ(text, String("[2.0, 30.0]"));

    // Its own 63 attributes beside the resource's.
    EXPECT_EQ(AIIndividualConfig::StaticClassDescriptor.GetAttributes().GetCount() -
                  Resource::StaticClassDescriptor.GetAttributes().GetCount(),
              63);
    // Subtracting the base's count keeps the number independent of attributes added to Resource.
    // Adding or removing one on the class itself means changing the number here.
    EXPECT_EQ(AIIndividualResource::StaticClassDescriptor.GetAttributes().GetCount() -
                  Resource::StaticClassDescriptor.GetAttributes().GetCount(),
              13);
    // Attributes of the same name in several categories are told apart by their category.
    struct Named
    {
        const char* name;
        float value;
    };
    // "Cover Time" shows why the category matters: it is -1 under General and Heal but 2 under
    // Take Cover, so a lookup by the bare name could not tell which is meant.
    const Named defaults[] = {
        {"General.Cover Time", -1.0f},  {"Heal.Cover Time", -1.0f},         {"Take Cover.Cover Time", 2.0f},
        {"Pursue.Wait Time", 1.5f},     {"Search.Wait Time", 5.0f},         {"Wander.Wait Time", -1.0f},
        {"Alert Levels.Combat", 10.0f}, {"Scan.Short Sub Scan Time", 0.3f}, {"Close Combat.Lose Distance B", 12.0f},
        {"Heal.Start Health", 0.25f},   {"Relocate.Time Out", 20.0f},       {"Take Cover.Crouch Distance", 15.0f},
    };
    for (const Named& d : defaults)
    {
        SCOPED_TRACE(d.name);
        AttributeRecord* attribute = config->FindAttribute(d.name);
        ASSERT_NE(attribute, nullptr);
        String value;
        (void)attribute->ToText(config.Get(), value);
        // The default travels through text and back and must still compare equal, so the written
        // form has to keep enough digits for a value such as 0.3.
        float read = 0.0f;
        EXPECT_TRUE(ParseFloat(value, read));
        EXPECT_EQ(read, d.value);
    }
    // Only level 3 has a time among the three asked for. Level 2 and level 7, which lies past the
    // last level, both give kNoFallBack, so that value covers "does not fall back" and "no such
    // level" alike.
    EXPECT_EQ(config->GetAlertLevelTime(3), 50.0f);
    EXPECT_EQ(config->GetAlertLevelTime(2), AIIndividualConfig::kNoFallBack);
    EXPECT_EQ(config->GetAlertLevelTime(7), AIIndividualConfig::kNoFallBack);

    // The index equals the alert level. Entry 0 is filled but handed to no field, so an off-by-one
    // lookup cannot pass by chance.
    Counted<AIContextResource> contexts[7];
    for (Counted<AIContextResource>& context : contexts)
    {
        context.Reset(new AIContextResource());
    }
    config->mNoThreatsContext = contexts[1];
    config->mThreatsSuspectedContext = contexts[2];
    config->mThreatsConfirmedContext = contexts[3];
    config->mCombatContext = contexts[4];
    config->mUnderAttackContext = contexts[5];
    config->mGettingHitContext = contexts[6];
    for (int level = 0; level <= 7; ++level)
    {
        SCOPED_TRACE(level);
        // Runs one step past the levels on both sides: 0 and 7 must give null, 1 to 6 the context
        // with the same index.
        EXPECT_EQ(config->GetDefaultMoveContext(level), level >= 1 && level <= 6 ? contexts[level].Get() : nullptr);
    }

    // A goal of a class the table does not list, and no goal, have no move context; the cover time is the general
    // one then.
    config->mCoverTime = 4.0f;
    Counted<AIGoal> goal(new AIGoalTestHold());
    EXPECT_EQ(config->GetMoveContextForGoal(goal.Get()), nullptr);
    EXPECT_EQ(config->GetMoveContextForGoal(nullptr), nullptr);
    // This individual has no current goal, so GetCoverDuration has no move context to ask and
    // falls back to the 4.0 just set.
    TestIndividual individual;
    EXPECT_EQ(config->GetCoverDuration(individual), 4.0f);
    EXPECT_TRUE(config->AvoidsFriendlyLineOfAttack(individual));
}

TEST(AIPosture, NamesAreFoundIgnoringCaseAndAnythingElseIsAny)
{
    struct Case
    {
        const char* name;
        int32_t id;
    };
    // An unknown name does not fail but lands on the "any" record with id 0, the same result as
    // asking for "Any" by name. A misspelt posture in data therefore shows up as no restriction.
    const Case cases[] = {{"Standing", 1}, {"crouched", 2}, {"PRONE", 3}, {"Any", 0}, {"", 0}, {"Kneeling", 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AIPosture::FromName(String(c.name)).mId, c.id);
    }
    // The record carries its own spelling, not the one that was asked with.
    EXPECT_STREQ(AIPosture::FromName(String("crouched")).mName, "Crouched");
    // The ordering agrees with the ids: standing is 1, prone 3 and any 0, so standing comes before
    // prone while prone does not come before any.
    EXPECT_TRUE(AIPosture::IsLess(AIPosture::Get(AIPosture::kStanding), AIPosture::Get(AIPosture::kProne)));
    EXPECT_FALSE(AIPosture::IsLess(AIPosture::Get(AIPosture::kProne), AIPosture::Get(AIPosture::kAny)));
}

TEST(AIPosture, ASpecialObjectsRequiredPostureIsItsRecord)
{
    // Keeps the posture in a field, so that one object can answer first with a valid id and then
    // with one out of range.
    struct Crouching final : AIIdleObject
    {
        int32_t GetRequiredPosture() override { return mPosture; }
        int32_t mPosture = kPostureCrouched;
    };
    Crouching object;
    EXPECT_STREQ(AIPosture::RequiredBy(object).mName, "Crouched");
    object.mPosture = 9;
    EXPECT_EQ(AIPosture::RequiredBy(object).mId, AIPosture::kAny) << "an id past the records is any";
    // An object that does not override the query demands no posture.
    AIIdleObject plain;
    EXPECT_EQ(AIPosture::RequiredBy(plain).mId, AIPosture::kAny);
}

// Only a class that can be made and derives from the base is taken; a name that names nothing is skipped quietly, the
// others with a report.
TEST(AIIndividualResource, ClassNamesFromDataTakeOnlyConcreteClassesOfTheBase)
{
    RegisterTestClasses();
    SystemReportCapture reports;
    const ClassDescriptor* base = &AITestPart::StaticClassDescriptor;
    struct Case
    {
        const char* name;
        // Null in the last row. Without a base to check against, even "Walk", which the first row
        // accepts, is refused with a report.
        const ClassDescriptor* base;
        const ClassDescriptor* found;
        bool reported;
    };
    const Case cases[] = {
        {"Walk", base, &AITestPartWalk::StaticClassDescriptor, false},
        {"Abstract", base, nullptr, true},
        {"Unrelated", base, nullptr, true},
        {"Nothing", base, nullptr, false},
        // The base's own name names the base, which is no part to make here only when it is abstract: it is not.
        {"Walk", nullptr, nullptr, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Reports pile up until cleared. Without this the one from the "Unrelated" row would still
        // be there when "Nothing" expects silence.
        SystemReportCapture::Clear();
        // The prefix and the name from data are joined, so "AITestPart" and "Walk" look up
        // AITestPartWalk.
        EXPECT_EQ(ResolveAIClass("skill resource", String("Soldier"), "AITestPart", String(c.name), c.base), c.found);
        EXPECT_EQ(!SystemReportCapture::Reports().empty(), c.reported);
    }

    // The skill resource resolves its names likewise: names of nothing go quietly, a class that only shares the
    // prefix is refused.
    Counted<AISkillResource> skills(new AISkillResource());
    (void)skills->SetName(String("Grunt"));
    skills->mSkills.Add(String("TestUnrelated"));
    skills->mSkills.Add(String("NoSuchSkill"));
    skills->mBodyGoals.Add(String("NoSuchGoal"));
    SystemReportCapture::Clear();
    // The names are plain strings until this message arrives. Handling it is what resolves them
    // into the two class lists read below.
    MsgInit init;
    (void)skills->SendMessage(init);
    EXPECT_TRUE(skills->GetSkillClasses().IsEmpty());
    EXPECT_TRUE(skills->GetBodyGoalClasses().IsEmpty());
    EXPECT_TRUE(SystemReportCapture::Contains("'Grunt' names the class AISkillTestUnrelated"));
    // Three names fail but just one is reported, because the two that match no class are passed
    // over quietly.
    EXPECT_EQ(SystemReportCapture::Reports().size(), 1u);
}

TEST(AIIndividualResource, ApplyToMakesItTheResourceAndRebuildsTheGoals)
{
    RegisterTestClasses();
    Counted<AIIndividualResource> resource(new AIIndividualResource());
    for (int i = 0; i < 2; ++i)
    {
        auto* behaviour = new AIBehaviourResource();
        // Written without its prefix, as data does: "TestHold" stands for AIGoalTestHold. The init
        // message below has to come after this line, as the name is resolved then.
        behaviour->mGoalName = String("TestHold");
        MsgInit init;
        (void)behaviour->SendMessage(init);
        AddCounted(resource->mBehaviours, behaviour);
    }
    Counted<TestIndividual> individual(new TestIndividual());
    // A goal put in beforehand, so that the empty container checked later proves it was cleared
    // and not merely never filled.
    individual->mBody.AddGoal(new AIBodyGoalIdle());
    resource->ApplyTo(*individual);
    EXPECT_EQ(individual->mResource.Get(), resource.Get());
    ASSERT_EQ(individual->GetGoals().GetCount(), 2);
    // Two behaviours naming the same class still give two separate goals.
    EXPECT_NE(individual->GetGoals()[0].Get(), individual->GetGoals()[1].Get());
    // Without a skill resource the body has nothing to keep.
    EXPECT_TRUE(individual->mBody.GetGoals().IsEmpty());
    EXPECT_TRUE(individual->mBody.GetSkills().IsEmpty());

    // Again: the goals are rebuilt, not added to.
    AIGoal* first = individual->GetGoals()[0].Get();
    resource->ApplyTo(*individual);
    ASSERT_EQ(individual->GetGoals().GetCount(), 2);
    EXPECT_NE(individual->GetGoals()[0].Get(), first);
    EXPECT_EQ(individual->mResource.Get(), resource.Get());

    // Without an individual class the resource makes nothing.
    EXPECT_EQ(resource->CreateInstance(nullptr, false), nullptr);
}

// The skill resource's classes become the body controller's goal pool and skills, new on every application and bound
// to its body; names of nothing and classes that cannot be made (the engine's abstract talk skill) are left out.
TEST(AIIndividualResource, ApplyToRebuildsTheBodyControllersGoalsAndSkills)
{
    RegisterAI();
    SystemReportCapture reports;
    Counted<AISkillResource> skills(new AISkillResource());
    (void)skills->SetName(String("Rifleman"));
    // The unknown name must leave no gap: the container ends with three goals in the order of the
    // list, with select weapon at index 1 and talk at 2.
    for (const char* goal : {"Idle", "NoSuchGoal", "SelectWeapon", "Talk"})
    {
        skills->mBodyGoals.Add(String(goal));
    }
    // "Talk" is accepted as a body goal above but refused here, since AISkillTalk is abstract.
    // That leaves the idle skill alone.
    for (const char* skill : {"Idle", "Talk", "NoSuchSkill"})
    {
        skills->mSkills.Add(String(skill));
    }
    MsgInit init;
    (void)skills->SendMessage(init);
    EXPECT_TRUE(SystemReportCapture::Contains("AISkillTalk"));
    Counted<AIIndividualResource> resource(new AIIndividualResource());
    resource->mSkills.Reset(skills.Get());

    Counted<TestIndividual> individual(new TestIndividual());
    Counted<StandingBody> body(new StandingBody());
    // The body has to be in place before ApplyTo, because the new goals are bound to whatever body
    // the container holds at that moment.
    individual->mBody.SetBody(body.Get());
    resource->ApplyTo(*individual);
    const AIBodyGoalContainer& container = individual->mBody;
    ASSERT_EQ(container.GetGoals().GetCount(), 3);
    EXPECT_EQ(container.GetGoals()[0]->GetClassDescriptor(), &AIBodyGoalIdle::StaticClassDescriptor);
    EXPECT_EQ(container.GetGoals()[1]->GetClassDescriptor(), &AIBodyGoalSelectWeapon::StaticClassDescriptor);
    EXPECT_EQ(container.GetGoals()[2]->GetClassDescriptor(), &AIBodyGoalTalk::StaticClassDescriptor);
    EXPECT_EQ(static_cast<AIBodyGoalSelectWeapon*>(container.GetGoals()[1].Get())->mBody, body.Get());
    ASSERT_EQ(container.GetSkills().GetCount(), 1);
    EXPECT_EQ(container.GetSkills()[0]->GetClassDescriptor()->GetName(), String("AISkillIdle"));

    // Posted and served, then applied again: everything is new and nothing is left posted.
    individual->mBody.SetGoal<AIBodyGoalIdle>(0);
    // Serving the posted goal is what starts the idle skill, so the second ApplyTo meets a
    // container in the middle of its work.
    individual->mBody.Update(AIFrameTime());
    // Held so the allocator cannot hand the same address to the new ones.
    const auto oldGoal = container.GetGoals()[0];
    const auto oldSkill = container.GetSkills()[0];
    // Without a busy skill the rest would only show that an idle container can be rebuilt.
    ASSERT_TRUE(oldSkill->IsBusy());
    resource->ApplyTo(*individual);
    ASSERT_EQ(container.GetGoals().GetCount(), 3);
    ASSERT_EQ(container.GetSkills().GetCount(), 1);
    EXPECT_NE(container.GetGoals()[0].Get(), oldGoal.Get());
    EXPECT_NE(container.GetSkills()[0].Get(), oldSkill.Get());
    EXPECT_EQ(container.GetSlot(0), nullptr);
    // Goals, skills and the posted slot are replaced or emptied, but the binding to the body
    // survives.
    EXPECT_EQ(container.GetBody(), body.Get());
}

namespace
{

// Adds nothing to the base fixture; it gives this suite a name of its own.
class IndividualFile : public AIObjectFileTest
{
};

} // namespace

// A resource with its configurations, its condition, its hint mappings and its roles from one file: the references
// are the file's objects, held counted.
TEST_F(IndividualFile, TheResourceReadsItsListsMappingsAndConditionFromTheFile)
{
    using namespace CoreFileType;
    CoreFileWriter writer;
    // One struct per mapping, the hint text followed by its context. The field order has to match
    // the layout the loader reads.
    CoreFileData cover;
    cover.String("Cover").Reference(CoreFileReference::Local(4));
    CoreFileData run;
    run.String("run").Reference(CoreFileReference::Local(5));
    // Every entry is declared here with its type and size before the object gives it a value, and
    // Set finds the entry by the same name.
    writer.AddRecord("AIIndividualResource")
        .AddEntry("General.Name", Code("STR "), kText)
        .AddEntry("General.Roles", Code("STR "), kText)
        .AddEntry("Behaviour.Configurations", kResourceReferenceList, SizeWord(4, 4))
        .AddEntry("Behaviour.Configuration Condition", kStructure, SizeWord(1, AIConditional::kFileWidth))
        .AddEntry("Context.Hint mappings", kRecordArray, SizeWord(1, AIHintToContextMapping::kFileWidth))
        .AddObject(1)
        .Set("General.Name", CoreFileValue::Text("Soldier"))
        .Set("General.Roles", CoreFileValue::Text("ROLE_FLANKER"))
        .Set("Behaviour.Configurations",
             CoreFileValue::References({CoreFileReference::Local(2), CoreFileReference::Local(3)}))
        .Set("Behaviour.Configuration Condition", CoreFileValue::Structs({ConditionalFileData(
                                                      AssembleConditional("if HLTH < 0.5; result 1; end; result 0"))}))
        .Set("Context.Hint mappings", CoreFileValue::Structs({cover, run}));
    // The numbers passed to AddObject are the ones the Local references above point at: 2 and 3
    // are the configurations, 4 and 5 the contexts.
    writer.AddRecord("AIIndividualConfig").AddObject(2);
    writer.AddRecord("AIIndividualConfig").AddObject(3);
    writer.AddRecord("AIContextResource").AddObject(4);
    writer.AddRecord("AIContextResource").AddObject(5);
    ASSERT_TRUE(Load(writer));
    auto* resource = Find<AIIndividualResource>();
    ASSERT_NE(resource, nullptr);
    EXPECT_EQ(resource->GetName(), String("Soldier"));
    EXPECT_TRUE(resource->IsNameIdentifier());
    EXPECT_EQ(resource->GetRoles(), AIIndividualResource::kRoleFlanker);
    ASSERT_EQ(resource->mConfigurations.GetCount(), 2);
    AIConditionContext hurt;
    hurt.Set(AIConditionContext::kHealth, 0.3f);
    AIConditionContext well;
    well.Set(AIConditionContext::kHealth, 0.9f);
    // Health 0.3 is below 0.5, so the first result selects index 1 and the later "result 0" does
    // not override it. Health 0.9 skips the branch and selects index 0.
    EXPECT_EQ(resource->SelectConfiguration(hurt), resource->mConfigurations[1]);
    EXPECT_EQ(resource->SelectConfiguration(well), resource->mConfigurations[0]);
    ASSERT_EQ(resource->mHintMappings.GetCount(), 2);
    AIContextResource* coverContext = resource->mHintMappings[0].mContext.Get();
    ASSERT_NE(coverContext, nullptr);
    // Hints are matched without regard to case, unlike weapon ids and role words: "COVER" finds
    // the entry stored as "Cover".
    EXPECT_EQ(resource->FindContextForHint(String("COVER")), coverContext);
    EXPECT_EQ(resource->FindContextForHint(String("Run")), resource->mHintMappings[1].mContext.Get());
    EXPECT_EQ(resource->FindContextForHint(String("walk")), nullptr);
    // Each mapping holds its context: a copy shares it.
    const int held = coverContext->GetReferenceCount();
    {
        AIHintToContextMapping copy = resource->mHintMappings[0];
        EXPECT_EQ(copy.mContext.Get(), coverContext);
        EXPECT_EQ(coverContext->GetReferenceCount(), held + 1);
    }
    // The copy has gone out of scope and given back the reference it took.
    EXPECT_EQ(coverContext->GetReferenceCount(), held);
    // Only a lower bound: the object itself plus one pointer for each of the two configurations.
    EXPECT_GE(resource->GetMemorySize(), static_cast<uint32_t>(sizeof(AIIndividualResource) + 2 * sizeof(void*)));
}
