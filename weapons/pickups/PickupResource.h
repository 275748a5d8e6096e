#pragma once

#include "base/containers/Counted.h"
#include "core/object/ClassRegistration.h"
#include "core/streaming/Resource.h"

#include <cstdint>

class MsgInit;
class SoundResource;
class StaticMeshResource;
class Texture;
struct StreamingRequest;

// A kind of pickup: the mesh every pickup of the kind shows, the sound played where one is collected, the texture of
// the collector's HUD notice and the respawn time (greater than 0: the pickup comes back that long after it was
// collected; otherwise it is collected once). Names are identifiers by default. It creates nothing itself; each kind
// below creates its own pickup class. Registered as "PickupResource".
class PickupResource : public Resource
{
    DROVMARK_DECLARE_CLASS(PickupResource)

public:
    PickupResource() = default;
    ~PickupResource() override;

    // Nothing: only the kinds make pickups.
    CoreObject* CreateInstance(ObjectDatabase* database, bool addToDatabase) override;
    uint32_t GetMemorySize() override { return sizeof(*this); }
    void OnInit(MsgInit& message);
    // The pickup sound and the mesh go with the request.
    virtual void RequestStreaming(StreamingRequest* request);

    Counted<StaticMeshResource> mMesh;
    Counted<SoundResource> mPickupSound;
    Counted<Texture> mHudTexture;
    float mRespawnTime = -1.0f;

protected:
    // A pickup of the class in the database, holding this resource, added to the database when asked.
    CoreObject* CreatePickup(ClassDescriptor* pickupClass, ObjectDatabase* database, bool addToDatabase);
};

// Health pickups: the percentage of the collector's maximum health that one adds. Registered as "HealthPickupResource".
class HealthPickupResource : public PickupResource
{
    DROVMARK_DECLARE_CLASS(HealthPickupResource)

public:
    // A "PickupHealth".
    CoreObject* CreateInstance(ObjectDatabase* database, bool addToDatabase) override;
    uint32_t GetMemorySize() override { return sizeof(*this); }

    float mHealth = 0.0f;
};

// Ammunition pickups: the clips one gives for the fire modes of a weapon type. Registered as "AmmoPickupResource".
class AmmoPickupResource : public PickupResource
{
    DROVMARK_DECLARE_CLASS(AmmoPickupResource)

public:
    // A "PickupAmmo".
    CoreObject* CreateInstance(ObjectDatabase* database, bool addToDatabase) override;
    uint32_t GetMemorySize() override { return sizeof(*this); }

    int32_t mNumAmmo = 0;
    int32_t mWeaponType = 4;
};

// Hand-grenade pickups: the grenades one gives. Registered as "HandGrenadePickupResource".
class HandGrenadePickupResource : public PickupResource
{
    DROVMARK_DECLARE_CLASS(HandGrenadePickupResource)

public:
    // A "PickupHandGrenades".
    CoreObject* CreateInstance(ObjectDatabase* database, bool addToDatabase) override;
    uint32_t GetMemorySize() override { return sizeof(*this); }

    int32_t mNumGrenades = 0;
};
