// The humanoid's use of objects: the candidate search, the start and the run of the action a use gives, the
// script's "Use" and pickup lists, the animation sets while an action runs and the mover helpers of ladders and ropes.

#include "base/containers/Array.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/control/ActorControllerImp.h"
#include "entity/control/ControlState.h"
#include "entity/core/EntityFlags.h"
#include "entity/core/EntityManager.h"
#include "entity/humanoid/HumanoidActor.h"
#include "entity/humanoid/UsePlacement.h"
#include "entity/movers/ActorMover.h"
#include "entity/services/GameSystemService.h"
#include "entity/services/WeaponFunctionService.h"
#include "entity/services/WeaponInstanceService.h"
#include "entity/services/WeaponLookupService.h"

namespace
{

// The lowest bit set in both words, 0 when they share none.
uint32_t LowestCommonBit(uint32_t a, uint32_t b)
{
    const uint32_t common = a & b;
    return common & (~common + 1u);
}

float DistanceSquared(const Vector3& a, const Vector3& b)
{
    const Vector3 d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

} // namespace

void HumanoidActor::UpdateUse(ControlState& control, float dt, bool alive)
{
    if (alive)
    {
        // No use with a grenade in hand, nor a second one while one runs.
        if (mAction != nullptr || (mCurrentWeapon == 0 && FirstWeaponIsType13()))
        {
            mUseCandidate = nullptr;
        }
        else
        {
            ActorControllerImp* top = GetControllers().GetTop();
            if (top != nullptr && top->GetAgent() != nullptr)
            {
                FindAIUsableObject(mCanUse);
            }
            else
            {
                FindUsableObject(mCanUse);
            }
            if (Entity* candidate = mUseCandidate.Get())
            {
                const uint32_t kind = LowestCommonBit(mCanUse, candidate->GetUsableAs());
                // Null means the use did not start; the search runs again next frame.
                mAction.reset(candidate->InteractionHook5(this, static_cast<int>(kind), control));
            }
        }
    }
    if (mAction != nullptr && !mAction->Update(dt))
    {
        mAction.reset();
    }
}

void HumanoidActor::FindUsableObject(uint32_t canUse)
{
    mUseCandidate = nullptr;
    if (canUse == 0)
    {
        return;
    }
    GameSystemService* game = GameSystemService::Get();
    EntityManager* manager = game != nullptr ? game->GetEntityManager() : nullptr;
    const Box* bounds = GetWorldBounds();
    if (manager == nullptr || bounds == nullptr)
    {
        return;
    }
    Array<Entity*> found;
    manager->QueryBox(*bounds, found, 0xFFFFFFFFu, false);
    const Vector3 position = GetPosition();
    Entity* best = nullptr;
    float bestDistance = 0.0f;
    for (Entity* entity : found)
    {
        const uint32_t kind = LowestCommonBit(canUse, entity->GetUsableAs());
        if (entity == this || kind == 0 || !entity->InteractionHook4(this, static_cast<int>(kind)))
        {
            continue;
        }
        const float distance = DistanceSquared(entity->GetPosition(), position);
        // The use words compare as signed numbers: a high-bit kind never displaces a nearer lower one.
        if (best == nullptr || (distance < bestDistance && static_cast<int32_t>(entity->GetUsableAs()) >=
                                                               static_cast<int32_t>(best->GetUsableAs())))
        {
            best = entity;
            bestDistance = distance;
        }
    }
    mUseCandidate.Reset(best);
}

void HumanoidActor::FindAIUsableObject(uint32_t canUse)
{
    mUseCandidate = nullptr;
    // The AI agent's ordered object is asked first once AI agents exist; until then an AI soldier uses only flags.
    // Both searches hand the whole word as the kind.
    ObjectDatabase* database = gGlobalContext.mDatabase;
    ClassDescriptor* flagClass = ClassRegistry::FindClass(String("FlagInstance"));
    if (database == nullptr || flagClass == nullptr)
    {
        return;
    }
    Array<CoreObject*> flags;
    database->FindAllObjectsOfClass(flagClass, flags);
    for (CoreObject* object : flags)
    {
        auto* flag = RttiCast<Entity>(object);
        if (flag != nullptr && (flag->GetUsableAs() & canUse) != 0 &&
            flag->InteractionHook4(this, static_cast<int>(canUse)))
        {
            mUseCandidate.Reset(flag);
            return;
        }
    }
}

bool HumanoidActor::UseEntity(Entity* entity)
{
    if (entity == nullptr || mAction != nullptr)
    {
        return false;
    }
    UsePlacement placement;
    const int kind = static_cast<int>(entity->GetUsableAs());
    if (!entity->InteractionHook3(this, placement) || !entity->InteractionHook4(this, kind))
    {
        return false;
    }
    Teleport(placement.GetPosition(), placement.GetRotation(), true);
    ControlState control;
    control.mUseButton.mDown = 1;
    control.mUseButton.mWasDown = 0;
    mAction.reset(entity->InteractionHook5(this, kind, control));
    return true;
}

bool HumanoidActor::SetModelSet(const String& name, bool keepIfSame, bool& stateKept, bool& skeletonChanged)
{
    String setName = name;
    if (mAction != nullptr)
    {
        const String prefix = mAction->GetAnimationSetName();
        setName = prefix + name;
        ModelSetBinding* binding = GetBinding();
        if (binding == nullptr || binding->IndexOfModelSet(setName) < 0)
        {
            setName = prefix + String("Hands");
            // The binding stops the program on a set it lacks; an action without a hands set keeps the current one.
            if (binding == nullptr || binding->IndexOfModelSet(setName) < 0)
            {
                stateKept = false;
                skeletonChanged = false;
                return false;
            }
        }
        keepIfSame = mAction->UsesAnimationSet();
    }
    if (!Actor::SetModelSet(setName, keepIfSame, stateKept, skeletonChanged))
    {
        return false;
    }
    mViewMode = 0;
    mMoveSpeedScale = 1.0f;
    mAimSpeedDivisor = 1.0f;
    mPreviousAimSpeedDivisor = 1.0f;
    if ((GetFlags() & kEntityPlayer) != 0)
    {
        WeaponInstanceService* weapon = GetCurrentWeapon();
        WeaponFunctionService* mode = weapon != nullptr ? weapon->FindFireMode(0) : nullptr;
        if (mode != nullptr)
        {
            mMoveSpeedScale = mode->GetMovementFactor(GetCharacter());
        }
    }
    return true;
}

void HumanoidActor::AttachToClimbable(int32_t moveMode)
{
    if (auto* mover = RttiCast<ActorMover>(GetMover()))
    {
        mover->mMoveMode = moveMode;
    }
}

void HumanoidActor::SetClimbing(bool gravity)
{
    if (auto* mover = RttiCast<ActorMover>(GetMover()))
    {
        mover->mGravity = gravity ? 1 : 0;
        mover->mVerticalSpeed = gravity ? -0.1f : 0.0f;
    }
}

void HumanoidActor::AddAmmoPickup(const String& weaponTypeName, int count)
{
    WeaponLookupService* weapons = WeaponLookupService::Get();
    int32_t type = 0;
    if (weapons == nullptr || !weapons->WeaponTypeFromName(weaponTypeName, type))
    {
        return;
    }
    mAmmoPickups.Add(AmmoPickup{type, count});
}

void HumanoidActor::AddWeaponPickup(const String& weaponName)
{
    WeaponLookupService* weapons = WeaponLookupService::Get();
    CoreObject* pickup = weapons != nullptr ? weapons->FindWeaponPickupResource(weaponName) : nullptr;
    if (pickup != nullptr)
    {
        mWeaponPickups.Add(Counted<CoreObject>(pickup));
    }
}
