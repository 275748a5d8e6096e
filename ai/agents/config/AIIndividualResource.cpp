/*
 * Turns a level's description of an individual into a working agent and answers lookups on that
 * description. CreateInstance makes the agent, ApplyTo fills it with goals and body parts, and
 * only then does the manager receive it. The agent is made with the database passed in, while its
 * parts are made in the global context's database. ApplyTo clears before it adds, so it can run
 * again on the same agent. The lookups change nothing and answer a miss with null or -1.
 */
#include "ai/agents/config/AIIndividualResource.h"

#include "ai/agents/AIAgent.h"
#include "ai/agents/AIBehaviourResource.h"
#include "ai/agents/AIContextResource.h"
#include "ai/agents/AIManager.h"
#include "ai/agents/config/AIIndividualConfig.h"
#include "ai/agents/config/AIIndividualParts.h"
#include "ai/agents/config/AISkillResource.h"
#include "ai/agents/config/AIWeaponPreference.h"
#include "ai/bodies/AIBodyGoalContainer.h"
#include "ai/bodies/goals/AIBodyGoal.h"
#include "ai/bodies/skills/AISkillBase.h"
#include "base/system/Report.h"
#include "core/object/AttributeTypes.h"
#include "core/object/ClassRegistry.h"
#include "core/object/CountedLists.h"
#include "core/object/GlobalContext.h"
#include "core/object/ListAttributes.h"
#include "core/object/ReferenceAttributes.h"

#include <cmath>

using AIConditionalAttribute = StructureAttribute<AIConditional, AIConditional::kFileWidth>;

DROVMARK_DEFINE_CLASS(AIIndividualResource, Resource)
{
    DROVMARK_CLASS_FLAGS(AIIndividualResource::kClassFlags);
    DROVMARK_ATTRIBUTE_DEFAULT("General.Name is identifier", true);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_BOOL_ATTRIBUTE("Is Waypoint Based", mIsWaypointBased, true);
    // Goes through accessors because the file holds role names while the object keeps only bits.
    DROVMARK_ATTRIBUTE(StringAttribute, "Roles", DROVMARK_ACCESSORS(GetRolesText, SetRolesText), String());
    DROVMARK_ATTRIBUTE_CATEGORY("Behaviour");
    DROVMARK_RESOURCE_REFERENCE_LIST_ATTRIBUTE("Behaviours", AIBehaviourResource, DROVMARK_MEMBER(mBehaviours));
    DROVMARK_RESOURCE_REFERENCE_LIST_ATTRIBUTE("Configurations", AIIndividualConfig, DROVMARK_MEMBER(mConfigurations));
    DROVMARK_ATTRIBUTE(AIConditionalAttribute, "Configuration Condition", DROVMARK_MEMBER(mConfigurationCondition),
                       AIConditional());
    DROVMARK_ATTRIBUTE_CATEGORY("Perception");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Idle", Resource, DROVMARK_MEMBER(mIdlePerception));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("IdleNight", Resource, DROVMARK_MEMBER(mIdleNightPerception));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Alert", Resource, DROVMARK_MEMBER(mAlertPerception));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("AlertNight", Resource, DROVMARK_MEMBER(mAlertNightPerception));
    DROVMARK_ATTRIBUTE_CATEGORY("Skills");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Skills", AISkillResource, DROVMARK_MEMBER(mSkills));
    DROVMARK_ATTRIBUTE_CATEGORY("Context");
    DROVMARK_RECORD_ARRAY_ATTRIBUTE("Hint mappings", AIHintToContextMapping, AIHintToContextMapping::kFileWidth,
                                    DROVMARK_MEMBER(mHintMappings));
    DROVMARK_ATTRIBUTE_CATEGORY("Weapons");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Aim Profile", Resource, DROVMARK_MEMBER(mAimProfile));
    DROVMARK_RESOURCE_REFERENCE_LIST_ATTRIBUTE("Preferences", AIWeaponPreference, DROVMARK_MEMBER(mPreferences));
}

