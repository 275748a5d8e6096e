#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"
#include "entity/services/AIMountedWeaponService.h"

#include <map>
#include <string>
#include <vector>

// A named stand-in for a skill, a body or an AI weapon interface.
class MountedToken : public CoreObject
{
    DROVMARK_DECLARE_CLASS(MountedToken)

public:
    String GetName() const override { return mName; }
    bool SetName(const String& name) override
    {
        mName = name;
        return true;
    }
    bool HasOwnName() const override { return true; }

    String mName;
};

// The AI's side of the mounted guns as a record, for the entity tests that have no AI: each agent's skills (found by
// their names) and body, each body's owner, user and fire modes, each interface's fire mode, the weapons forgotten.
// It installs itself while it lives.
class FakeMountedAI : public AIMountedWeaponService
{
public:
    FakeMountedAI() { mPrevious = AIMountedWeaponService::Install(this); }
    ~FakeMountedAI() override { AIMountedWeaponService::Install(mPrevious); }

    void BindBodyOwner(CoreObject* body, Entity* owner) override { mOwners[body] = owner; }
    void BindBodyUser(CoreObject* body, Actor* user) override { mUsers[body] = user; }
    void ClearWeaponState(CoreObject* body) override { mFireModes[body] = {nullptr, nullptr}; }
    void BindPeekArea(CoreObject* body, AIPeekArea* area) override { mPeekAreas[body] = area; }
    void SetWeaponFireModes(CoreObject* body, WeaponFunctionService* first, WeaponFunctionService* second) override
    {
        mFireModes[body] = {first, second};
    }
    void RemoveFireMode(CoreObject* body, WeaponFunctionService* fireMode) override
    {
        mRemovedFireModes[body].push_back(fireMode);
    }
    CoreObject* FindSkill(CoreObject* agent, const String& className) override;
    void CopySkills(CoreObject* agent, Array<Counted<CoreObject>>& skills) override;
    void ClearSkills(CoreObject* agent) override { mSkills[agent].Clear(false); }
    void AddSkills(CoreObject* agent, const Array<Counted<CoreObject>>& skills) override;
    CoreObject* GetBody(CoreObject* agent) override { return mBodies[agent].Get(); }
    void SetBody(CoreObject* agent, CoreObject* body) override { mBodies[agent].Reset(body); }
    void CreateWeaponInterfaces(WeaponFunctionService* first, WeaponFunctionService* second,
                                Array<Counted<CoreObject>>& interfaces) override;
    WeaponFunctionService* GetInterfaceFireMode(CoreObject* interface) override { return mInterfaceModes[interface]; }
    Actor* GetAgentActor(CoreObject* agent) override { return mAgentActors[agent]; }
    void ForgetEmplacedWeapon(AIEmplacedWeapon* weapon) override { mForgotten.push_back(weapon); }

    // A new token of the name, counted by the caller.
    static MountedToken* MakeToken(const char* name);
    // The names of the agent's skills in order.
    std::vector<std::string> SkillNames(CoreObject* agent);

    std::map<CoreObject*, Array<Counted<CoreObject>>> mSkills;
    std::map<CoreObject*, Counted<CoreObject>> mBodies;
    std::map<CoreObject*, Entity*> mOwners;
    std::map<CoreObject*, Actor*> mUsers;
    std::map<CoreObject*, AIPeekArea*> mPeekAreas;
    std::map<CoreObject*, std::pair<WeaponFunctionService*, WeaponFunctionService*>> mFireModes;
    std::map<CoreObject*, std::vector<WeaponFunctionService*>> mRemovedFireModes;
    std::map<CoreObject*, WeaponFunctionService*> mInterfaceModes;
    std::map<CoreObject*, Actor*> mAgentActors;
    std::vector<AIEmplacedWeapon*> mForgotten;

private:
    AIMountedWeaponService* mPrevious = nullptr;
};
