/*
 * Translates one set of questions about a special object into the calls of its kind. Each function
 * tries the object as a collectable, then as an ordered object, then as an emplaced weapon, and
 * falls back to a fixed answer for the rest. The functions keep no state; reservations live in the
 * objects themselves. A further kind would need a branch in each of these functions, or it would
 * get the fallback answers.
 */
#include "ai/agents/goals/objects/AISpecialObjectAccess.h"

#include "ai/agents/AIAgent.h"
#include "entity/services/AICollectableObject.h"
#include "entity/services/AIEmplacedWeapon.h"
#include "entity/services/AIOrderedObject.h"
#include "entity/services/AISpecialObject.h"

namespace AISpecialObjectAccess
{

namespace
{

CoreObject* Holder(AIAgent& individual)
{
    // Reserving, asking and releasing all pass the holder through this one conversion, so the
    // object is given the same pointer for the same individual each time.
    return static_cast<CoreObject*>(&individual);
}

} // namespace

AISpecialObject* Of(CoreObject* object)
{
    // The cast is resolved at run time because a CoreObject need not be a special object. A null
    // argument gives null.
    return dynamic_cast<AISpecialObject*>(object);
}

bool Reserve(AISpecialObject& object, AIAgent& individual)
{
    if (AICollectableObject* collectable = object.AsCollectableObject())
    {
        return collectable->Reserve(Holder(individual));
    }
    if (AIOrderedObject* ordered = object.AsOrderedObject())
    {
        return ordered->Reserve(Holder(individual));
    }
    if (AIEmplacedWeapon* weapon = object.AsEmplacedWeapon())
    {
        // The check for an existing claim comes first so that reserving again succeeds for the
        // holder; only a weapon not yet claimed by it goes on to Claim.
        return weapon->IsClaimedBy(Holder(individual)) || weapon->Claim(Holder(individual));
    }
    // With no reservation to take, there is nothing that could refuse.
    return true;
}

void Release(AISpecialObject& object, AIAgent& individual)
{
    if (AICollectableObject* collectable = object.AsCollectableObject())
    {
        // A release by anyone but the holder leaves the reservation alone.
        if (collectable->IsReservedBy(Holder(individual)))
        {
            collectable->ReleaseReservation(Holder(individual));
        }
    }
    else if (AIOrderedObject* ordered = object.AsOrderedObject())
    {
        (void)ordered->Release(Holder(individual));
    }
    else if (AIEmplacedWeapon* weapon = object.AsEmplacedWeapon())
    {
        if (weapon->IsClaimedBy(Holder(individual)))
        {
            // ReleaseClaim is not told whose claim it ends, so without the check above one
            // individual could drop another's claim.
            weapon->ReleaseClaim();
        }
    }
}

bool IsReserved(AISpecialObject& object)
{
    if (AICollectableObject* collectable = object.AsCollectableObject())
    {
        return collectable->IsReserved();
    }
    if (AIOrderedObject* ordered = object.AsOrderedObject())
    {
        return ordered->IsReserved();
    }
    if (AIEmplacedWeapon* weapon = object.AsEmplacedWeapon())
    {
        return weapon->IsClaimed();
    }
    // Read together with IsReservedBy, which answers true for the same objects: they are free to
    // everyone, yet nobody who holds one is told that the reservation was lost.
    return false;
}

bool IsReservedBy(AISpecialObject& object, AIAgent& individual)
{
    if (AICollectableObject* collectable = object.AsCollectableObject())
    {
        return collectable->IsReservedBy(Holder(individual));
    }
    if (AIOrderedObject* ordered = object.AsOrderedObject())
    {
        return ordered->IsReservedBy(Holder(individual));
    }
    if (AIEmplacedWeapon* weapon = object.AsEmplacedWeapon())
    {
        return weapon->IsClaimedBy(Holder(individual));
    }
    // A false here would make CheckReservation drop a running goal at once for an object that
    // cannot be reserved.
    return true;
}

bool IsBeingMounted(AISpecialObject& object)
{
    if (AICollectableObject* collectable = object.AsCollectableObject())
    {
        return collectable->IsBeingMounted();
    }
    if (AIOrderedObject* ordered = object.AsOrderedObject())
    {
        return ordered->IsStarting();
    }
    if (AIEmplacedWeapon* weapon = object.AsEmplacedWeapon())
    {
        return weapon->IsBeingMounted();
    }
    // As IsMounted also answers false for these objects, ReleaseObject always lets them go when a
    // goal ends.
    return false;
}

bool IsMounted(AISpecialObject& object)
{
    if (AICollectableObject* collectable = object.AsCollectableObject())
    {
        return collectable->IsMounted();
    }
    if (AIOrderedObject* ordered = object.AsOrderedObject())
    {
        return ordered->IsInUse();
    }
    if (AIEmplacedWeapon* weapon = object.AsEmplacedWeapon())
    {
        return weapon->IsManned();
    }
    return false;
}

// Vacancy is asked of each kind directly and not worked out from the reservation and mount answers
// above.
bool IsVacant(AISpecialObject& object)
{
    if (AICollectableObject* collectable = object.AsCollectableObject())
    {
        return collectable->IsVacant();
    }
    if (AIOrderedObject* ordered = object.AsOrderedObject())
    {
        return ordered->IsIdle();
    }
    if (AIEmplacedWeapon* weapon = object.AsEmplacedWeapon())
    {
        return weapon->IsFree();
    }
    return true;
}

Box GetBox(AISpecialObject& object)
{
    // The box starts empty because the branches below fill it by reference and an object of no
    // listed kind enters none of them.
    Box box = Box::Empty;
    if (AICollectableObject* collectable = object.AsCollectableObject())
    {
        collectable->GetCollectableBounds(box);
    }
    else if (AIOrderedObject* ordered = object.AsOrderedObject())
    {
        ordered->GetOrderedBounds(box);
    }
    else if (AIEmplacedWeapon* weapon = object.AsEmplacedWeapon())
    {
        weapon->GetEmplacedBounds(box);
    }
    return box;
}

uint16_t GetNearestWaypoint(AISpecialObject& object)
{
    if (AICollectableObject* collectable = object.AsCollectableObject())
    {
        return collectable->GetNearestWaypoint(String());
    }
    if (AIOrderedObject* ordered = object.AsOrderedObject())
    {
        return ordered->GetNearestWaypoint();
    }
    if (AIEmplacedWeapon* weapon = object.AsEmplacedWeapon())
    {
        return weapon->GetNearestWaypoint(String());
    }
    // This is the largest uint16_t value, so callers must test for it before using the result as a
    // waypoint.
    return 65535;
}

} // namespace AISpecialObjectAccess
