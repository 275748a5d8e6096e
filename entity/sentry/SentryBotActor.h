#pragma once

#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"
#include "entity/actor/Actor.h"
#include "entity/animated/EntityResource.h"
#include "entity/services/AIObjectRef.h"

#include <cstdint>

class CheckpointStream;
class MsgInit;
class ObjectDatabase;
class ParticleSystemInstance;
class ParticleSystemResource;
class SoundInstance;
class SoundResource;
struct AIStimulus;
struct EntityHitQuery;

// The resource of sentry bots: an entity resource with the bot's smoke at two damage levels, its explosion (effect,
// sound and blast damage), its engine and acceleration sounds and the name of the material its ray hits report. Its
// instances are sentry bots. Values from object files are checked once, when the first bot binds it
// (CheckSettings): a frequency or damage that is not a finite number, or is negative, is reported and replaced by
// its default. Registered as "SentryBotResource", made by name. Main thread only.
class SentryBotResource : public EntityResource
{
    DROVMARK_DECLARE_CLASS(SentryBotResource)

public:
    static constexpr uint32_t kClassFlags = 3;
    static constexpr const char* kInstanceClass = "SentryBotActor";
    static constexpr float kDefaultExplosionDamage = 50.0f;
    static constexpr float kDefaultFrequency = 1.0f;

    SentryBotResource() = default;
    ~SentryBotResource() override;

    // A sentry bot bound to the resource, added to the database when asked; null with a report when the program has
    // no such class.
    CoreObject* CreateInstance(ObjectDatabase* database, bool addToDatabase) override;
    // Replaces what an object file may have spoilt (see the banner); reports each value it replaces, once.
    void CheckSettings();

    Counted<ParticleSystemResource> mDamageLevel1;
    Counted<ParticleSystemResource> mDamageLevel2;
    Counted<ParticleSystemResource> mExplosionParticles;
    Counted<SoundResource> mExplosionSound;
    Counted<SoundResource> mEngineSound;
    float mEngineBaseFrequency = kDefaultFrequency;
    float mEngineMaxFrequency = kDefaultFrequency;
    Counted<SoundResource> mAccelerateSound;
    float mExplosionDamage = kDefaultExplosionDamage;
    String mMaterialName;

private:
    bool mSettingsChecked = false;
};

// The flying drone: it hovers at a held point, flies where its controller's strafe, forward and vertical inputs push
// it (each clamped to +-10 units per second squared, turned by its yaw), turns its body toward its aim, banks into
// its thrust, recoils when it fires, sinks as it is damaged (drift 0.3 at 40 % health and below; at 10 % and below it
// falls and burns out at a fifteenth of its maximum health a second), smokes at two damage levels (70 % and 40 %)
// and explodes with a blast when it dies. A dead bot is neither drawn nor hit and stays until its explosion effect
// has ended. Its own flight velocity (mVelocity, speed limit GetTuningValue) is kept apart from the entity's, which
// its mover writes.
//
// The AI sees it through a presence and a noise stimulus and an "AIBodySentryBot" body made by name: while the AI
// is not built (no AI manager, no such class) both are absent and the bot flies without them. Every hit-model part
// is zone 3 and every zone takes full damage. The death blast does no armour damage: the blast has no value for it,
// and 0 is what every blast without one does.
//
// The checkpoint record is the actor's, then the hover point, the flight velocity and the time since the bot fired;
// a record whose numbers are not finite, whose velocity is beyond the speed limit or whose time is negative is
// refused ("Corrupt save game") and nothing of the bot's part is applied.
// Registered as "SentryBotActor", made by name. Main thread only.
class SentryBotActor : public Actor
{
    DROVMARK_DECLARE_CLASS(SentryBotActor)

public:
    // The flight's numbers.
    static constexpr float kMaxThrustInput = 10.0f;
    static constexpr float kMaxSpeed = 10.0f;
    static constexpr float kGravity = 9.81f;
    static constexpr float kFullLift = 18.639f;
    static constexpr float kRecoil = 9.0f;
    static constexpr float kCollisionRadius = 0.75f;
    static constexpr int32_t kPushPriority = 2;
    static constexpr float kNeverFired = 1000.0f;
    static constexpr float kDefaultHealth = 500.0f;
    // The damage levels as shares of the maximum health.
    static constexpr float kSmokeLevel1 = 0.7f;
    static constexpr float kSmokeLevel2 = 0.4f;
    static constexpr float kBurnOutLevel = 0.1f;
    static constexpr float kBurnOutSeconds = 15.0f;
    static constexpr float kLightDrift = 0.3f;
    // The death blast, when the resource is of another class.
    static constexpr float kBlastRange = 20.0f;
    static constexpr float kBlastExpansionSpeed = 100.0f;
    static constexpr float kFallbackBlastDamage = 30.0f;
    // The zone of every hit-model part.
    static constexpr int32_t kZone = 3;
    // The sound groups the game sound player keeps the bot's sounds in, and their range factor.
    static constexpr int kEffectGroup = 6;
    static constexpr int kSpeechGroup = 2;
    static constexpr float kSoundRangeScale = 1.25f;
    // A thrust above this starts the acceleration sound.
    static constexpr float kAccelerateThrust = 13.0f;
    // The conditions it answers and the variables it writes (AnimationNames.h).
    static constexpr int kConditionArm = 19;
    static constexpr int kVariableArmLift = 31;
    static constexpr int kVariableArmSway = 32;
    static constexpr int kVariableGunTilt = 33;
    static constexpr int kVariableScanPan = 34;
    static constexpr int kVariableScanTilt = 35;
    static constexpr int kVariableWingLift = 36;
    static constexpr int kVariableWingSway = 37;

