#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "base/math/Matrix.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreStruct.h"
#include "core/object/ObjectManager.h"
#include "core/object/StateObject.h"
#include "core/streaming/Resource.h"
#include "core/world/WorldNode.h"

#include <cstdint>

class DynamicOmniLight;
class GameEffectInstance;
class LightResource;
class MsgInit;
class ObjectDatabase;
class ParticleSystemInstance;
class ParticleSystemResource;
class RumbleResource;
class SoundResource;
struct StreamingRequest;
struct Vector3;

// Game effects: a designer's bundle of timed parts (particle systems, sounds, one dynamic light and one rumble) that
// makes one event in the level. The resource holds the timeline; each placement is an instance, a world node that
// runs it at its own place through five states (Idle, Delayed, Running, Stopping, Stopped), optionally looping with a
// pause between passes; the level's manager steps, streams and checkpoints every instance. Sounds go through the
// installed game sound player in the "Effect" group and the rumble through the installed rumble manager; without
// them those parts are skipped. Main thread only.

// One timed part. A part fires in the step whose window [previous, current) holds its time.
class GameEffectEntry : public CoreStruct
{
    DROVMARK_DECLARE_DERIVED_TYPE_RECORD(GameEffectEntry)

public:
    // Two times, two flags, the 16-byte first row, two flags and two aligned references.
    static constexpr uint32_t kFileWidth = 36;
    // What Start did, OR-ed over the entries.
    static constexpr int kNothing = 1;
    static constexpr int kStarted = 2;
    static constexpr int kPending = 4;

    GameEffectEntry();
    GameEffectEntry(const GameEffectEntry& other);
    GameEffectEntry& operator=(const GameEffectEntry& other);
    ~GameEffectEntry() override;

    // Equal when the particle system, the transform, the sound and both times are; the flags are not compared.
    bool operator==(const GameEffectEntry& other) const;

    void ReadBinary(CoreStreamReader& reader) override;
    void ReplaceReferences(CoreObject* oldObject, CoreObject* newObject) override;
    void CollectReferences(Array<CoreObject*>& list) override;

    // The step for the window: may spawn a particle system (particleOut, holding it) and start a sound (soundOut);
    // sets lightOut and rumbleOut when their triggers fire. Answers kNothing, kStarted or kPending.
    int Start(float previous, float current, int passCount, GameEffectInstance* owner,
              Counted<ParticleSystemInstance>& particleOut, int& soundOut, bool& rumbleOut, bool& lightOut) const;

    float mParticleTime = 0.0f;
    float mSoundTime = 0.0f;
    Matrix4x4 mTransform = Matrix4x4::Identity;
    bool mAttach = false;
    Counted<ParticleSystemResource> mParticleSystem;
    bool mKeepSound = false;
    Counted<SoundResource> mSound;
    bool mLightTrigger = false;
    bool mRumbleTrigger = false;
};

class GameEffectResource : public Resource
{
    DROVMARK_DECLARE_CLASS(GameEffectResource)

public:
    static constexpr uint32_t kClassFlags = 6;

    GameEffectResource();
    ~GameEffectResource() override;

    uint32_t GetMemorySize() override;
    void ReplaceReferences(CoreObject* oldObject, CoreObject* newObject) override;
    void CollectReferences(Array<CoreObject*>& objects) override;

    // A new instance of this resource made through the class registry, added to the database when asked.
    CoreObject* CreateInstance(ObjectDatabase* database, bool add) override;
    // Passes the request to every entry's particle system.
    void RequestStreaming(StreamingRequest* request);
    // Every entry's start; the recorded particle systems and sound handles are appended to the lists. True when an
    // entry started something or is still pending.
    bool StartEntries(float previous, float current, int passCount, GameEffectInstance* owner,
                      Array<Counted<ParticleSystemInstance>>& particles, Array<int>& sounds, bool& rumbleOut,
                      bool& lightOut);
    // Each distinct non-null sound of the entries, once.
    void CollectSounds(Array<Counted<SoundResource>>& sounds) const;

    Array<GameEffectEntry> mEffects;
    Counted<RumbleResource> mRumbleResource;
    Counted<LightResource> mLightResource;
    bool mAutoActivate = true;
    float mDelay = 0.0f;
    bool mLoop = false;
    bool mUnremovable = false;
    float mPause = 1.0f;
    float mStreamingRange = 0.0f;
};

class GameEffectInstance : public WorldNode, public StateObject
{
    DROVMARK_DECLARE_CLASS(GameEffectInstance)

public:
    static constexpr uint32_t kClassFlags = 1;
    // The checkpoint record's size in bytes.
    static constexpr int kRecordSize = 96;

    enum State : int32_t
    {
        kIdle = 0,
        kDelayed = 1,
        kRunning = 2,
        kStopping = 3,
        kStopped = 4,
    };

    GameEffectInstance();
    ~GameEffectInstance() override;

    String GetName() const override;
    bool SetName(const String& name) override;
    bool HasOwnName() const override { return true; }

    GameEffectResource* GetResource() const { return mResource.Get(); }
    void SetResource(GameEffectResource* const& resource, int reason = 0);

    // Script "Trigger": true delays a new pass, false stops at the next step; nothing without a resource.
    void Trigger(bool start);
    void Update(float dt);
    void SetState(int state);
    void UpdateStreaming(StreamingRequest* request, const Vector3& camera);
    void OnInit(MsgInit& message);
    void OnRemovedFromDatabase(ObjectDatabase* database) override;

    void SaveState(CheckpointStream& stream) override;
    void LoadState(CheckpointStream& stream) override;

    int GetState() const { return mState; }
    int GetPassCount() const { return mPassCount; }
    float GetCurrentTime() const { return mCurrentTime; }
    DynamicOmniLight* GetLight() const { return mLight.Get(); }
    bool IsLightOn() const { return mLightOn; }
    float GetLightFade() const { return mLightFade; }
    int GetRumbleHandle() const { return mRumbleHandle; }
    const Array<Counted<ParticleSystemInstance>>& GetParticles() const { return mParticles; }
    const Array<int>& GetSounds() const { return mSounds; }

private:
    void StopParts(bool onlyFinished);
    void CreateLight();
    void DestroyLight();
    void ReleaseRumble();
    void StepLight(float dt, bool& active);

    String mName;
    Counted<GameEffectResource> mResource;
    int32_t mState = kIdle;
    float mTimer = 0.0f;
    float mPreviousTime = 0.0f;
    float mCurrentTime = 0.0f;
    int32_t mPassCount = 0;
    Array<Counted<ParticleSystemInstance>> mParticles;
    Array<int> mSounds;
    int32_t mRumbleHandle = -1;
    Counted<DynamicOmniLight> mLight;
    bool mLightOn = false;
    float mLightTime = 0.0f;
    float mLightFade = 0.0f;
};

// The level's game effect instances, and the ones the last checkpoint saved.
class GameEffectManager : public ObjectManager
{
    DROVMARK_DECLARE_CLASS(GameEffectManager)

public:
    GameEffectManager();
    ~GameEffectManager() override;

    // Update(dt) on every instance, in bucket order.
    void ForEachEffect(float dt);
    // Every instance's streaming decision for each camera position.
    void UpdateStreaming(StreamingRequest* request, const Array<Vector3>& cameras);
    // Every instance's record, each instance kept in the checkpoint list.
    void SaveCheckpoint(CheckpointStream& stream);

    const Array<Counted<GameEffectInstance>>& GetCheckpointList() const { return mCheckpointList; }

private:
    void Collect(Array<GameEffectInstance*>& instances) const;

    Array<Counted<GameEffectInstance>> mCheckpointList;
};
