#pragma once

#include "base/containers/Counted.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"
#include "core/streaming/Resource.h"

#include <cstdint>

class ParticleSystemResource;
class SoundResource;
class StaticMeshResource;
struct StreamingRequest;

// The designer's description of a thrown or fired projectile: how it flies (gravity, orientation), how it bounces
// (the slope-weighted bounce factor, the damage it deals to what it bounces off), when it goes off (fuse, safety time,
// on impact) and what its explosion does (range, growth, damage, flash-bang), or the sensor it lays instead. Creates
// ProjectileInstance objects. Registered as "ProjectileResource". Main thread only.
class ProjectileResource : public Resource
{
    DROVMARK_DECLARE_CLASS(ProjectileResource)

public:
    static constexpr uint32_t kClassFlags = 10;
    // Owners of this faction (and of no single-player character) get the Draskari damage multiplier.
    static constexpr uint32_t kCharacterMask = 0xF0;
    static constexpr uint32_t kDraskariFaction = 0x200;

    ProjectileResource();
    ~ProjectileResource() override;

    // A ProjectileInstance of this resource in the database (added when asked), not yet launched or initialised.
    CoreObject* CreateInstance(ObjectDatabase* database, bool add) override;
    uint32_t GetMemorySize() override;
    void OnInit(MsgInit& message);

    // Object files carry their floats as raw bytes, so a value that cannot mean anything (NaN, infinite, a negative
    // range, growth, time or damage) is put back to its default or to 0 here, with a report. True when all were sound.
    bool Validate();

    // "Damage" / "Armor piercing damage", times the Draskari multiplier for a Draskari owner that is no character.
    float GetDamage(uint32_t ownerFlags) const;
    float GetArmorPiercingDamage(uint32_t ownerFlags) const;
    // Submits the model and the two sounds to the request; absent references are skipped.
    virtual void RequestStreaming(StreamingRequest* request);

    int32_t mAmmoType = 3;
    bool mOrientateOnMoveVector = true;
    bool mExplodeOnImpact = true;
    bool mFlashBang = false;
    bool mCheckObstacles = true;
    float mGravity = -10.0f;
    float mExplosionRange = 6.0f;
    float mExpansionSpeed = 100.0f;
    float mDamage = 100.0f;
    float mArmorPiercingDamage = 0.0f;
    float mBounceDamage = 20.0f;
    float mFuseTimer = -1.0f;
    float mSafetyTimer = 0.0f;
    Vector2 mBounceFactor = Vector2(0.1f, 0.5f);
    Vector2 mSlopeFactor = Vector2(0.5f, 1.0f);
    Counted<SoundResource> mExplosionSound;
    Counted<SoundResource> mBounceSound;
    Counted<ParticleSystemResource> mTrail;
    Counted<StaticMeshResource> mModel;
    // A sensor resource (the sensors' class is not built yet, so any resource is taken).
    Counted<Resource> mStickySensor;
    float mDraskariDamageMultiplier = 1.0f;

protected:
    // A projectile of the instance class (ProjectileInstance or a class derived from it) with this resource, added to
    // the database when asked; null when the class makes no projectile.
    CoreObject* CreateProjectile(ClassDescriptor* instanceClass, ObjectDatabase* database, bool add);
    // The checks of Validate for the values of derived resources: a value that is no number goes back to the
    // fallback, one that must not be negative is raised to 0, each with a report. True when the value was sound.
    bool CheckFiniteSetting(const char* attribute, float& value, float fallback);
    bool CheckNotNegativeSetting(const char* attribute, float& value, float fallback);
};
