/*
 * Takes the loosely typed bodies and agents of the mounted weapon service, casts each to the AI
 * class the call needs and forwards the call. Body calls go to the body's own class or its weapon
 * facet, agent calls mostly through the goal container. A body or agent of the wrong class ends
 * the call with no change or a null result. For a skill swap the order matters: copy the skills
 * out, clear them, then add the new ones.
 */
#include "ai/bodies/game/AIMountedWeapons.h"

#include "ai/agents/AIAgent.h"
#include "ai/bodies/AIBodyGoalContainer.h"
#include "ai/bodies/game/AIBodyFacetsZor.h"
#include "ai/bodies/game/AIBodyMountedZor.h"
#include "ai/bodies/game/AIBodyPeekArea.h"
#include "ai/bodies/game/AIBodyZor.h"
#include "ai/bodies/game/AIGameWeapons.h"
#include "ai/bodies/skills/AISkillBase.h"
#include "entity/actor/Actor.h"
#include "entity/services/AIEmplacedWeapon.h"
#include "entity/services/AIObjectRef.h"
#include "entity/vehicles/EmplacedGun.h"

namespace
{

// Null covers two cases that the callers treat alike: the body is no game body, or it is one
// without game weapons.
AIWeaponFacetZor* GameWeaponsOf(CoreObject* body)
{
    AIBodyZor* gameBody = RttiCast<AIBodyZor>(body);
    return gameBody != nullptr ? gameBody->GetGameWeapons() : nullptr;
}

} // namespace

AIMountedWeapons& AIMountedWeapons::Instance()
{
    static AIMountedWeapons instance;
    return instance;
}

// The skill and body calls start here and test the result, because an object that is no agent and
// an agent without a container both give null.
AIBodyGoalContainer* AIMountedWeapons::ContainerOf(CoreObject* agent)
{
    AIAgent* ai = RttiCast<AIAgent>(agent);
    return ai != nullptr ? ai->GetBodyGoalContainer() : nullptr;
}

void AIMountedWeapons::BindBodyOwner(CoreObject* body, Entity* owner)
{
    // A gun hands itself over and its user comes later; every other owner is the body's actor.
    if (AIBodyEmplacedGun* gunBody = RttiCast<AIBodyEmplacedGun>(body))
    {
        gunBody->SetEmplacedGun(RttiCast<EmplacedGun>(owner));
        // Binding a gun drops its previous user, so BindBodyUser has to come after this call; the
        // other way round the new user would be lost.
        gunBody->SetActor(nullptr);
    }
    else if (AIBodyZor* gameBody = RttiCast<AIBodyZor>(body))
    {
        gameBody->SetActor(RttiCast<Actor>(owner));
    }
}

void AIMountedWeapons::BindBodyUser(CoreObject* body, Actor* user)
{
    if (AIBodyEmplacedGun* gunBody = RttiCast<AIBodyEmplacedGun>(body))
    {
        gunBody->SetActor(user);
    }
}

void AIMountedWeapons::ClearWeaponState(CoreObject* body)
{
    if (AIWeaponFacetZor* weapons = GameWeaponsOf(body))
    {
        weapons->ClearWeaponState();
    }
}

void AIMountedWeapons::SetWeaponFireModes(CoreObject* body, WeaponFunctionService* first, WeaponFunctionService* second)
{
    if (AIWeaponFacetZor* weapons = GameWeaponsOf(body))
    {
        weapons->AddFireModes(first, second);
    }
}

void AIMountedWeapons::RemoveFireMode(CoreObject* body, WeaponFunctionService* fireMode)
{
    if (AIWeaponFacetZor* weapons = GameWeaponsOf(body))
    {
        weapons->RemoveFireMode(fireMode);
    }
}

void AIMountedWeapons::BindPeekArea(CoreObject* body, AIPeekArea* area)
{
    if (auto* peekBody = RttiCast<AIBodyPeekArea>(body))
    {
        peekBody->SetPeekArea(area);
    }
}

CoreObject* AIMountedWeapons::FindSkill(CoreObject* agent, const String& className)
{
    const AIBodyGoalContainer* container = ContainerOf(agent);
    return container != nullptr ? container->GetSkillOfClass(className) : nullptr;
}

// Appends to the array without emptying it, so a caller that wants just this agent's skills passes
// an empty one. The counted entries hold the skills, which lets them outlive a ClearSkills that
// follows.
void AIMountedWeapons::CopySkills(CoreObject* agent, Array<Counted<CoreObject>>& skills)
{
    if (const AIBodyGoalContainer* container = ContainerOf(agent))
    {
        for (const Counted<AISkillBase>& skill : container->GetSkills())
        {
            skills.Add(Counted<CoreObject>(skill.Get()));
        }
    }
}

void AIMountedWeapons::ClearSkills(CoreObject* agent)
{
    if (AIBodyGoalContainer* container = ContainerOf(agent))
    {
        container->ClearSkills();
    }
}

void AIMountedWeapons::AddSkills(CoreObject* agent, const Array<Counted<CoreObject>>& skills)
{
    if (AIBodyGoalContainer* container = ContainerOf(agent))
    {
        for (const Counted<CoreObject>& skill : skills)
        {
            // An object of another class reaches the container as null. Nothing is removed here,
            // so ClearSkills has to come first when the skills are to replace the old ones.
            container->AddSkill(RttiCast<AISkillBase>(skill.Get()));
        }
    }
}

CoreObject* AIMountedWeapons::GetBody(CoreObject* agent)
{
    const AIBodyGoalContainer* container = ContainerOf(agent);
    return container != nullptr ? container->GetBody() : nullptr;
}

void AIMountedWeapons::SetBody(CoreObject* agent, CoreObject* body)
{
    if (AIBodyGoalContainer* container = ContainerOf(agent))
    {
        container->SetBody(RttiCast<AIBodyInterface>(body));
    }
}

void AIMountedWeapons::CreateWeaponInterfaces(WeaponFunctionService* first, WeaponFunctionService* second,
                                              Array<Counted<CoreObject>>& interfaces)
{
    AIGameWeapons::CreateInterfaces(first, second, interfaces);
}

WeaponFunctionService* AIMountedWeapons::GetInterfaceFireMode(CoreObject* interface)
{
    return AIGameWeapons::GetFireMode(interface);
}

Actor* AIMountedWeapons::GetAgentActor(CoreObject* agent)
{
    const AIAgent* ai = RttiCast<AIAgent>(agent);
    if (ai == nullptr)
    {
        return nullptr;
    }
    const AIObjectRef own = ai->GetOwnObject();
    // The reference's own answering object finds the entity, and the cast gives null when that
    // entity is no actor.
    return RttiCast<Actor>(own.Answers().GetEntity(own.mObject));
}

void AIMountedWeapons::ForgetEmplacedWeapon(AIEmplacedWeapon* weapon)
{
    // The gun's body may outlive the gun in an agent's hands; it must point at neither the gun nor its user then.
    AIBodyEmplacedGun* body = weapon != nullptr ? RttiCast<AIBodyEmplacedGun>(weapon->GetEmplacedAIBody()) : nullptr;
    // Undoes what BindBodyOwner and BindBodyUser set on a gun's body. With a null weapon both
    // lookups give null and nothing happens.
    if (body != nullptr)
    {
        body->SetEmplacedGun(nullptr);
        body->SetActor(nullptr);
    }
    if (auto* peekBody = weapon != nullptr ? RttiCast<AIBodyPeekArea>(weapon->GetEmplacedAIBody()) : nullptr)
    {
        peekBody->SetPeekArea(nullptr);
        peekBody->SetActor(nullptr);
    }
}