namespace
{

// SetRolesText and GetRolesText share these spellings, so text written by one is understood by the
// other.
constexpr const char* kLeader = "ROLE_LEADER";
constexpr const char* kFlanker = "ROLE_FLANKER";

// One new object of the class as the base: the skill resource took only concrete classes of the base, and anything
// else is refused here with a report rather than handed on.
template <class T>
Counted<T> MakePart(ClassDescriptor* descriptor, ObjectDatabase* database, const String& resourceName)
{
    SendCreateCallback created(database);
    Counted<CoreObject> object(ClassRegistry::CreateObject(descriptor, created));
    // This second hold is taken while the first still stands, so the object survives the return.
    // If the cast fails, the first hold is the only one and releases the object when it ends.
    Counted<T> part(RttiCast<T>(object.Get()));
    if (part == nullptr)
    {
        ReportUnder("AI", "The individual resource '%s' cannot make a %s of the class %s", resourceName.GetText(),
                    T::StaticClassDescriptor.GetName().GetText(), descriptor->GetName().GetText());
    }
    return part;
}

// The body controller's goals and skills rebuilt: one new object of each class, in order, in place of what it held,
// all bound to its body.
void RebuildBody(AIBodyGoalContainer& container, const AISkillResource* skills, ObjectDatabase* database,
                 const String& resourceName)
{
    // Both lists are emptied even when there is no skill resource, so parts from an earlier
    // resource do not linger.
    container.ClearGoalPool();
    container.ClearSkills();
    if (skills != nullptr)
    {
        container.ReserveGoals(skills->GetBodyGoalClasses().GetCount());
        for (ClassDescriptor* descriptor : skills->GetBodyGoalClasses())
        {
            // The temporary hold lasts until the end of this statement, so the new part stays
            // alive throughout the call.
            container.AddGoal(MakePart<AIBodyGoal>(descriptor, database, resourceName).Get());
        }
        container.ReserveSkills(skills->GetSkillClasses().GetCount());
        for (ClassDescriptor* descriptor : skills->GetSkillClasses())
        {
            container.AddSkill(MakePart<AISkillBase>(descriptor, database, resourceName).Get());
        }
    }
    // Hands the container the body it already has, this time with the new parts in place. Done
    // before the loops, it would run while both lists were still empty.
    container.SetBody(container.GetBody());
}

} // namespace

AIIndividualResource::AIIndividualResource() = default;

// These three arrays store plain pointers, so their references must be given back by hand. The
// Counted members release theirs on their own.
AIIndividualResource::~AIIndividualResource()
{
    ReleaseAll(mBehaviours);
    ReleaseAll(mConfigurations);
    ReleaseAll(mPreferences);
}

// Counts reserved slots, not used ones: capacities of 4, 2 and 2 add eight pointers, or 64 bytes
// where a pointer takes 8. Storage behind the hint mappings is not included.
uint32_t AIIndividualResource::GetMemorySize()
{
    const int32_t reserved = mBehaviours.GetCapacity() + mConfigurations.GetCapacity() + mPreferences.GetCapacity();
    return static_cast<uint32_t>(sizeof(*this) + sizeof(void*) * static_cast<size_t>(reserved));
}

CoreObject* AIIndividualResource::CreateInstance(ObjectDatabase* database, bool addToDatabase)
{
    AIManager* manager = AIManager::Get();
    ClassDescriptor* individualClass = ClassRegistry::FindClass(String("AIIndividual"));
    // Everything is checked before the object is made, so these failures leave nothing to undo.
    // The class is found by name, and the kind test ensures that it can be treated as an agent.
    if (manager == nullptr || individualClass == nullptr || !individualClass->IsKindOf(&AIAgent::StaticClassDescriptor))
    {
        return nullptr;
    }
    AddToDatabaseCallback added(database);
    SendCreateCallback created(database);
    // The adding callback is used only when asked for and given a database; a request to add with
    // a null database falls back to the other one. The casts give both branches one common type.
    ObjectCreationCallback& callback = addToDatabase && database != nullptr
                                           ? static_cast<ObjectCreationCallback&>(added)
                                           : static_cast<ObjectCreationCallback&>(created);
    auto* individual = RttiCast<AIAgent>(ClassRegistry::CreateObject(individualClass, callback));
    if (individual == nullptr)
    {
        return nullptr;
    }
    // Must come before AddAgent, so that the manager never receives an agent without its resource
    // and goals.
    ApplyTo(*individual);
    manager->AddAgent(individual);
    return individual;
}

