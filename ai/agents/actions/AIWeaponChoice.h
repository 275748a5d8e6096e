#pragma once

#include "base/containers/String.h"
#include "entity/services/AIObjectRef.h"

class AIAgent;
class AIBodyWeaponFacet;
class AIIndividualConfig;
class AIIndividualResource;
class AIWeaponInterface;

// What a weapon choice reads of its individual, gathered once so that the choosing functions touch nothing else and
// change nothing: the body's weapons, the weapon preferences, the configuration (may be null), the current target,
// the individual's own health fraction and the game time.
struct AIWeaponSituation
{
    const AIBodyWeaponFacet* mWeapons = nullptr;
    const AIIndividualResource* mResource = nullptr;
    const AIIndividualConfig* mConfiguration = nullptr;
    AIObjectRef mTarget;
    float mHealth = 1.0f;
    float mTime = 0.0f;
};

// The situation a weapon is chosen for: each flag reaches the preference conditions as 1.0 or 0.
struct AIWeaponPurpose
{
    bool mSuppress = false;
    bool mScan = false;
    bool mCloseCombat = false;
    bool mMove = false;
};

// True when the reference names an object (its kind is not 0).
bool IsTargetSet(const AIObjectRef& target);

// The preferences' choice of a weapon that is loaded and has the distance in range; equal scores keep the earlier
// weapon. A distance below 0 rates each weapon at its distance to the target, or without one at the middle of its
// own range. Null when no weapon qualifies.
AIWeaponInterface* ChooseBestWeapon(const AIWeaponSituation& situation, const AIWeaponPurpose& purpose, float distance);
// The weapon to reload: of those that can be reloaded now and are not full, the first whatever its score, a later
// one only with a strictly greater score. No range test.
AIWeaponInterface* ChooseReloadWeapon(const AIWeaponSituation& situation, const AIWeaponPurpose& purpose);
// An ordered weapon: with a name, the first weapon of that id unless it is out of use; without one, the best weapon
// for the one distance, an empty clip counting when it can be reloaded.
AIWeaponInterface* ChooseOrderedWeapon(const AIWeaponSituation& situation, const String& weaponId, float distance);

// The individual's situation as the choosing functions read it; no weapons when the agent drives no body.
AIWeaponSituation GatherWeaponSituation(AIAgent& agent);
