#pragma once

#include "ai/agents/config/AIHintToContextMapping.h"
#include "ai/squads/perception/AIConditional.h"
#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "core/object/ClassRegistration.h"
#include "core/streaming/Resource.h"

#include <cstdint>

class AIAgent;
class AIBehaviourResource;
class AIContextResource;
class AIIndividualConfig;
class AISkillResource;
class AIWeaponPreference;
class ObjectDatabase;

// The description an individual is made from, as the level's files give it and known by its name: its behaviours
// (one goal each, in goal order), its candidate configurations and the condition that picks one by index, its
// perception by alert state and by night, the skill resource of its body controller, the move contexts that orders
// name, its aim profile and its weapon preferences. It holds every resource it names with a counted reference.
//
// The perception and aim-profile classes come with the perception and the bodies; until they do, those references
// take any resource, and their users cast them. Main thread only.
class AIIndividualResource : public Resource
{
    DROVMARK_DECLARE_CLASS(AIIndividualResource)

public:
    static constexpr uint32_t kClassFlags = 0x105;
    // The squad roles, bits of GetRoles.
    static constexpr uint32_t kRoleLeader = 0x1;
    static constexpr uint32_t kRoleFlanker = 0x2;

    AIIndividualResource();
    ~AIIndividualResource() override;

    // Its own size and the storage its three reference lists reserve.
    uint32_t GetMemorySize() override;

    // With an AI manager: a new individual (the registered class "AIIndividual") in the database, set up from this
    // resource and added to the manager's agents. Null without a manager or without the individual's class.
    CoreObject* CreateInstance(ObjectDatabase* database, bool addToDatabase) override;
    // Makes this the individual's resource, then rebuilds its goals (one per behaviour, in order) and its body
    // controller's goal pool and skills (one of each class the skill resource resolved, in order; none without a skill
    // resource), bound to the controller's body.
    void ApplyTo(AIAgent& individual);
    // The configuration the condition's value picks, rounded half away from zero; null when the condition finds no
    // value or the index lies outside the list.
    AIIndividualConfig* SelectConfiguration(const AIConditionContext& inputs) const;
    // The first preference for the weapon id (exact comparison), or null.
    AIWeaponPreference* FindWeaponPreference(const String& weaponId) const;
    // The first matching preference's value in the situation; -1 without one or when its condition finds no value.
    float EvaluateWeaponPreference(const String& weaponId, const AIConditionContext& inputs) const;
    // The context of the first mapping whose hint equals the hint ignoring case, or null.
    AIContextResource* FindContextForHint(const String& hint) const;

    Resource* GetIdlePerception() const { return mIdlePerception.Get(); }
    Resource* GetIdleNightPerception() const { return mIdleNightPerception.Get(); }
    Resource* GetAlertPerception() const { return mAlertPerception.Get(); }
    Resource* GetAlertNightPerception() const { return mAlertNightPerception.Get(); }

    uint32_t GetRoles() const { return mRoles; }
    // The roles as text: split at tabs and commas, spaces taken out of each part, "ROLE_LEADER" and "ROLE_FLANKER"
    // (exactly) set their bits and other parts are ignored; the bits read replace the old ones. Written as
    // "ROLE_LEADER," then "ROLE_FLANKER," for the bits that are set.
    void SetRolesText(const String& text);
    String GetRolesText() const;

    bool mIsWaypointBased = true;
    Array<AIBehaviourResource*> mBehaviours;
    Array<AIIndividualConfig*> mConfigurations;
    AIConditional mConfigurationCondition;
    Counted<Resource> mIdlePerception;
    Counted<Resource> mIdleNightPerception;
    Counted<Resource> mAlertPerception;
    Counted<Resource> mAlertNightPerception;
    Counted<AISkillResource> mSkills;
    Array<AIHintToContextMapping> mHintMappings;
    Counted<Resource> mAimProfile;
    Array<AIWeaponPreference*> mPreferences;

private:
    uint32_t mRoles = 0;
};