void AIIndividualResource::ApplyTo(AIAgent& individual)
{
    const AIIndividualParts parts = individual.GetIndividualParts();
    // An individual that already holds this resource keeps its hold untouched; the rebuild below
    // still runs.
    if (parts.mResource != nullptr && parts.mResource->Get() != this)
    {
        parts.mResource->Reset(this);
    }
    // The level's database, where the individual's parts are made (not added).
    ObjectDatabase* database = gGlobalContext.mDatabase;
    individual.ClearGoals();
    individual.ReserveGoals(mBehaviours.GetCount());
    for (AIBehaviourResource* behaviour : mBehaviours)
    {
        // Empty entries are skipped and the rest keep their order, so the reserved count is an
        // upper limit.
        if (behaviour != nullptr)
        {
            Counted<AIGoal> goal(behaviour->CreateGoal(database));
            individual.AddGoal(goal.Get());
        }
    }
    // An individual without a body controller gets its goals only.
    if (AIBodyGoalContainer* body = individual.GetBodyGoalContainer())
    {
        RebuildBody(*body, mSkills.Get(), database, GetName());
    }
}

AIIndividualConfig* AIIndividualResource::SelectConfiguration(const AIConditionContext& inputs) const
{
    float value = 0.0f;
    // A NaN would pass both range tests below, since comparisons with it are false, and then reach
    // the integer cast. It has to be stopped here.
    if (!mConfigurationCondition.Evaluate(inputs, value) || !std::isfinite(value))
    {
        return nullptr;
    }
    // Half away from zero; a value far outside any list stays outside it.
    const double index = std::round(static_cast<double>(value));
    // With three configurations, 1.5 rounds to 2 and picks the last, while 2.5 rounds to 3 and is
    // refused. At the low end -0.4 still picks the first and -0.5 becomes -1. Testing as a double
    // keeps huge values away from the narrowing cast.
    if (index < 0.0 || index >= static_cast<double>(mConfigurations.GetCount()))
    {
        return nullptr;
    }
    return mConfigurations[static_cast<int32_t>(index)];
}

// A later preference for the same weapon id is never reached, so list order decides between
// duplicates.
AIWeaponPreference* AIIndividualResource::FindWeaponPreference(const String& weaponId) const
{
    for (AIWeaponPreference* preference : mPreferences)
    {
        if (preference != nullptr && preference->mWeaponId == weaponId)
        {
            return preference;
        }
    }
    return nullptr;
}

// The condition's value is passed on unclamped, so a condition that itself yields -1 looks the
// same as a missing preference.
float AIIndividualResource::EvaluateWeaponPreference(const String& weaponId, const AIConditionContext& inputs) const
{
    const AIWeaponPreference* preference = FindWeaponPreference(weaponId);
    float value = 0.0f;
    if (preference == nullptr || !preference->mPreference.Evaluate(inputs, value))
    {
        return -1.0f;
    }
    return value;
}

AIContextResource* AIIndividualResource::FindContextForHint(const String& hint) const
{
    for (const AIHintToContextMapping& mapping : mHintMappings)
    {
        // The first match ends the search even if its context is null; a later mapping for the
        // same hint is not tried.
        if (mapping.mHint.EqualsNoCase(hint))
        {
            return mapping.mContext.Get();
        }
    }
    return nullptr;
}

// For "ROLE_LEADER, ROLE_FLANKER," the first part ends at 11 and the second runs from 12 to 25,
// losing its leading space. The next start, 26, equals the length, so the trailing comma adds no
// part and the roles become 0x3.
void AIIndividualResource::SetRolesText(const String& text)
{
    mRoles = 0;
    const char* characters = text.GetText();
    const int length = text.GetLength();
    for (int start = 0; start < length;)
    {
        int end = start;
        // The length test comes first, so no character past the end is examined.
        while (end < length && characters[end] != ',' && characters[end] != '\t')
        {
            ++end;
        }
        String part(characters + start, end - start);
        part.ReplaceAll(String(" "), String(""));
        if (part == String(kLeader))
        {
            mRoles |= kRoleLeader;
        }
        else if (part == String(kFlanker))
        {
            mRoles |= kRoleFlanker;
        }
        // Steps over the separator; after the last part it passes the length and ends the loop.
        start = end + 1;
    }
}

// Roles 0x3 give "ROLE_LEADER,ROLE_FLANKER," and reading that back restores the same bits. Names
// that SetRolesText ignored are not kept, so they do not reappear here.
String AIIndividualResource::GetRolesText() const
{
    String text;
    if ((mRoles & kRoleLeader) != 0)
    {
        text += kLeader;
        text += ",";
    }
    if ((mRoles & kRoleFlanker) != 0)
    {
        text += kFlanker;
        text += ",";
    }
    return text;
}
