#pragma once

#include "ai/bodies/game/AIManagerZor.h"
#include "ai/bodies/weapons/AIWeaponInterfaceZor.h"
#include "ai/squads/perception/AIFaction.h"
#include "base/containers/Counted.h"
#include "base/math/Box.h"
#include "collision/resources/CollisionResourceBox.h"
#include "collision/world/CollisionInstance.h"
#include "collision/world/CollisionWorld.h"
#include "core/object/ClassRegistration.h"
#include "entity/actor/Actor.h"
#include "entity/core/EntityManager.h"
#include "entity/services/AIObjectRef.h"
#include "tests/ai/AITestAgents.h"
#include "tests/support/Held.h"
#include "tests/support/RecordingServices.h"
#include "weapons/WeaponFunctionInstance.h"
#include "weapons/WeaponFunctionResource.h"
#include "weapons/WeaponResource.h"
#include "weapons/damage/MaterialInfo.h"
#include "weapons/projectiles/ProjectileResource.h"

#include <gtest/gtest.h>

#include <vector>

namespace weapon_test
{

// A soldier as the AI weapons see one: an actor in the entity manager's tree whose AI reference answers its kind,
// faction, cylinder (height and radius above its position), velocity and eye from plain fields.
class Soldier : public Actor
{
    DROVMARK_DECLARE_CLASS(Soldier)

public:
    AIObjectRef GetAIObjectRef() override;
    void SetBounds(const Box& box) { mLocalBounds = box; }

    int mKind = 2;
    AIFaction* mFaction = nullptr;
    float mHeight = 1.8f;
    float mRadius = 0.3f;
    Vector3 mEye = Vector3(0.0f, 0.0f, 1.6f);
    Vector3 mLook = Vector3(0.0f, 1.0f, 0.0f);
};

// A level for the AI weapons: the AI's classes, a database with its entity manager reached through the recording
// game system, the game's AI manager made current (its game time and generator), two hostile factions, a current
// collision world of boxes and the level's material infos.
class WeaponWorld : public ::testing::Test
{
protected:
    WeaponWorld();
    ~WeaponWorld() override;

    // A soldier of the faction standing at the position, its eye 1.6 m above it.
    Soldier* MakeSoldier(const Vector3& at, AIFaction* faction);
    // A fire-mode resource of the weapon type in the database.
    WeaponFunctionResource* MakeFireModeResource(const char* name, int32_t weaponType);
    // A fire mode of the resource held by the actor, loaded with the rounds (the handle holds it).
    WeaponFunctionInstance* MakeFireMode(WeaponFunctionResource* resource, Actor* holder, int32_t rounds);
    // A projectile resource for launched fire modes.
    ProjectileResource* MakeProjectile(const char* name, float gravity, float explosionRange);
    // A weapon resource of the fire modes in the database, carried by the actor as its current weapon.
    void GiveWeapon(Actor* actor, const char* name, std::initializer_list<WeaponFunctionResource*> fireModes);
    // A material info of the type with the "Characteristics" bits, kept for the level.
    void AddMaterial(uint16_t type, uint32_t characteristics);
    // A fixed box of the material type in the collision world, of the group.
    CollisionInstance* AddBox(const Box& box, uint16_t material, uint32_t group = CollisionInterface::kDefaultGroup);
    // The AI weapon of the class bound to the actor and fire mode.
    template <typename T>
    Counted<T> MakeWeapon(Actor* actor, WeaponFunctionInstance* fireMode, const char* name = "test")
    {
        Counted<T> weapon(new T());
        weapon->Bind(actor, fireMode, String(name));
        return weapon;
    }
    void SetGameTime(float time) { mAI->ResetClocks(time); }
    void RebuildTree() { mEntities->RebuildTree(); }

    AILevelDatabase mLevel;
    RecordingServices mServices;
    Counted<AIManagerZor> mAI;
    AIManagerService* mPreviousAIService = nullptr;
    EntityManager* mEntities = nullptr;
    Held<CollisionWorld> mWorld{new CollisionWorld()};
    AIFaction* mBlue = nullptr;
    AIFaction* mRed = nullptr;
    std::vector<Counted<WeaponFunctionInstance>> mFireModes;

private:
    std::vector<Held<CollisionResourceBox>> mBoxes;
    std::vector<Held<CollisionInstance>> mInstances;
};

} // namespace weapon_test
