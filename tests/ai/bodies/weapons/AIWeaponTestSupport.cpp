/*
 * Builds a small level around each AI weapon test and takes it down again. The constructor points
 * process-wide services at this fixture's AI manager, entity manager and collision world, and the
 * destructor runs a fixed teardown before the members die. Between the two, the factory methods
 * add soldiers, fire modes, weapons, materials and boxes. They hand out plain pointers, while the
 * level or the fixture's own lists keep the objects.
 */
#include "tests/ai/bodies/weapons/AIWeaponTestSupport.h"

#include "core/object/ClassRegistry.h"
#include "core/object/CountedLists.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "entity/core/EntityFlags.h"
#include "weapons/damage/ImpactEffects.h"

#include <string>

namespace weapon_test
{

namespace
{

// Every answer from the soldier's own fields.
class SoldierAnswers : public AIObjectInterface
{
public:
    static SoldierAnswers& Instance()
    {
        // One object serves all soldiers because it has no state: each query passes in the soldier
        // it asks about.
        static SoldierAnswers answers;
        return answers;
    }
    bool IsValid(CoreObject* object) const override { return object != nullptr; }
    int GetKind(CoreObject* object) const override { return Of(object)->mKind; }
    CoreObject* GetFaction(CoreObject* object) const override { return Of(object)->mFaction; }
    Vector3 GetPosition(CoreObject* object) const override { return Of(object)->GetPosition(); }
    Vector3 GetVelocity(CoreObject* object) const override { return *Of(object)->GetVelocity(); }
    float GetHeight(CoreObject* object) const override { return Of(object)->mHeight; }
    float GetRadius(CoreObject* object) const override { return Of(object)->mRadius; }
    Vector3 GetViewPosition(CoreObject* object) const override { return Of(object)->mEye; }
    Vector3 GetViewDirection(CoreObject* object) const override { return Of(object)->mLook; }
    Entity* GetEntity(CoreObject* object) const override { return Of(object); }

private:
    // The cast is unchecked, so the object must really be a Soldier, and non-null for the answers
    // that read a field. IsValid tests for null without coming here.
    static Soldier* Of(CoreObject* object) { return static_cast<Soldier*>(object); }
};

} // namespace

DROVMARK_DEFINE_CLASS(Soldier, Actor) {}

AIObjectRef Soldier::GetAIObjectRef()
{
    return AIObjectRef(&SoldierAnswers::Instance(), this);
}

WeaponWorld::WeaponWorld()
{
    (void)ClassRegistry::RegisterClass(&Soldier::StaticClassDescriptor);
    SendCreateCallback created(mLevel.Get());
    mAI.Reset(RttiCast<AIManagerZor>(ClassRegistry::CreateObjectByName(String("AIManagerZor"), created)));
    AIManager::SetCurrent(mAI.Get());
    // The service installed before is kept so that the destructor can put it back.
    mPreviousAIService = AIManagerService::Install(mAI.Get());
    mEntities = static_cast<EntityManager*>(mLevel.Get()->FindManagerOfClass(&EntityManager::StaticClassDescriptor));
    // The game system and mEntities share one manager, so a tree rebuilt through the fixture is
    // the one found through the services.
    mServices.mGameSystem.mEntityManager = mEntities;
    gGlobalContext.mCollisionInterface = mWorld.Get();
    mBlue = mLevel.Make<AIFaction>("Blue");
    mRed = mLevel.Make<AIFaction>("Red");
    // Each faction lists its own enemies, so mutual hostility takes both entries.
    mBlue->mEnemies.Add(mRed);
    mRed->mEnemies.Add(mBlue);
}

WeaponWorld::~WeaponWorld()
{
    ImpactEffects::Instance().Reset();
    // Members die in reverse order of declaration, mInstances and mBoxes before mWorld, so the
    // instances leave the world while all three still exist.
    for (Held<CollisionInstance>& instance : mInstances)
    {
        mWorld->Remove(instance.Get());
    }
    // Fire modes were created from a resource and a holder, so their handles go before the level's
    // objects are removed.
    mFireModes.clear();
    // Both current-manager pointers are redirected before mAI drops its reference.
    AIManagerService::Install(mPreviousAIService);
    AIManager::SetCurrent(nullptr);
    mAI.Reset();
    mLevel.Get()->RemoveAllObjects();
}

Soldier* WeaponWorld::MakeSoldier(const Vector3& at, AIFaction* faction)
{
    AddToDatabaseInitCallback callback(mLevel.Get());
    auto* soldier = RttiCast<Soldier>(ClassRegistry::CreateObject(&Soldier::StaticClassDescriptor, callback));
    EXPECT_NE(soldier, nullptr);
    soldier->SetFlags(soldier->GetFlags() | kEntityActor);
    // Local bounds with the origin at the feet, matching the default mRadius of 0.3 and mHeight of
    // 1.8.
    soldier->SetBounds(Box(Vector3(-0.3f, -0.3f, 0.0f), Vector3(0.3f, 0.3f, 1.8f)));
    soldier->SetPlacement(at, Quaternion::Identity);
    soldier->mFaction = faction;
    // A world position computed once: a soldier at (2, 3, 0) gets its eye at (2, 3, 1.6). A test
    // that moves the soldier later must set mEye as well.
    soldier->mEye = at + Vector3(0.0f, 0.0f, 1.6f);
    mEntities->RebuildTree();
    return soldier;
}

WeaponFunctionResource* WeaponWorld::MakeFireModeResource(const char* name, int32_t weaponType)
{
    auto* resource = mLevel.Make<WeaponFunctionResource>(name);
    resource->mWeaponType = weaponType;
    return resource;
}

WeaponFunctionInstance* WeaponWorld::MakeFireMode(WeaponFunctionResource* resource, Actor* holder, int32_t rounds)
{
    // The list keeps the counted handle and the caller borrows the pointer, which stays good when
    // the vector grows because only handles move.
    mFireModes.emplace_back(WeaponFunctionInstance::Create(resource, holder, rounds));
    return mFireModes.back().Get();
}

ProjectileResource* WeaponWorld::MakeProjectile(const char* name, float gravity, float explosionRange)
{
    auto* projectile = mLevel.Make<ProjectileResource>(name);
    projectile->mGravity = gravity;
    projectile->mExplosionRange = explosionRange;
    return projectile;
}

void WeaponWorld::GiveWeapon(Actor* actor, const char* name, std::initializer_list<WeaponFunctionResource*> fireModes)
{
    auto* weapon = mLevel.Make<WeaponResource>(name);
    for (WeaponFunctionResource* mode : fireModes)
    {
        // The weapon's list holds a reference on each of its fire modes.
        AddCounted(weapon->mFunctions, mode);
    }
    // A failed ASSERT returns from this method only, before the selection; the calling test goes
    // on.
    ASSERT_TRUE(actor->AddWeapon(String(name), 30, 30));
    // The newest weapon is the last one: after a second GiveWeapon the count is 2 and slot 1 is
    // selected.
    actor->SelectWeapon(actor->GetWeaponCount() - 1);
}

void WeaponWorld::AddMaterial(uint16_t type, uint32_t characteristics)
{
    const std::string name = "Material " + std::to_string(type);
    auto* info = mLevel.Make<ZorMaterialInfoResource>(name.c_str());
    info->mMaterialType = type;
    info->mCharacteristics = characteristics;
    // The level keeps the infos of the material types its collision uses, and unloads the others: a box of the type
    // in the database, placed nowhere, keeps this one.
    mBoxes.emplace_back(new CollisionResourceBox());
    mBoxes.back()->SetMaterialType(type);
    mLevel.Get()->AddObject(mBoxes.back().Get());
    // Runs on every call, once the info and its box are in the database, so that the newest
    // material is included.
    ImpactEffects::Instance().PrepareLevel(mLevel.Get());
}

CollisionInstance* WeaponWorld::AddBox(const Box& box, uint16_t material, uint32_t group)
{
    mBoxes.emplace_back(new CollisionResourceBox());
    mBoxes.back()->SetLocalBounds(box);
    mBoxes.back()->SetMaterialType(material);
    mInstances.emplace_back(new CollisionInstance());
    CollisionInstance* instance = mInstances.back().Get();
    instance->SetResource(mBoxes.back().Get(), kAttributeReasonDefault);
    // With an identity transform the box's local bounds are also its world bounds, so callers give
    // world coordinates.
    instance->SetLocalTransform(Matrix4x4::Identity);
    instance->SetChanged();
    instance->mGroup = group;
    mWorld->Add(instance);
    return instance;
}

} // namespace weapon_test
