/*
 * Hands laser charges to a player's actor on touch, and keeps the number left in mNumCharges,
 * where 0 means empty. Initialisation settles the resource, the count and the mesh before it runs
 * the base pickup's own start. A touch that succeeds zeroes the count and collects the pickup;
 * Respawn refills it from the resource. The checkpoint methods pass the same count through the
 * base class's amount helpers.
 */
#include "level/objects/PickupLaserCharge.h"

#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "entity/actor/Actor.h"
#include "entity/core/EntityFlags.h"
#include "entity/core/MsgTriggerEvent.h"
#include "level/objects/LaserChargePickupResource.h"
#include "mesh/static/StaticMeshResource.h"
#include "render/texture/Texture.h"
#include "sound/SoundResource.h"
#include "weapons/triggers/AreaTrigger.h"

#include <cstring>

DROVMARK_DEFINE_CLASS(PickupLaserCharge, Pickup)
{
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInitLaserCharge);
    DROVMARK_ATTRIBUTE_CATEGORY("Pickup Options");
    DROVMARK_INT_ATTRIBUTE("NumCharges", mNumCharges, 1);
}

void PickupLaserCharge::OnInitLaserCharge(MsgInit& message)
{
    // The message's database wins over the global one; both may be null, and then no resource is
    // searched for.
    ObjectDatabase* database = message.mTargetDatabase != nullptr ? message.mTargetDatabase : gGlobalContext.mDatabase;
    if (auto* resource = RttiCast<LaserChargePickupResource>(mResource.Get()))
    {
        mNumCharges = resource->mNumCharges;
    }
    else if (database != nullptr)
    {
        Array<CoreObject*> resources;
        database->FindAllObjectsOfClass(&LaserChargePickupResource::StaticClassDescriptor, resources);
        for (CoreObject* object : resources)
        {
            auto* candidate = RttiCast<LaserChargePickupResource>(object);
            if (candidate != nullptr && candidate->mNumCharges == mNumCharges)
            {
                mResource.Reset(candidate);
                break;
            }
        }
    }
    UseDefaultMesh(database, kDefaultMeshName);
    OnInit(message);
}

void PickupLaserCharge::Respawn()
{
    if (auto* resource = RttiCast<LaserChargePickupResource>(mResource.Get()))
    {
        // Collecting left the count at 0, so it is refilled before the base class brings the
        // pickup back.
        mNumCharges = resource->mNumCharges;
    }
    Pickup::Respawn();
}

bool PickupLaserCharge::OnTouched(MsgTriggerEvent& message)
{
    // The order matters: the instigator is dereferenced only once IsOwnTouchByActor has accepted
    // the message.
    if (!IsAlive() || !IsOwnTouchByActor(message) || (message.mInstigator->GetFlags() & kEntityPlayer) == 0)
    {
        return false;
    }
    auto* actor = RttiCast<Actor>(message.mInstigator);
    if (!actor->AddLaserCharges(mNumCharges))
    {
        // A refusal leaves both the count and the pickup as they were.
        return false;
    }
    mNumCharges = 0;
    Collect();
    return true;
}

void PickupLaserCharge::GiveTo(Entity* entity)
{
    // Giving directly neither empties nor collects this pickup.
    if (auto* actor = entity != nullptr ? RttiCast<Actor>(entity) : nullptr)
    {
        (void)actor->AddLaserCharges(mNumCharges);
    }
}

void PickupLaserCharge::SaveState(CheckpointStream& stream)
{
    SaveAmount(stream, &mNumCharges);
}

void PickupLaserCharge::LoadState(CheckpointStream& stream)
{
    int32_t charges = 0;
    if (LoadAmount(stream, &charges,
                   [](const void* bytes)
                   {
                       int32_t value = 0;
                       std::memcpy(&value, bytes, 4);
                       // Zero is valid, being the count of a collected pickup. The bytes are
                       // judged before mNumCharges is touched, so a rejected record leaves it
                       // alone.
                       return value >= 0 && value <= kMaxRestoredCharges;
                   }))
    {
        mNumCharges = charges;
    }
}
