/*
 * Runs a close-combat strike from its start to the queued hit. Create marks the attacker, and its
 * first-person view if there is one, as attacking and notes where the victim stands. Update then
 * holds the victim on that spot until the "Melee Damage" animation event calls PerformMeleeStrike
 * and ends the action. That function does its own search, so the entity hit is the nearest one in
 * reach and need not be the held victim.
 */
#include "entity/humanoid/MeleeStrikeAction.h"

#include "base/math/Box.h"
#include "base/math/Matrix.h"
#include "base/math/Quaternion.h"
#include "entity/actor/Actor.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/core/EntityFlags.h"
#include "entity/core/EntityManager.h"
#include "entity/core/HitInfo.h"
#include "entity/humanoid/CloseCombatAction.h"
#include "entity/humanoid/HumanoidActor.h"
#include "entity/humanoid/ThirdPersonHumanoidActor.h"
#include "entity/services/GameSystemService.h"
#include "entity/services/HitQueueService.h"
#include "entity/view/FirstPerson.h"

#include <algorithm>
#include <cmath>

namespace
{

// Taken off the height of attacker and target alike, so a body 1.95 high strikes from, or is
// struck at, 1.45 above its position.
constexpr float kEyeDrop = 0.5f;
constexpr float kTargetRadius = 0.5f;
constexpr float kTargetExtraRadius = 0.1f;
constexpr float kShortestDistance = 0.01f;

float HeightOf(Entity& entity)
{
    if (auto* humanoid = RttiCast<HumanoidActor>(&entity))
    {
        return humanoid->GetHeight();
    }
    return entity.GetHeight();
}

uint32_t WithAttackBit(uint32_t bits, bool on)
{
    return on ? bits | MeleeStrikeAction::kStateSpecialAttack : bits & ~MeleeStrikeAction::kStateSpecialAttack;
}

// The humanoid's animation state and the view's flags carry the same bit and must be switched
// together; the other bits of both words are kept.
void SetAttackState(Actor* attacker, FirstPerson* view, bool on)
{
    if (auto* humanoid = RttiCast<HumanoidActor>(attacker))
    {
        humanoid->SetAnimationState(WithAttackBit(humanoid->GetAnimationState(), on));
    }
    if (view != nullptr)
    {
        view->SetFlags(WithAttackBit(view->GetFlags(), on));
    }
}

} // namespace

// The attack state is set here, before the first Update, and the destructor takes it off again.
// The action starts even without an attacker or a victim, so later steps check both.
std::unique_ptr<MeleeStrikeAction> MeleeStrikeAction::Create(Actor* attacker, Entity* victim)
{
    std::unique_ptr<MeleeStrikeAction> action(new MeleeStrikeAction());
    action->mAttacker.Reset(attacker);
    action->mVictim.Reset(victim);
    if (attacker != nullptr)
    {
        action->mWeaponIndex = attacker->GetCurrentWeaponIndex();
        action->mAttackerView.Reset(FirstPerson::FindForActor(attacker));
        if (ModelSetBinding* binding = attacker->GetBinding())
        {
            binding->SetVariable(kSpecialAttackVariantVariable, 0.0f);
        }
        SetAttackState(attacker, action->mAttackerView.Get(), true);
    }
    if (victim != nullptr)
    {
        action->mVictimPosition = victim->GetPosition();
    }
    return action;
}

// The attacker's special-attack state must not outlive the action, however it goes.
MeleeStrikeAction::~MeleeStrikeAction()
{
    End();
}

bool MeleeStrikeAction::Update(float)
{
    if (mActive && mVictim != nullptr)
    {
        // The rotation is read afresh each time, so the victim may turn but not leave the noted
        // position.
        Quaternion rotation;
        rotation.FromMatrix4x4(mVictim->GetLocalTransform());
        (void)mVictim->Teleport(mVictimPosition, rotation, false);
        if (mAttackerView != nullptr && mAttacker != nullptr)
        {
            const Vector3 offset = mVictim->GetPosition() - mAttacker->GetPosition();
            const float across = std::sqrt(offset.x * offset.x + offset.y * offset.y);
            // The pitch follows the difference in body heights over the horizontal distance:
            // heights of 1.95 and 1.3 at a distance of 1 give atan2(-0.65, 1), about -0.58
            // radians, a look downwards.
            mAttackerView->SetAimPitch(std::atan2(HeightOf(*mVictim) - HeightOf(*mAttacker), across));
        }
    }
    return mActive;
}

