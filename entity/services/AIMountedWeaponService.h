#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "core/world/InstalledService.h"

class Actor;
class AIEmplacedWeapon;
class AIPeekArea;
class CoreObject;
class Entity;
class WeaponFunctionService;

// What the turrets, the emplaced guns and the action of manning a gun ask of the AI: the AI bodies they make by class
// name ("AIBodyTurretZor", "AIBodyEmplacedGun") bound to their owner and to the soldier who mans the gun, the weapon
// state of such a body, an agent's goal container (its skills by class, the list of them, its body), the AI weapon
// interfaces of fire modes, and the emplaced weapons the AI forgets when a gun goes. ai/ implements it and the
// start-up table installs it; while none is, the bodies are not made (the class is unknown) and every step that needs
// them is skipped, so a gun is manned by players and by soldiers without an agent alike. Main thread only.
class AIMountedWeaponService : public InstalledService<AIMountedWeaponService>
{
public:
    virtual ~AIMountedWeaponService() = default;

    // The body's owner-binding and user-binding operations (null unbinds the user).
    virtual void BindBodyOwner(CoreObject* body, Entity* owner) = 0;
    virtual void BindBodyUser(CoreObject* body, Actor* user) = 0;
    virtual void ClearWeaponState(CoreObject* body) = 0;
    // A peek body stands at the peek area and takes its permitted positions (null unbinds it). Nothing for a body of
    // another kind, or where the AI makes no peek bodies.
    virtual void BindPeekArea(CoreObject* body, AIPeekArea* area)
    {
        (void)body;
        (void)area;
    }
    // The fire modes the body fires with; the second null for a weapon of one fire mode. Added to what the body
    // offers: an actor calls it for each weapon it takes up.
    virtual void SetWeaponFireModes(CoreObject* body, WeaponFunctionService* first, WeaponFunctionService* second) = 0;
    // The body no longer offers the fire mode: an actor calls it for each fire mode of a weapon it drops.
    virtual void RemoveFireMode(CoreObject* body, WeaponFunctionService* fireMode) = 0;

    // The agent's goal container: its skill of the class (null for none), a copy of its skills in order, the skills
    // emptied or appended to, and its body.
    virtual CoreObject* FindSkill(CoreObject* agent, const String& className) = 0;
    virtual void CopySkills(CoreObject* agent, Array<Counted<CoreObject>>& skills) = 0;
    virtual void ClearSkills(CoreObject* agent) = 0;
    virtual void AddSkills(CoreObject* agent, const Array<Counted<CoreObject>>& skills) = 0;
    virtual CoreObject* GetBody(CoreObject* agent) = 0;
    virtual void SetBody(CoreObject* agent, CoreObject* body) = 0;

    // Appends the AI weapon interfaces of a weapon's first and second fire mode (the second may be null); the fire
    // mode an interface serves.
    virtual void CreateWeaponInterfaces(WeaponFunctionService* first, WeaponFunctionService* second,
                                        Array<Counted<CoreObject>>& interfaces) = 0;
    virtual WeaponFunctionService* GetInterfaceFireMode(CoreObject* interface) = 0;
    // The actor an agent drives (through its AI object reference), null for none.
    virtual Actor* GetAgentActor(CoreObject* agent) = 0;
    // The AI forgets the emplaced weapon of a gun that goes.
    virtual void ForgetEmplacedWeapon(AIEmplacedWeapon* weapon) = 0;

protected:
    AIMountedWeaponService() = default;
};
