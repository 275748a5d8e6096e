#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/math/Box.h"
#include "base/math/Matrix.h"
#include "core/object/ClassRegistration.h"
#include "core/streaming/Resource.h"
#include "entity/core/Entity.h"

#include <cstdint>

class MsgInit;
class WeaponFunctionInstance;
class WeaponFunctionResource;

// A designer's scenery gun: the fire mode its barrels use, how many barrels, the timing of its clusters of bursts and
// the ranges its aim sweeps over (angles in degrees, times in seconds). Counts, times and angles that are not usable
// (negative, or not numbers) are refused at initialisation with a report and take their defaults. Registered as
// "RandomFireObjectResource" (parent "Resource"); shared level data, main thread only.
class RandomFireObjectResource : public Resource
{
    DROVMARK_DECLARE_CLASS(RandomFireObjectResource)

public:
    static constexpr uint32_t kClassFlags = 256;
    // The most barrels an object makes: each is a fire mode in the level.
    static constexpr int32_t kMostBarrels = 64;

    RandomFireObjectResource();
    // Releases the fire mode.
    ~RandomFireObjectResource() override;

    // A RandomFireObjectInstance holding this resource, added to the database when asked.
    CoreObject* CreateInstance(ObjectDatabase* database, bool addToDatabase) override;
    uint32_t GetMemorySize() override { return sizeof(*this); }
    // The attributes, then the bad values reported and put back to their defaults.
    void OnInit(MsgInit& message);

    Counted<WeaponFunctionResource> mFireMode;
    int32_t mBarrelCount = 4;
    float mClusterPause = 15.0f;
    float mClusterPauseSpread = 40.0f;
    int32_t mBursts = 4;
    int32_t mBurstsSpread = 4;
    float mBurstDuration = 1.0f;
    float mBurstDurationSpread = 1.0f;
    float mBurstPause = 0.5f;
    float mBurstPauseSpread = 0.8f;
    float mLeastHeading = -180.0f;
    float mGreatestHeading = 180.0f;
    float mLeastPitch = 20.0f;
    float mGreatestPitch = 160.0f;
    float mPitchSweep = 10.0f;
    float mPitchSweepSpread = 110.0f;
    float mHeadingSweep = 10.0f;
    float mHeadingSweepSpread = 110.0f;
};

// The states of a random-fire object.
enum class RandomFireState : int32_t
{
    Waiting = 0,
    Cluster = 1,
};

// A scenery gun placed in a level: it waits a random time, then fires a cluster of bursts from its barrels (one fire
// mode each, made on its first enabled update), sweeping every barrel's aim from a random start heading and pitch
// to an end one over the cluster; between clusters it waits again. The fire modes fire the shots themselves when the
// game system updates them. Its random draws come from the global generator in a fixed order: one at each wait, six
// at each cluster start, one at each burst start and end, and two per barrel per aimed frame when it has more than
// one barrel. It is nobody's enemy (its flag word is the friend faction alone) and scripts switch it on and off.
//
// Registered as "RandomFireObjectInstance" (parent "Entity"). Main thread only.
class RandomFireObjectInstance : public Entity
{
    DROVMARK_DECLARE_CLASS(RandomFireObjectInstance)

public:
    static constexpr uint32_t kClassFlags = 256;
    // The rounds each barrel is loaded with.
    static constexpr int32_t kBarrelRounds = 2147483647;
    static constexpr int kSoundGroup = 6;
    static constexpr float kDegreesToRadians = 0.017453294f;

    RandomFireObjectInstance();
    // Releases the barrels and the resource.
    ~RandomFireObjectInstance() override;

    // The counted resource; the barrels are let go and the object waits for its next cluster.
    void SetResource(RandomFireObjectResource* const& resource, int reason = 0);
    RandomFireObjectResource* GetResource() const { return mResource.Get(); }
    // Script methods. Disabling releases every barrel's trigger; enabling again goes on where it stopped.
    bool IsEnabled() { return mEnabled; }
    void SetEnabled(bool enabled);
    // 0 waits for the next cluster (every fire mode reset, one draw for the wait), 1 starts a cluster (six draws).
    void SetState(RandomFireState state);

    RandomFireState GetState() const { return mState; }
    int GetBarrelCount() const { return mBarrels.GetCount(); }
    WeaponFunctionInstance* GetBarrel(int index) const { return mBarrels[index].Get(); }
    float GetClusterTimer() const { return mClusterTimer; }
    int32_t GetBurstsInCluster() const { return mBurstsInCluster; }
    int32_t GetBurstsLeft() const { return mBurstsLeft; }
    float GetBurstTimer() const { return mBurstTimer; }
    float GetBurstPauseTimer() const { return mBurstPauseTimer; }
    float GetStartHeading() const { return mStartHeading; }
    float GetEndHeading() const { return mEndHeading; }
    float GetStartPitch() const { return mStartPitch; }
    float GetEndPitch() const { return mEndPitch; }
    // The aim of the last aimed frame, before the barrels' offsets.
    const Matrix4x4& GetAimMatrix() const { return mAim; }

    // Entity.
    void OnRemovedFromDatabase(ObjectDatabase* database) override;
    void Update(float dt) override;
    float GetDrawDistance() override { return 0.0f; }
    void AddToRenderQueue(RenderView*, Array<DrawRecord>&, DrawableEntity&) override {}
    const Box* GetLocalBounds() override;
    float GetTuningValue() override { return 0.0f; }
    void UpdatePhase(int, float) override {}
    void LateUpdate(float) override {}
    void UpdateForView(const Vector3&, const Vector3&, bool, float*) override {}

protected:
    // The MsgInit handler: the entity's, the friend flag word, the wait, and the fire mode's sounds registered.
    void OnInit(MsgInit& message);
    // One fire mode per barrel, when the resource has a fire mode and barrels.
    void MakeBarrels();
    // Takes the barrels out of the level (unless it is being cleared) and lets them go.
    void ReleaseBarrels();
    void PressTriggers(bool pressed);
    // Every barrel's frames along the sweep at the burst timer's point.
    void AimBarrels();

    Counted<RandomFireObjectResource> mResource;
    Array<Counted<WeaponFunctionInstance>> mBarrels;
    bool mEnabled = true;
    RandomFireState mState = RandomFireState::Waiting;
    float mClusterTimer = 0.0f;
    int32_t mBurstsInCluster = 0;
    int32_t mBurstsLeft = 0;
    float mBurstTimer = -1.0f;
    float mBurstPauseTimer = -1.0f;
    float mStartHeading = 0.0f;
    float mEndHeading = 0.0f;
    float mStartPitch = 0.0f;
    float mEndPitch = 0.0f;
    Matrix4x4 mAim = Matrix4x4::Identity;
};