bool MeleeStrikeAction::HandleAnimationEvent(const String& name, bool)
{
    if (!name.EqualsNoCase("Melee Damage"))
    {
        return false;
    }
    if (mAttacker != nullptr && mAttacker->GetCurrentWeapon() != nullptr)
    {
        (void)PerformMeleeStrike(mAttacker.Get(), GetCloseCombatRange(mAttacker.Get()),
                                 GetCloseCombatDamage(mAttacker.Get()));
    }
    // The action ends on the event even if no weapon was there to strike with; the next Update
    // returns false and no longer moves the victim.
    mActive = false;
    return true;
}

// A strike by the local player cannot be interrupted; one by another attacker, or whose attacker
// is gone, can.
bool MeleeStrikeAction::IsInterruptible(Entity*)
{
    return mAttacker == nullptr || (mAttacker->GetFlags() & kEntityLocalPlayer) == 0;
}

// May run more than once, as the destructor calls it too; clearing a cleared bit changes nothing.
void MeleeStrikeAction::End()
{
    mActive = false;
    SetAttackState(mAttacker.Get(), mAttackerView.Get(), false);
}

// Returns the nearest humanoid in reach, or null. Without a hit queue the target is still returned
// though no hit was queued, so the result does not prove damage.
Entity* PerformMeleeStrike(Actor* attacker, float range, float damage)
{
    GameSystemService* game = GameSystemService::Get();
    EntityManager* manager = game != nullptr ? game->GetEntityManager() : nullptr;
    if (attacker == nullptr || manager == nullptr)
    {
        return nullptr;
    }
    const Vector3 up(0.0f, 0.0f, 1.0f);
    const Vector3 eye = attacker->GetPosition() + up * (HeightOf(*attacker) - kEyeDrop);
    Box box = *attacker->GetWorldBounds();
    // Growing the bounds by the range on each side gives a coarse set of candidates; the segment
    // test below decides who is in reach.
    box.mMin = box.mMin - Vector3(range, range, range);
    box.mMax = box.mMax + Vector3(range, range, range);
    Array<Entity*> found;
    manager->QueryBox(box, found, kEntityActor, false);

    Entity* nearest = nullptr;
    float nearestDistance = 0.0f;
    Vector3 nearestTarget;
    Vector3 nearestOffset;
    for (Entity* entity : found)
    {
        // Exactly the third-person humanoid: classes derived from it are passed over.
        if (entity == attacker || entity->GetRttiNode() != &ThirdPersonHumanoidActor::StaticRttiNode)
        {
            continue;
        }
        const Vector3 target = entity->GetPosition() + up * (HeightOf(*entity) - kEyeDrop);
        const Vector3 offset = target - eye;
        const float distance = std::max(offset.Length(), kShortestDistance);
        // Scales the offset to the length of the range, so the segment points at the target but
        // ends at the reach of the strike. The lower limit on the distance keeps the division from
        // being by zero when eye and target coincide.
        const Vector3 direction = offset * (range / distance);
        const Sphere body{target, kTargetRadius};
        if (!Sphere::TouchesSegment(body, eye, direction, direction.LengthSquared(), 1.0f, kTargetExtraRadius))
        {
            continue;
        }
        // The first of equal distances stays, as a stable sort would keep it.
        if (nearest == nullptr || distance < nearestDistance)
        {
            nearest = entity;
            nearestDistance = distance;
            nearestTarget = target;
            nearestOffset = offset;
        }
    }
    HitQueueService* queue = HitQueueService::Get();
    if (nearest == nullptr || queue == nullptr)
    {
        return nearest;
    }
    HitInfo hit;
    hit.mAmmoType = 7;
    hit.mZone = HumanoidActor::kZoneHead;
    hit.mKind = 1;
    hit.mAmount = damage;
    hit.mForced = false;
    // The hit direction points from the victim back to the attacker's eye and serves as the
    // contact normal too.
    Vector3 direction = -nearestOffset;
    direction.Normalise();
    hit.mDirection = direction;
    hit.mWorldContact.mPoint = nearestTarget;
    hit.mWorldContact.mNormal = direction;
    Matrix4x4 toVictim;
    // The same contact is also given in the victim's own space, hence the inverse of its world
    // transform; the point and the direction need their separate transforms because a direction
    // takes no translation.
    toVictim.InverseAffine(nearest->GetWorldTransform());
    hit.mLocalContact.mPoint = toVictim.TransformPoint(nearestTarget);
    hit.mLocalContact.mNormal = toVictim.TransformDirection(direction);
    hit.mAttacker.Reset(attacker);
    hit.mVictim.Reset(nearest);
    queue->QueueHit(hit);
    return nearest;
}
