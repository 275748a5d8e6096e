#pragma once

#include "entity/services/AIMountedWeaponService.h"

class AIBodyGoalContainer;

// The AI's answers to the mounted guns and vehicles: bodies bound to their actor, the game bodies' weapon lists, an
// agent's goal container (the skill swap of a soldier who mans a gun) and the AI weapons of fire modes. An agent
// without a goal container (a squad) answers nothing and takes nothing. RegisterAI installs the one instance when no
// other service is installed. Main thread only.
class AIMountedWeapons : public AIMountedWeaponService
{
public:
    static AIMountedWeapons& Instance();

    // The owner becomes the actor of a game body (anything but an actor unbinds it), or the gun of a gun's body.
    void BindBodyOwner(CoreObject* body, Entity* owner) override;
    // The soldier manning the gun becomes its body's actor; the other bodies have no user.
    void BindBodyUser(CoreObject* body, Actor* user) override;
    void ClearWeaponState(CoreObject* body) override;
    void BindPeekArea(CoreObject* body, AIPeekArea* area) override;
    void SetWeaponFireModes(CoreObject* body, WeaponFunctionService* first, WeaponFunctionService* second) override;
    void RemoveFireMode(CoreObject* body, WeaponFunctionService* fireMode) override;
    CoreObject* FindSkill(CoreObject* agent, const String& className) override;
    void CopySkills(CoreObject* agent, Array<Counted<CoreObject>>& skills) override;
    void ClearSkills(CoreObject* agent) override;
    // Objects that are no skills are left out.
    void AddSkills(CoreObject* agent, const Array<Counted<CoreObject>>& skills) override;
    CoreObject* GetBody(CoreObject* agent) override;
    // An object that is no body leaves the agent without one.
    void SetBody(CoreObject* agent, CoreObject* body) override;
    void CreateWeaponInterfaces(WeaponFunctionService* first, WeaponFunctionService* second,
                                Array<Counted<CoreObject>>& interfaces) override;
    WeaponFunctionService* GetInterfaceFireMode(CoreObject* interface) override;
    Actor* GetAgentActor(CoreObject* agent) override;
    // The AI keeps no list of emplaced weapons yet; the gun's body (or the peek body) lets go of the gun (or the area)
    // and its user.
    void ForgetEmplacedWeapon(AIEmplacedWeapon* weapon) override;

    static AIBodyGoalContainer* ContainerOf(CoreObject* agent);

private:
    AIMountedWeapons() = default;
};
