/*
 * Tests whether a qualifying entity is inside an area, and spaces those tests by estimating how
 * soon one could arrive. EvaluateInput does the test and remembers the entity as instigator;
 * ScheduleNextCheck sets the wait from the entities around the area. ScheduleForEntities can only
 * shorten a wait, never lengthen it.
 */
#include "weapons/triggers/AreaTrigger.h"

#include "base/math/Box.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "entity/core/Entity.h"
#include "entity/core/EntityFlags.h"
#include "weapons/triggers/Area.h"
#include "weapons/triggers/TriggerManager.h"

#include <algorithm>

DROVMARK_DEFINE_CLASS(AreaTrigger, Trigger)
{
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_OBJECT_REFERENCE_ATTRIBUTE("TriggerArea", Area, DROVMARK_ACCESSORS(GetAreaAttribute, SetAreaAttribute));
    // The four switches are bits of one mask, which goes unchanged to the area's search and to the
    // nearby query.
    DROVMARK_BIT_FLAG_ATTRIBUTE("TriggeredByPlayer", DROVMARK_MEMBER(mMask), kByPlayer, kByPlayer);
    DROVMARK_BIT_FLAG_ATTRIBUTE("TriggeredByFriendly", DROVMARK_MEMBER(mMask), kByFriendly, 0);
    DROVMARK_BIT_FLAG_ATTRIBUTE("TriggeredByEnemy", DROVMARK_MEMBER(mMask), kByEnemy, 0);
    DROVMARK_BIT_FLAG_ATTRIBUTE("TriggeredByNeutral", DROVMARK_MEMBER(mMask), kByNeutral, 0);
}

AreaTrigger::~AreaTrigger()
{
    // An area that only this trigger and the database hold has no other user: it goes with the trigger.
    ObjectDatabase* database = gGlobalContext.mDatabase;
    // The count of 2 is this trigger's reference plus the database's. The trigger's own is
    // released only after the removal, so the area stays alive during that call.
    if (mArea && database != nullptr && !database->IsClearing() && mArea->GetReferenceCount() == 2)
    {
        database->RemoveObject(mArea.Get());
    }
    mArea.Reset();
}

void AreaTrigger::SetArea(Area* area)
{
    mArea.Reset(area);
}

void AreaTrigger::OnTriggered(Entity*, Trigger*, int) {}

bool AreaTrigger::EvaluateInput()
{
    Entity* inside = nullptr;
    if (mEnabled && mArea)
    {
        inside = mArea->FindFirstEntity(int32_t(mMask));
    }
    // Also cleared when the trigger is disabled or has no area, so no earlier entity lingers as
    // instigator.
    mInstigator = inside;
    return inside != nullptr;
}

void AreaTrigger::ScheduleNextCheck()
{
    if (mCheckNow)
    {
        mCheckTimer = 0.0f;
        return;
    }
    if (!mArea)
    {
        mCheckTimer = kLongestWait;
        return;
    }
    Sphere sphere;
    mArea->GetBoundingSphere(sphere);
    Array<Entity*> nearby;
    // Whatever the area's own size: the look-ahead is capped anyway.
    TriggerManager::QueryEntitiesForTrigger(Sphere(sphere.mCentre, kQueryRadius), nearby, mMask, true);
    // Must be reset first, because the call below only takes a minimum.
    mCheckTimer = kLongestWait;
    ScheduleForEntities(mCheckTimer, nearby);
}

void AreaTrigger::ScheduleForEntities(float& timer, const Array<Entity*>& entities)
{
    if (entities.GetCount() == 0 || !mArea)
    {
        return;
    }
    Sphere sphere;
    mArea->GetBoundingSphere(sphere);
    timer = std::min(timer, ArrivalTime(sphere, entities));
}

// Treats each entity as a sphere around its box, heading straight for the area at top speed. At
// distance 20, with radii 5 and 1 and speed 7, that is (20 - 6) / 7 = 2 seconds.
float AreaTrigger::ArrivalTime(const Sphere& sphere, const Array<Entity*>& entities)
{
    float t = kLongestWait;
    for (Entity* entity : entities)
    {
        if (entity == nullptr)
        {
            continue;
        }
        const float speed = GetMaxSpeed(entity);
        // Keeps the division below away from tiny speeds; written negated so that NaN is skipped
        // too.
        if (!(speed > kLeastSpeed))
        {
            continue;
        }
        const Box* box = entity->GetWorldBounds();
        if (box == nullptr)
        {
            continue;
        }
        const Vector3 centre = (box->mMin + box->mMax) * 0.5f;
        const float radius = (box->mMax - box->mMin).Length() * 0.5f;
        const float d = ((centre - sphere.mCentre).Length() - (sphere.mRadius + radius)) / speed;
        t = std::min(t, d);
        // The spheres already touch, so no other entity can give an earlier time; the clamp turns
        // a negative result into 0.
        if (t <= 0.0f)
        {
            break;
        }
    }
    return std::clamp(t, 0.0f, kLongestWait);
}

float AreaTrigger::GetMaxSpeed(Entity* entity)
{
    // Entities that are no actors get 0, so ArrivalTime passes over them.
    return (entity->GetFlags() & kEntityActor) != 0 ? kActorMaxSpeed : 0.0f;
}
