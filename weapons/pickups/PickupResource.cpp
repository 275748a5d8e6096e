/*
 * Registers the pickup resource classes with their attributes and turns each concrete kind into
 * its pickup object. The derived CreateInstance methods differ only in the class descriptor they
 * hand to the shared CreatePickup, which creates the object, gives it this resource and adds it to
 * the database on request. Attribute values are applied when OnInit handles its message.
 */
#include "weapons/pickups/PickupResource.h"

#include "core/object/ClassRegistry.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/streaming/StreamingRequest.h"
#include "mesh/static/StaticMeshResource.h"
#include "render/texture/Texture.h"
#include "sound/SoundResource.h"
#include "weapons/WeaponTypes.h"
#include "weapons/pickups/Pickup.h"

DROVMARK_DEFINE_CLASS(PickupResource, Resource)
{
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
    DROVMARK_ATTRIBUTE_DEFAULT("General.Name is identifier", true);
    DROVMARK_ATTRIBUTE_CATEGORY("Settings");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Mesh Resource", StaticMeshResource, DROVMARK_MEMBER(mMesh));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Pickup Sound", SoundResource, DROVMARK_MEMBER(mPickupSound));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("HUD Texture", Texture, DROVMARK_MEMBER(mHudTexture));
    DROVMARK_FLOAT_ATTRIBUTE("RespawnTime", mRespawnTime, -1.0f);
}

DROVMARK_DEFINE_CLASS(HealthPickupResource, PickupResource)
{
    DROVMARK_ATTRIBUTE_CATEGORY("Settings");
    DROVMARK_FLOAT_ATTRIBUTE("Health", mHealth, 0.0f);
}

DROVMARK_DEFINE_CLASS(AmmoPickupResource, PickupResource)
{
    DROVMARK_ATTRIBUTE_CATEGORY("Settings");
    DROVMARK_INT_ATTRIBUTE("NumAmmo", mNumAmmo, 0);
    DROVMARK_ENUM_ATTRIBUTE("WeaponType", DROVMARK_MEMBER(mWeaponType), "EWPT", int32_t(4), &ParseWeaponTypeAttribute,
                            &PrintWeaponTypeAttribute);
}

DROVMARK_DEFINE_CLASS(HandGrenadePickupResource, PickupResource)
{
    DROVMARK_ATTRIBUTE_CATEGORY("Settings");
    DROVMARK_INT_ATTRIBUTE("NumGrenades", mNumGrenades, 0);
}

PickupResource::~PickupResource() = default;

CoreObject* PickupResource::CreateInstance(ObjectDatabase*, bool)
{
    return nullptr;
}

void PickupResource::OnInit(MsgInit& message)
{
    ApplyAttributes(message);
}

// A null request and unset references are skipped. The HUD texture is not submitted here, so a
// caller that needs it resident must submit it as well, as WeaponPickupInstance::Precache does.
void PickupResource::RequestStreaming(StreamingRequest* request)
{
    if (request == nullptr)
    {
        return;
    }
    if (mPickupSound)
    {
        request->Submit(mPickupSound.Get());
    }
    if (mMesh)
    {
        request->Submit(mMesh.Get());
    }
}

CoreObject* PickupResource::CreatePickup(ClassDescriptor* pickupClass, ObjectDatabase* database, bool addToDatabase)
{
    SendCreateCallback callback(database);
    auto* pickup = RttiCast<Pickup>(ClassRegistry::CreateObject(pickupClass, callback));
    // A descriptor whose class does not derive from Pickup ends here with null, before anything
    // was added to the database.
    if (pickup == nullptr)
    {
        return nullptr;
    }
    // The resource is set before the pickup enters the database, so code that runs on the addition
    // already finds it in place.
    pickup->SetResource(this);
    // Without a database the wish to add is ignored, and the caller still receives the pickup.
    if (addToDatabase && database != nullptr)
    {
        database->AddObject(pickup);
    }
    return pickup;
}

CoreObject* HealthPickupResource::CreateInstance(ObjectDatabase* database, bool addToDatabase)
{
    return CreatePickup(&PickupHealth::StaticClassDescriptor, database, addToDatabase);
}

CoreObject* AmmoPickupResource::CreateInstance(ObjectDatabase* database, bool addToDatabase)
{
    return CreatePickup(&PickupAmmo::StaticClassDescriptor, database, addToDatabase);
}

CoreObject* HandGrenadePickupResource::CreateInstance(ObjectDatabase* database, bool addToDatabase)
{
    return CreatePickup(&PickupHandGrenades::StaticClassDescriptor, database, addToDatabase);
}
