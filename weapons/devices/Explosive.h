#pragma once

#include "base/containers/Counted.h"
#include "core/object/ClassRegistration.h"
#include "core/object/StateObject.h"
#include "core/streaming/Resource.h"
#include "core/world/WorldNode.h"

#include <cstdint>

class CheckpointStream;
class Entity;
class GameEffectResource;
class MsgInit;
class SoundResource;
struct StreamingRequest;

// A designer's charge: the sound and visual effect of its detonation, whether it arms itself, its fuse and the blast
// it starts. Registered as "ExplosiveResource" (parent "Resource").
class ExplosiveResource : public Resource
{
    DROVMARK_DECLARE_CLASS(ExplosiveResource)

public:
    static constexpr uint32_t kClassFlags = 5;

    ExplosiveResource();
    // Releases both references.
    ~ExplosiveResource() override;

    // An "ExplosiveInstance" holding this resource.
    CoreObject* CreateInstance(ObjectDatabase* database, bool addToDatabase) override;
    uint32_t GetMemorySize() override { return sizeof(*this); }
    void OnInit(MsgInit& message);
    // The explosion sound goes with the charge's request; the game effect streams its own when it starts.
    void RequestStreaming(StreamingRequest* request);

    Counted<SoundResource> mExplosionSound;
    Counted<GameEffectResource> mGameEffect;
    bool mActive = false;
    bool mFlashBang = false;
    bool mObstaclesCheck = true;
    float mFuseTime = -1.0f;
    int32_t mAmmoType = 3;
    float mExplosionRange = 6.0f;
    float mExpansionSpeed = 6.0f;
    float mDamage = 100.0f;
    float mArmourDamage = 100.0f;
    int32_t mMaterialId = 0;
};

// A charge in the world, placed and armed by its owner (a sensor, a mine, a destructible object), whose fuse burns
// only while the owner calls Update; at the end of the fuse it detonates: the explosion sound, the game effect (else
// the impact effect of the surface under it) and a blast. It never moves or removes itself. Registered as
// "ExplosiveInstance" (parent "WorldNode"); its checkpoint record is the material type, the armed flag, the fuse left
// and the exploded flag (10 bytes).
class ExplosiveInstance : public WorldNode, public StateObject
{
    DROVMARK_DECLARE_CLASS(ExplosiveInstance)

public:
    static constexpr uint32_t kClassFlags = 3;
    static constexpr int kRecordSize = 10;
    static constexpr float kDangerAreaExpiry = 4.0f;
    // How far the blast's centre is lifted off the charge along its up axis.
    static constexpr float kBlastLift = 0.005f;
    static constexpr int32_t kEffectSoundGroup = 6;

    ExplosiveInstance() = default;
    ~ExplosiveInstance() override = default;

    void OnInit(MsgInit& message);
    // Arms (a fresh fuse, a danger area for the AI) or disarms; nothing when the charge already is so, or has no
    // resource to take its fuse from.
    void SetActive(bool active);
    // Burns the fuse by dt while armed and not yet exploded; detonates when it is burnt down.
    void Update(float dt);
    virtual void Explode();

    void SaveState(CheckpointStream& stream) override;
    // A record whose flags are not 0 or 1, or whose fuse is not a number, is corrupt: the stream fails and nothing
    // is applied.
    void LoadState(CheckpointStream& stream) override;

    ExplosiveResource* GetResource() const { return mResource.Get(); }
    void SetResource(ExplosiveResource* resource) { mResource.Reset(resource); }
    bool IsActive() const { return mActive; }
    float GetFuseRemaining() const { return mFuseRemaining; }

    Counted<ExplosiveResource> mResource;
    // The entity credited with the blast, written by the owner; not counted (the owner outlives its charge's blast
    // start, and the blasts replace it on removal).
    Entity* mOwner = nullptr;
    int32_t mMaterialType = -1;
    bool mExploded = false;

private:
    bool mActive = false;
    float mFuseRemaining = 0.0f;
};
