/*
 * Turns an area trigger's looks at its input into timed volleys of damage. OnInit sets up the
 * trigger and starts the clock; after that EvaluateInput collects the occupants, reports whether
 * there are any, and calls QueueVolley once the resource's interval has passed. mLastHitTime
 * carries the interval from one look to the next.
 */
#include "weapons/triggers/HurtAreaInstance.h"

#include "base/containers/Array.h"
#include "entity/core/Entity.h"
#include "entity/core/HitInfo.h"
#include "entity/services/GameSystemService.h"
#include "weapons/damage/HitQueue.h"
#include "weapons/triggers/Area.h"
#include "weapons/triggers/HurtAreaResource.h"

#include <cmath>

namespace
{

float GameTime()
{
    GameSystemService* game = GameSystemService::Get();
    return game != nullptr ? game->GetTime() : 0.0f;
}

Vector3 UnitOrZero(const Vector3& v)
{
    const float length = v.Length();
    return length > 0.0f ? v * (1.0f / length) : Vector3();
}

} // namespace

DROVMARK_DEFINE_CLASS(HurtAreaInstance, AreaTrigger)
{
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Resource", HurtAreaResource, DROVMARK_MEMBER(mResource));
}

HurtAreaInstance::~HurtAreaInstance() = default;

void HurtAreaInstance::SetResource(HurtAreaResource* resource)
{
    mResource.Reset(resource);
}

void HurtAreaInstance::OnInit(MsgInit& message)
{
    mToggleMode = true;
    // Trigger raises its count before comparing it for equality with this limit, so -1 is not met.
    mAllowedActivationCount = -1;
    mMask |= kHurtMask;
    AreaTrigger::OnInit(message);
    // Counting from here, the first volley waits a full mUpdateTime.
    mLastHitTime = GameTime();
}

bool HurtAreaInstance::EvaluateInput()
{
    Area* area = GetArea();
    // Without its resource an area has no damage or interval to go by: it stays inert.
    if (area == nullptr || !mEnabled || !mResource)
    {
        mInstigator = nullptr;
        return false;
    }
    Array<Entity*> occupants;
    area->FindEntities(occupants, int32_t(mMask));
    if (occupants.IsEmpty())
    {
        return false;
    }
    const float now = GameTime();
    // With mUpdateTime 1 and a volley at 10.0, a look at 10.5 queues nothing; one at 11.2 does,
    // and the next is due from 12.2, so lateness is not made up.
    if (now - mLastHitTime >= mResource->mUpdateTime)
    {
        mLastHitTime = now;
        QueueVolley(occupants);
    }
    return true;
}

// Needs mResource set, which EvaluateInput has checked. One HitInfo serves the whole volley: the
// fields set before the loop are common, the victim and contacts are rewritten for each occupant.
void HurtAreaInstance::QueueVolley(const Array<Entity*>& occupants)
{
    HitInfo hit;
    hit.mAmmoType = 1;
    hit.mWeaponType = 0;
    hit.mZone = 3;
    hit.mKind = HitInfo::kKindHurtArea;
    hit.mAmount = mResource->mDamage;
    hit.mForced = false;
    hit.mArmourAmount = 0.0f;
    for (Entity* occupant : occupants)
    {
        const Matrix4x4 world = occupant->GetWorldTransform();
        hit.mVictim.Reset(occupant);
        hit.mWorldContact.mPoint = world.GetTranslation() + Vector3(0.0f, 0.0f, occupant->GetHeight());
        hit.mWorldContact.mNormal = -world.GetRow3(1);
        const Matrix4x4 inverse = occupant->GetInverseWorldTransform();
        hit.mLocalContact.mPoint = inverse.TransformPoint(hit.mWorldContact.mPoint);
        hit.mLocalContact.mNormal = UnitOrZero(inverse.TransformDirection(hit.mWorldContact.mNormal));
        HitQueue::Instance().QueueHit(hit);
    }
}