    SentryBotActor();
    // Unless the level's database is being cleared the stimuli are given up; the sounds, effects and AI body go.
    ~SentryBotActor() override;

    // Entity and animated entity.
    void AddToRenderQueue(RenderView* view, Array<DrawRecord>& records, DrawableEntity& drawable) override;
    void Render(RenderView* view, DrawableEntity& drawable) override;
    bool IsRemovable() override;
    float GetDamageMultiplier(int) override { return 1.0f; }
    bool ReceiveHit(const HitInfo& hit) override;
    // Against the world bounds: the box's hit point, the normal against the ray, zone 3.
    bool IntersectRay(EntityHitQuery& query) override;
    float GetTuningValue() override { return kMaxSpeed; }
    AIObjectRef GetAIObjectRef() override { return mAIObjectRef; }
    ObjectMover* CreateMover() override;
    void Update(float dt) override;
    void LateUpdate(float dt) override;
    void OnMoved() override;
    void SaveState(CheckpointStream& stream) override;
    void LoadState(CheckpointStream& stream) override;

    // Actor.
    void ComputeEyeInfo() override;
    CoreObject* GetAIBody() override { return mAIBody.Get(); }
    void SetupHitZones() override;
    bool CanFire(int) override { return true; }
    bool CanReload(int) override { return true; }
    void OnDeath() override;
    void OnModelSetChanged(ModelSetBinding* binding) override;
    void UpdateWeaponAim() override;
    // Condition 22 while the primary fire is held and half a second after, 19 for five seconds after; nothing else.
    bool TestCondition(CoreObject* sender, const String& name, int id) override;

    // The acceleration that brings the bot back to its hover point.
    Vector3 HoverSteering();
    // Switches the smoke by the share of health before and after a hit.
    void UpdateDamageEffects(float oldHealth, float newHealth);
    // The blast, its sound and its effect; the smoke stops.
    void Explode();

    SentryBotResource* GetSentryBotResource() const;
    const Vector3& GetHoverPoint() const { return mHoverPoint; }
    void SetHoverPoint(const Vector3& point) { mHoverPoint = point; }
    const Vector3& GetThrust() const { return mThrust; }
    const Vector3& GetFlightVelocity() const { return mVelocity; }
    void SetFlightVelocity(const Vector3& velocity) { mVelocity = velocity; }
    float GetTurnRate() const { return mTurnRate; }
    float GetTimeSinceFired() const { return mTimeSinceFired; }
    int32_t GetEyeTarget() const { return mEyeTarget; }
    uint16_t GetMaterialType() const { return mMaterialType; }
    AIStimulus* GetPresenceStimulus() const { return mPresenceStimulus; }
    AIStimulus* GetNoiseStimulus() const { return mNoiseStimulus; }
    ParticleSystemInstance* GetDamageLevel1Effect() const { return mDamageLevel1Effect.Get(); }
    ParticleSystemInstance* GetDamageLevel2Effect() const { return mDamageLevel2Effect.Get(); }
    ParticleSystemInstance* GetExplosionEffect() const { return mExplosionEffect.Get(); }
    SoundInstance* GetEngineSound() const { return mEngineSound.Get(); }
    SoundInstance* GetAccelerateSound() const { return mAccelerateSound.Get(); }

    // The seed of the hover jitter and the push of hits, shared by every bot.
    static void SetSharedSeed(uint32_t seed);

protected:
    void OnInit(MsgInit& message);

private:
    void CheckHealthSettings();
    void WriteAnimationVariables();
    void UpdateSounds();
    void UpdateStimuli();
    void GiveUpStimuli(float lifetime);
    SoundInstance* MakeSound(SoundResource* resource);
    void RegisterSounds(SentryBotResource* resource);

    Vector3 mHoverPoint;
    Vector3 mThrust;
    float mTurnRate = 0.0f;
    // The bot's own flight velocity; the entity's (Entity::mVelocity) is the mover's.
    Vector3 mVelocity;
    float mTimeSinceFired = kNeverFired;
    Counted<CoreObject> mAIBody;
    AIObjectRef mAIObjectRef;
    AIStimulus* mPresenceStimulus = nullptr;
    AIStimulus* mNoiseStimulus = nullptr;
    int32_t mEyeTarget = -1;
    uint16_t mMaterialType = 0;
    Counted<ParticleSystemInstance> mDamageLevel2Effect;
    Counted<ParticleSystemInstance> mDamageLevel1Effect;
    Counted<ParticleSystemInstance> mExplosionEffect;
    Counted<SoundInstance> mEngineSound;
    Counted<SoundInstance> mAccelerateSound;
    // Set by the first MsgInit: a death before it (a health of 0 from the file) explodes nothing.
    bool mInitialised = false;
};
