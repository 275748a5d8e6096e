/*
 * Flies a sentry bot: turns its control input into thrust, velocity, root motion, animation, sound
 * and AI stimuli, and blows it up when it dies. OnInit sets up health, AI body, stimuli, effects
 * and sounds. Update then builds mThrust and mVelocity, which the animation, sound and stimulus
 * writers read within the same update and LateUpdate turns into the root motion. Hits push
 * mVelocity and can cross the smoke levels; OnDeath gives up the stimuli and explodes, and the bot
 * stays, undrawn, until the explosion's particles end. Services may be absent; the steps that use
 * them then leave out their part.
 */
#include "entity/sentry/SentryBotActor.h"

#include "base/math/Box.h"
#include "base/math/Matrix.h"
#include "base/math/Quaternion.h"
#include "base/math/Random.h"
#include "base/system/Report.h"
#include "core/object/AttributeTypes.h"
#include "core/object/CheckpointStream.h"
#include "core/object/ClassRegistry.h"
#include "core/object/FloatRange.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/world/GameSoundPlayerService.h"
#include "effects/particles/ParticleSystemInstance.h"
#include "effects/particles/ParticleSystemResource.h"
#include "entity/actor/AIObjectInterfaceZor.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/control/ControlState.h"
#include "entity/core/EntityHitQuery.h"
#include "entity/core/HitInfo.h"
#include "entity/sentry/SentryBotActorMover.h"
#include "entity/services/AIManagerService.h"
#include "entity/services/AIMountedWeaponService.h"
#include "entity/services/AIStimulus.h"
#include "entity/services/ExplosionBlastService.h"
#include "entity/services/GameSystemService.h"
#include "entity/services/MaterialInfoService.h"
#include "entity/services/WeaponFunctionService.h"
#include "entity/services/WeaponInstanceService.h"
#include "sound/SoundInstance.h"
#include "sound/SoundResource.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr float kTinyLength = 1.6543612e-24f; // 2^-79
// Compared with a squared length: a thrust shorter than 1e-6 is no input.
constexpr float kNoInput = 1e-12f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;
// The hover point is held to within this distance; the jitter of the target is of the same size.
constexpr float kHoverTolerance = 0.1f;
// 1 / 0.9: the hover ramp starts at kHoverTolerance and is full 0.9 further out, at a distance of
// 1.
constexpr float kHoverRamp = 1.1111112f;
constexpr float kHoverMinSpeed = 0.2f;
constexpr float kHoverBaseGain = 0.6666667f;
// The body banks by 30 degrees into a horizontal thrust of 7 or more.
constexpr float kBankFullThrust = 7.0f;
// A shot this recent makes the bot loud.
constexpr float kRecentShotSeconds = 0.2f;
constexpr float kFirePrimarySeconds = 0.5f;
constexpr float kArmSeconds = 5.0f;
constexpr float kEyeHeightShare = 0.94f;
// The blast's ammunition type and flags: an explosion that checks obstacles, not a flash-bang.
constexpr int32_t kBlastAmmoType = 3;
constexpr uint32_t kBlastFlags = ExplosionBlastParams::kFlagExplosion | ExplosionBlastParams::kFlagObstacleCheck;
// The noise stimulus: loud after a shot, quiet otherwise (louder with animation-state bit 0x01).
constexpr uint32_t kStateLoud = 0x01;
constexpr float kMaxPushAmount = 1e6f;

// The order matters: OnModelSetChanged binds this list, and the two slots below are positions in
// it, 0 for Censor_Bone and 2 for Body_Bone.
const char* const kTargetBones[] = {"Censor_Bone", "Head_Bone", "Body_Bone", "Wing_Right", "Wing_Left"};
constexpr int32_t kEyeBoneSlot = 0;
constexpr int32_t kBodyBoneSlot = 2;

uint32_t gSharedSeed = 0;

float GameTime()
{
    GameSystemService* game = GameSystemService::Get();
    return game != nullptr ? game->GetTime() : 0.0f;
}

float SecondVolumeFactor()
{
    GameSystemService* game = GameSystemService::Get();
    return game != nullptr ? game->GetVolumeFactor(1) : 1.0f;
}

GameSoundPlayerService* SoundPlayer()
{
    GameSystemService* game = GameSystemService::Get();
    return game != nullptr ? game->GetSoundPlayer() : GameSoundPlayerService::Get();
}

float FiniteOrZero(float value)
{
    return std::isfinite(value) ? value : 0.0f;
}

float ClampedInput(float value)
{
    // Values that are not finite go first, since std::clamp hands a NaN through.
    return std::clamp(FiniteOrZero(value), -SentryBotActor::kMaxThrustInput, SentryBotActor::kMaxThrustInput);
}

bool IsFinite(const Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The direction of a yaw h and pitch p: (-sin h cos p, cos h cos p, sin p).
Vector3 AimDirection(float heading, float pitch)
{
    // Yaw 0 and pitch 0 give (0, 1, 0); yaw pi / 2 gives (-1, 0, 0), so a positive yaw turns left.
    return Vector3(-std::sin(heading) * std::cos(pitch), std::cos(heading) * std::cos(pitch), std::sin(pitch));
}

Vector3 Normalised(const Vector3& v)
{
    Vector3 copy = v;
    copy.Normalise();
    return copy;
}

Vector3 RandomUnit()
{
    Vector3 r;
    RandomUnitVector3(r, gSharedSeed);
    return r;
}

// "Smoothed with factor k toward t".
void Smooth(ModelSetBinding& binding, int variable, float factor, float target)
{
    // The factor counts per call: from 0 toward -10 with 0.9 the value goes to -1, then to -1.9.
    binding.SetVariable(variable, binding.GetVariable(variable) * factor + target * (1.0f - factor));
}

bool IsSoundActive(SoundInstance* sound)
{
    // A requested start counts as active: the play position may still be negative then, and
    // UpdateSounds would start the sound again.
    return sound != nullptr && sound->mResource != nullptr &&
           (sound->mVoice.mState == HwSoundInstance::StartRequested || sound->mVoice.GetPlayPosition() >= 0);
}

// A float setting of an object file: kept when finite and not negative, else reported and replaced.
void CheckSetting(const String& owner, const char* name, float& value, float fallback)
{
    if (std::isfinite(value) && value >= 0.0f)
    {
        return;
    }
    ReportUnder("Entity", "SentryBotResource '%s': \"%s\" of %f is not usable; %f is taken", owner.GetText(), name,
                double(value), double(fallback));
    value = fallback;
}

} // namespace

// The resource.

DROVMARK_DEFINE_CLASS(SentryBotResource, EntityResource)
{
    DROVMARK_CLASS_FLAGS(SentryBotResource::kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("ParticleFX");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Damage level 1", ParticleSystemResource, DROVMARK_MEMBER(mDamageLevel1));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Damage level 2", ParticleSystemResource, DROVMARK_MEMBER(mDamageLevel2));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Explosion", ParticleSystemResource, DROVMARK_MEMBER(mExplosionParticles));
    DROVMARK_ATTRIBUTE_CATEGORY("SoundFX");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Explosion", SoundResource, DROVMARK_MEMBER(mExplosionSound));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Engine", SoundResource, DROVMARK_MEMBER(mEngineSound));
    DROVMARK_FLOAT_ATTRIBUTE("Engine Base Frequency", mEngineBaseFrequency, SentryBotResource::kDefaultFrequency);
    DROVMARK_FLOAT_ATTRIBUTE("Engine Max Frequency", mEngineMaxFrequency, SentryBotResource::kDefaultFrequency);
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Accelerate", SoundResource, DROVMARK_MEMBER(mAccelerateSound));
    DROVMARK_ATTRIBUTE_CATEGORY("Settings");
    DROVMARK_FLOAT_ATTRIBUTE("Explosion damage", mExplosionDamage, SentryBotResource::kDefaultExplosionDamage);
    DROVMARK_ATTRIBUTE(StringAttribute, "Material name", DROVMARK_MEMBER(mMaterialName), String());
}

SentryBotResource::~SentryBotResource() = default;

CoreObject* SentryBotResource::CreateInstance(ObjectDatabase* database, bool addToDatabase)
{
    ClassDescriptor* instanceClass = ClassRegistry::FindClass(String(kInstanceClass));
    if (instanceClass == nullptr)
    {
        ReportUnder("Entity", "SentryBotResource '%s': the program has no class '%s'; no sentry bot is made",
                    GetName().GetText(), kInstanceClass);
        return nullptr;
    }
    return CreateBoundInstance(instanceClass, database, addToDatabase);
}

void SentryBotResource::CheckSettings()
{
    // Bots may share a resource and each calls this from OnInit; the flag keeps its settings from
    // being checked and reported again.
    if (mSettingsChecked)
    {
        return;
    }
    mSettingsChecked = true;
    const String name = GetName();
    CheckSetting(name, "Engine Base Frequency", mEngineBaseFrequency, kDefaultFrequency);
    CheckSetting(name, "Engine Max Frequency", mEngineMaxFrequency, kDefaultFrequency);
    CheckSetting(name, "Explosion damage", mExplosionDamage, kDefaultExplosionDamage);
}

// The bot.

DROVMARK_DEFINE_CLASS(SentryBotActor, Actor)
{
    DROVMARK_ATTRIBUTE_DEFAULT("Movement.MaxTurnSpeed", 60.0f);
    DROVMARK_ATTRIBUTE_DEFAULT("Aim.MaxAimHeadingSpeed", 60.0f);
    DROVMARK_ATTRIBUTE_DEFAULT("Aim.MaxAimPitchSpeed", 90.0f);
    DROVMARK_ATTRIBUTE_DEFAULT("Aim.AimHeadingRange", FloatRange(0.0f, 0.0f));
    DROVMARK_ATTRIBUTE_DEFAULT("Aim.AimPitchRange", FloatRange(-45.0f, 45.0f));
    DROVMARK_ATTRIBUTE_DEFAULT("Health.Static", SentryBotActor::kDefaultHealth);
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
}

SentryBotActor::SentryBotActor() = default;

SentryBotActor::~SentryBotActor()
{
    ObjectDatabase* database = gGlobalContext.mDatabase;
    // While the database is being cleared the stimulus records are left alone; otherwise their
    // lifetime is set to 0, or they would be left in the pool with no bot to move them.
    if (database == nullptr || !database->IsClearing())
    {
        GiveUpStimuli(0.0f);
    }
    mEngineSound.Reset();
    mAccelerateSound.Reset();
    mExplosionEffect.Reset();
    mDamageLevel2Effect.Reset();
    mDamageLevel1Effect.Reset();
    // The body may outlive the bot in an agent's hands; it must not point at it then.
    AIMountedWeaponService* ai = AIMountedWeaponService::Get();
    if (mAIBody != nullptr && ai != nullptr)
    {
        ai->BindBodyOwner(mAIBody.Get(), nullptr);
    }
    mAIBody.Reset();
}

void SentryBotActor::SetSharedSeed(uint32_t seed)
{
    gSharedSeed = seed;
}

SentryBotResource* SentryBotActor::GetSentryBotResource() const
{
    return RttiCast<SentryBotResource>(mResource.Get());
}

void SentryBotActor::AddToRenderQueue(RenderView* view, Array<DrawRecord>& records, DrawableEntity& drawable)
{
    if (IsAlive())
    {
        AnimatedEntity::AddToRenderQueue(view, records, drawable);
    }
}

void SentryBotActor::Render(RenderView* view, DrawableEntity& drawable)
{
    if (IsAlive())
    {
        AnimatedEntity::Render(view, drawable);
    }
}

bool SentryBotActor::IsRemovable()
{
    if (IsAlive())
    {
        return false;
    }
    // A dead bot holds on while its explosion effect is active, since it holds that effect;
    // without one it can go at once.
    return mExplosionEffect == nullptr || !mExplosionEffect->IsActive();
}

ObjectMover* SentryBotActor::CreateMover()
{
    AddToDatabaseInitCallback callback(gGlobalContext.mDatabase);
    return RttiCast<ObjectMover>(ClassRegistry::CreateObject(&SentryBotActorMover::StaticClassDescriptor, callback));
}

void SentryBotActor::CheckHealthSettings()
{
    // The health comes from the object file: a maximum that is no positive finite number would make every share of
    // it NaN or infinite, and the bot would never smoke, sink or die.
    const float maximum = GetMaxHealth();
    // The shield may be 0, the health maximum may not. The isfinite tests are needed beside the
    // comparisons because infinity is above 0 too.
    if (std::isfinite(maximum) && maximum > 0.0f && std::isfinite(mHealthDynamicMax) && mHealthDynamicMax >= 0.0f)
    {
        return;
    }
    ReportUnder("Entity", "SentryBotActor '%s': health %f and shield %f are not usable; 500 and no shield are taken",
                GetName().GetText(), double(mHealthStaticMax), double(mHealthDynamicMax));
    mHealthDynamic = mHealthDynamicMax = 0.0f;
    mHealthStatic = mHealthStaticMax = kDefaultHealth;
    // A health of 0 or less set from the file killed the bot before it was made: that death is taken back.
    mAlive = true;
}

void SentryBotActor::OnInit(MsgInit& message)
{
    Actor::OnInit(message);
    mInitialised = true;
    CheckHealthSettings();
    mCollisionRadius = kCollisionRadius;
    mPushPriority = kPushPriority;
    // The placement's bounds were taken before the radius was the bot's.
    SetChanged();
    // The AI body is the AI's class: until the AI is built there is none to make, and the bot flies without it.
    mAIBody.Reset();
    if (ClassDescriptor* bodyClass = ClassRegistry::FindClass(String("AIBodySentryBot")))
    {
        AddToDatabaseInitCallback callback(gGlobalContext.mDatabase);
        mAIBody.Reset(ClassRegistry::CreateObject(bodyClass, callback));
        AIMountedWeaponService* ai = AIMountedWeaponService::Get();
        if (mAIBody != nullptr && ai != nullptr)
        {
            ai->BindBodyOwner(mAIBody.Get(), this);
        }
    }
    // Set before the stimuli are posted, as both carry this reference.
    mAIObjectRef.Set(&AISentryBotInterfaceZor::Instance(), this);
    // A second initialisation drops the records of the first, which nothing would point to once
    // the new ones are stored.
    GiveUpStimuli(0.0f);
    const Vector3 position = GetPosition();
    if (AIManagerService* ai = AIManagerService::Get())
    {
        mPresenceStimulus = ai->PostStimulusKind1(position, Vector3::Zero, mAIObjectRef, 0, 0, 0, -1.0f, 1.0f, 1.0f);
        mNoiseStimulus = ai->PostStimulusKind2(position, mAIObjectRef, 0, 0, 0, -1.0f, 0.0f, 0.0f, 0.0f);
    }
    // Without input the bot holds the place it was put at; Update moves the point while there is
    // input.
    mHoverPoint = position;
    SentryBotResource* resource = GetSentryBotResource();
    if (resource == nullptr)
    {
        // Without its resource the bot still flies, has its AI object and can explode; it lacks
        // the effects, the sounds and a material type.
        return;
    }
    resource->CheckSettings();
    mDamageLevel1Effect.Reset(
        ParticleSystemInstance::Spawn(resource->mDamageLevel1.Get(), Matrix4x4::Identity, true, true, false, true));
    mDamageLevel2Effect.Reset(
        ParticleSystemInstance::Spawn(resource->mDamageLevel2.Get(), Matrix4x4::Identity, true, true, false, true));
    // Type 0 stays when the name is empty or unknown; IntersectRay reports the type as the surface
    // hit.
    mMaterialType = 0;
    MaterialInfoService* materials = MaterialInfoService::Get();
    uint16_t type = 0;
    if (materials != nullptr && resource->mMaterialName.GetLength() != 0 &&
        materials->FindMaterialTypeByName(resource->mMaterialName, type))
    {
        mMaterialType = type;
    }
    for (ParticleSystemInstance* effect : {mDamageLevel1Effect.Get(), mDamageLevel2Effect.Get()})
    {
        if (effect != nullptr)
        {
            (void)effect->SetHierarchyParent(this);
        }
    }
    mEngineSound.Reset(MakeSound(resource->mEngineSound.Get()));
    if (SoundInstance* engine = mEngineSound.Get())
    {
        engine->SetVolumeFactor(SecondVolumeFactor());
        // Without a resource there is nothing to start; the instance stays silent.
        (void)engine->Play(0);
    }
    mAccelerateSound.Reset(MakeSound(resource->mAccelerateSound.Get()));
    RegisterSounds(resource);
}

SoundInstance* SentryBotActor::MakeSound(SoundResource* resource)
{
    AddToDatabaseInitCallback callback(gGlobalContext.mDatabase);
    auto* sound = RttiCast<SoundInstance>(ClassRegistry::CreateObject(&SoundInstance::StaticClassDescriptor, callback));
    if (sound != nullptr)
    {
        sound->SetResource(resource);
        sound->SetMode(SoundInstance::k3DPositional);
    }
    return sound;
}

void SentryBotActor::RegisterSounds(SentryBotResource* resource)
{
    // Makes the bot the owner of its sounds, engine, accelerate and explosion in the effect group
    // and the resource's list in the speech group; OnDeath takes this back with RemoveOwner.
    GameSoundPlayerService* player = SoundPlayer();
    if (player == nullptr)
    {
        return;
    }
    for (SoundResource* sound :
         {resource->mEngineSound.Get(), resource->mAccelerateSound.Get(), resource->mExplosionSound.Get()})
    {
        if (sound != nullptr)
        {
            player->RegisterOwnerSound(this, sound, kEffectGroup, kSoundRangeScale);
        }
    }
    for (SoundResource* sound : resource->GetSounds())
    {
        if (sound != nullptr)
        {
            player->RegisterOwnerSound(this, sound, kSpeechGroup, kSoundRangeScale);
        }
    }
}

// Sets the lifetime of both records: 0 from the destructor and OnInit, 1 from OnDeath. The
// pointers are cleared with it, so that UpdateStimuli cannot write into a record the pool may have
// given to someone else.
void SentryBotActor::GiveUpStimuli(float lifetime)
{
    // The pool owns the records: the bot only lets them fade and forgets them. Without the AI manager the pool is
    // gone with it, and so are the records.
    if (AIManagerService::Get() == nullptr)
    {
        mPresenceStimulus = nullptr;
        mNoiseStimulus = nullptr;
        return;
    }
    for (AIStimulus** stimulus : {&mPresenceStimulus, &mNoiseStimulus})
    {
        if (*stimulus != nullptr)
        {
            (*stimulus)->mLifetime = lifetime;
            *stimulus = nullptr;
        }
    }
}

// Answers the thrust that brings the velocity toward the one wanted for reaching mHoverPoint: fast
// when far, slow when near. At a distance of 0.55 with a tuning value of 5, k is 0.5, the speed
// 0.5 * 4.8 + 0.2 = 2.6 and the gain 1.667; from a distance of 1 on, k stays 1. Update cuts the
// result to the lift.
Vector3 SentryBotActor::HoverSteering()
{
    const Vector3 target = mHoverPoint + RandomUnit() * kHoverTolerance;
    const Vector3 delta = target - GetPosition();
    const float distance = delta.Length();
    Vector3 direction;
    if (distance > kHoverTolerance)
    {
        direction = delta * (1.0f / distance);
    }
    else
    {
        // This close, the direction to the jittered target is of no use: the bot keeps its course,
        // or takes the x axis when it stands, which also avoids a division by 0.
        const float speed = mVelocity.Length();
        direction = speed >= kTinyLength ? mVelocity * (1.0f / speed) : Vector3(1.0f, 0.0f, 0.0f);
    }
    const float k = std::clamp((distance - kHoverTolerance) * kHoverRamp, 0.0f, 1.0f);
    const float speed = k * (GetTuningValue() - kHoverMinSpeed) + kHoverMinSpeed;
    const float gain = 2.0f * k + kHoverBaseGain;
    return (direction * speed - mVelocity) * gain;
}

// Runs in a fixed order: input to thrust and hover point, the base update, gravity and lift by
// health, velocity, recoil, and last the writers that read these results.
void SentryBotActor::Update(float dt)
{
    mThrust = Vector3::Zero;
    const ControlState& control = mControllers.GetTopControlState();
    const Vector3 input(ClampedInput(control.mStrafe), ClampedInput(control.mForward), ClampedInput(control.mMoveAux));
    const float c = std::cos(mYaw);
    const float s = std::sin(mYaw);
    // Turns the input from the bot's axes into the world's: forward input at yaw 0 goes along y,
    // at yaw pi / 2 along -x, as in AimDirection.
    mThrust = Vector3(input.x * c - input.y * s, input.x * s + input.y * c, input.z);
    const bool hasInput = !(mThrust.LengthSquared() < kNoInput);
    if (hasInput)
    {
        // The point follows a steered bot, so it hovers where the input ended.
        mHoverPoint = GetPosition();
    }
    // The body turns after the aim: an aim heading of 0.5 radians gives 1 radian per second, used
    // by LateUpdate.
    mTurnRate = 2.0f * mAimHeading;
    // Copied before the base update, so recoil and animation answer the same input as the thrust.
    const bool fired = control.mPrimaryFire.mDown != 0;

    Actor::Update(dt);

    const float maximum = GetMaxHealth();
    const float share = maximum > 0.0f ? GetHealth() / maximum : 0.0f;
    // The share of gravity that pulls on the bot: 0 while healthy, kLightDrift from kSmokeLevel2
    // down, 1 from kBurnOutLevel down.
    float drift = 0.0f;
    if (share <= kBurnOutLevel)
    {
        drift = 1.0f;
        if (IsAlive())
        {
            // At this rate full health would burn away in kBurnOutSeconds; what is left at
            // kBurnOutLevel takes that share of the time.
            ApplyDamage(false, maximum * dt / kBurnOutSeconds);
        }
    }
    else if (share <= kSmokeLevel2)
    {
        drift = kLightDrift;
    }
    mThrust.z -= kGravity * drift;
    // Lift fades as drift grows: at a drift of 1 there is none, so the clamp below adds 0 and a
    // burning bot falls, steered or not.
    const float lift = (1.0f - drift) * kFullLift;
    if (hasInput)
    {
        mThrust.z += std::clamp(kGravity * drift, -lift, lift);
    }
    else
    {
        Vector3 hover = HoverSteering();
        const float length = hover.Length();
        if (length > lift)
        {
            hover = length > 0.0f ? hover * (lift / length) : Vector3::Zero;
        }
        mThrust += hover;
    }

    mVelocity += mThrust * dt;
    const float speed = mVelocity.Length();
    if (speed > GetTuningValue())
    {
        mVelocity = mVelocity * (GetTuningValue() / speed);
    }
    mTimeSinceFired += dt;
    if (fired)
    {
        // Restarts for as long as the button is down, so the arm pose and TestCondition count from
        // the release.
        mTimeSinceFired = 0.0f;
        mVelocity += AimDirection(mYaw + mAimHeading, mAimPitch) * (-kRecoil * dt);
    }
    SetAnimationStateBits(kStateFirePrimary, fired);
    WriteAnimationVariables();
    UpdateSounds();
    UpdateStimuli();
}

void SentryBotActor::WriteAnimationVariables()
{
    ModelSetBinding* binding = GetBinding();
    if (binding == nullptr)
    {
        return;
    }
    Matrix4x4 rotation;
    rotation.FromQuaternion(mRotation);
    const Vector3 x = rotation.GetRow3(0);
    const Vector3 minusY = -rotation.GetRow3(1);
    const Vector3& v = mVelocity;

    Smooth(*binding, kVariableWingLift, 0.9f, v.Length() > 2.0f ? -10.0f : 0.0f);
    const float thrust = mThrust.Length();
    const Vector3 u = thrust > 0.0f ? mThrust * (1.0f / thrust) : Vector3::Zero;
    Smooth(*binding, kVariableWingSway, 0.9f, -10.0f * std::min(Vector3::Dot(x, u), 1.0f));
    Smooth(*binding, kVariableArmLift, 0.95f, std::clamp(-10.0f * v.z, -10.0f, 10.0f));
    // Saturates at a sideways speed of 0.5; the arm lift above does so at a vertical speed of 1.
    Smooth(*binding, kVariableArmSway, 0.97f, std::clamp(-20.0f * Vector3::Dot(x, v), -10.0f, 10.0f));
    if (mTimeSinceFired < kArmSeconds)
    {
        float minimum = 0.0f;
        float maximum = 0.0f;
        GetAimPitchRange(minimum, maximum);
        Vector3 down = minusY;
        if (!down.IsShorterThan(1e-12f))
        {
            down.Normalise();
        }
        // The angle of the backward axis above the horizon: negative when the nose is up, so
        // adding it takes the body's tilt out of the aim pitch.
        float elevation = std::atan2(down.z, std::sqrt(down.x * down.x + down.y * down.y));
        if (elevation < 0.0f)
        {
            elevation += kTwoPi;
        }
        if (elevation > kPi)
        {
            elevation -= kTwoPi;
        }
        const float range = maximum - minimum;
        // Maps the pitch range to -10 to 10 with its middle at 0: with -0.8 to 0.8, a pitch of 0.4
        // and a level body, 1.2 / 1.6 - 0.5 = 0.25 gives 5. An empty range gives 0 instead of
        // dividing by it.
        const float tilt = range != 0.0f ? ((mAimPitch + elevation - minimum) / range - 0.5f) * 20.0f : 0.0f;
        binding->SetVariable(kVariableGunTilt, tilt);
    }
    else
    {
        Smooth(*binding, kVariableGunTilt, 0.95f, 5.0f * std::clamp(-v.z, -1.0f, 1.0f));
    }
    Smooth(*binding, kVariableScanTilt, 0.9f, 10.0f * std::clamp(-2.0f * v.z, -1.0f, 1.0f));
    // For kArmSeconds after a shot the scan swings by 3 once in 10 seconds, otherwise by 10 once
    // in 4.
    const bool recent = mTimeSinceFired < kArmSeconds;
    const float rate = recent ? 0.1f : 0.25f;
    const float amplitude = recent ? 0.3f : 1.0f;
    binding->SetVariable(kVariableScanPan,
                         10.0f * amplitude * std::clamp(std::sin(kTwoPi * rate * GameTime()), -1.0f, 1.0f));
}

void SentryBotActor::UpdateSounds()
{
    const Matrix4x4 world = GetWorldTransform();
    if (SoundInstance* engine = mEngineSound.Get(); IsSoundActive(engine))
    {
        engine->SetLocalTransform(world);
        engine->SetChanged();
        if (SentryBotResource* resource = GetSentryBotResource())
        {
            // With base 1 and maximum 2, half the top speed gives a factor of 1.5; the min keeps
            // the factor from passing the maximum.
            const float share = std::min(mVelocity.Length() / GetTuningValue(), 1.0f);
            engine->SetFrequencyFactor(resource->mEngineBaseFrequency +
                                       (resource->mEngineMaxFrequency - resource->mEngineBaseFrequency) * share);
        }
    }
    if (SoundInstance* accelerate = mAccelerateSound.Get())
    {
        accelerate->SetLocalTransform(world);
        accelerate->SetChanged();
        // Not started again while it plays, or lasting thrust would restart it on each update.
        if (mThrust.Length() > kAccelerateThrust && !IsSoundActive(accelerate))
        {
            accelerate->SetVolumeFactor(SecondVolumeFactor());
            (void)accelerate->Play(0);
        }
    }
}

void SentryBotActor::UpdateStimuli()
{
    const Vector3 position = GetPosition();
    if (mPresenceStimulus != nullptr)
    {
        mPresenceStimulus->mPosition = position;
        mPresenceStimulus->mVelocity = mVelocity;
    }
    if (mNoiseStimulus == nullptr)
    {
        return;
    }
    mNoiseStimulus->mPosition = position;
    WeaponInstanceService* weapon = GetCurrentWeapon();
    WeaponFunctionService* mode =
        weapon != nullptr && weapon->GetFireModeCount() > 0 ? weapon->GetFireMode(0) : nullptr;
    const bool recentShot = mode != nullptr && GameTime() - mode->GetLastFireTime() < kRecentShotSeconds;
    AIStimulus& noise = *mNoiseStimulus;
    // Both branches write the same six fields, so nothing of the loud state is left once the shot
    // is too old.
    if (recentShot)
    {
        noise.mStrength = 1.0f;
        noise.mInnerRadius = 20.0f;
        noise.mOuterRadius = 100.0f;
        noise.mFlags = AIStimulus::kFlagGunfire | AIStimulus::kFlagSecond;
        noise.mType = 2;
        noise.mSubtype = 4;
    }
    else
    {
        noise.mStrength = (mAnimationState & kStateLoud) != 0 ? 4.0f : 2.0f;
        noise.mInnerRadius = 5.0f;
        noise.mOuterRadius = 10.0f;
        noise.mFlags = AIStimulus::kFlagSecond;
        noise.mType = 0;
        noise.mSubtype = 0;
    }
}

// Leaves the frame's step in mRootMotionTranslation and mRootMotionRotation: the way flown, and a
// turn toward an orientation that faces the new yaw and banks into the thrust.
void SentryBotActor::LateUpdate(float dt)
{
    if (GetMover() == nullptr)
    {
        return;
    }
    const Vector3& t = mThrust;
    mRootMotionTranslation = (mVelocity + t * (dt * 0.5f)) * dt;
    const float yaw = mYaw + mTurnRate * dt;
    const Vector3 forward(-std::sin(yaw), std::cos(yaw), 0.0f);
    const Vector3 z(0.0f, 0.0f, 1.0f);
    Vector3 up = z;
    const Vector3 horizontal(t.x, t.y, 0.0f);
    const float across = horizontal.Length();
    if (across >= kTinyLength)
    {
        static const float kBankTangent = std::tan(-30.0f * kDegreesToRadians);
        const float tilt = kBankTangent * std::min(1.0f, across / kBankFullThrust);
        // n is the thrust's direction dipped below the horizon, and up is the vertical made square
        // to it, so the bot leans toward its thrust. A thrust of 3.5 halves the tangent, to 0.289,
        // a lean of about 16 degrees.
        const Vector3 n = Normalised(horizontal * (1.0f / across) + Vector3(0.0f, 0.0f, tilt));
        up = Normalised(Vector3::Cross(n, Vector3::Cross(z, n)));
    }
    const Vector3 right = Normalised(Vector3::Cross(forward, up));
    Matrix4x4 rows = Matrix4x4::Identity;
    rows.SetRow3(0, right);
    rows.SetRow3(1, forward);
    rows.SetRow3(2, up);
    Quaternion target;
    target.FromMatrix4x4(rows);

    const float angle = mTurnRate * dt;
    const Quaternion turn(0.0f, 0.0f, std::sin(angle * 0.5f), std::cos(angle * 0.5f));
    const Quaternion& q = mRotation;
    const Quaternion turned = Quaternion::Multiply(turn, q);
    // A quaternion and its negative are the same rotation; the sign picks the one nearer to
    // turned, so the blend takes the short way round.
    const float sign = Quaternion::Dot(turned, target) <= 0.0f ? -1.0f : 1.0f;
    // The bank follows with a lag: a dt of 0.05 keeps 0.9 of the turned rotation and takes 0.1 of
    // the target.
    const float keep = 1.0f - 2.0f * dt;
    const float take = sign * 2.0f * dt;
    const Quaternion blend(keep * turned.x + take * target.x, keep * turned.y + take * target.y,
                           keep * turned.z + take * target.z, keep * turned.w + take * target.w);
    const float norm = Quaternion::Dot(q, q);
    // Dividing by the squared length gives the true inverse even when mRotation is not quite of
    // unit length; a zero rotation gives a zero inverse, not an infinite one.
    const float inverseNorm = norm > 0.0f ? 1.0f / norm : 0.0f;
    const Quaternion inverse(-q.x * inverseNorm, -q.y * inverseNorm, -q.z * inverseNorm, q.w * inverseNorm);
    // The step from the current rotation to the blend: multiplied onto mRotation from the left it
    // gives the blend.
    mRootMotionRotation = Quaternion::Multiply(blend, inverse);
}

// Acts on a downward crossing: the old share above a level and the new one at or below it. Further
// hits below a level do not start its effect again.
void SentryBotActor::UpdateDamageEffects(float oldHealth, float newHealth)
{
    const float maximum = GetMaxHealth();
    if (!IsAlive() || !(maximum > 0.0f))
    {
        return;
    }
    const float a = oldHealth / maximum;
    const float b = newHealth / maximum;
    // A hit that falls through both levels at once skips the first effect and goes on to the
    // second.
    if (mDamageLevel1Effect != nullptr && a > kSmokeLevel1 && b <= kSmokeLevel1 && b > kSmokeLevel2)
    {
        mDamageLevel1Effect->StartEmitting();
        return;
    }
    if (mDamageLevel2Effect != nullptr && a > kSmokeLevel2 && b <= kSmokeLevel2)
    {
        if (mDamageLevel1Effect != nullptr)
        {
            mDamageLevel1Effect->StopEmitting(1.0f);
        }
        mDamageLevel2Effect->StartEmitting();
    }
}

bool SentryBotActor::ReceiveHit(const HitInfo& hit)
{
    if (!IsAlive())
    {
        return false;
    }
    const float before = GetHealth();
    const bool answer = Actor::ReceiveHit(hit);
    UpdateDamageEffects(before, GetHealth());
    Vector3 r;
    RandomVector3(r, gSharedSeed);
    // A kill's amount is the largest float: its push would overflow, and the next speed limit would make NaN of it.
    // Any push of this size is cut to the speed limit anyway.
    const float push = std::min(FiniteOrZero(hit.mAmount), kMaxPushAmount);
    const Vector3 direction = IsFinite(hit.mDirection) ? hit.mDirection : Vector3::Zero;
    // An amount of 20 adds 5 times the sum of direction and scatter; the capped 1e6 adds 250000
    // times, small enough to square in a float.
    mVelocity += (direction + r) * (0.25f * push);
    return answer;
}

void SentryBotActor::OnDeath()
{
    Actor::OnDeath();
    if (!mInitialised)
    {
        // Killed by its own settings while it was read: nothing of it is in the world yet to explode.
        return;
    }
    GiveUpStimuli(1.0f);
    if (AIManagerService* ai = AIManagerService::Get(); ai != nullptr && mAIObjectRef.IsValid())
    {
        ai->RemoveObject(mAIObjectRef);
    }
    Explode();
    if (GameSoundPlayerService* player = SoundPlayer())
    {
        player->RemoveOwner(this);
    }
}

// The blast needs no resource and falls back to kFallbackBlastDamage; sound and particles come
// from the resource and are left out without it.
void SentryBotActor::Explode()
{
    SentryBotResource* resource = GetSentryBotResource();
    const Vector3 position = GetPosition();
    if (ExplosionBlastService* blasts = ExplosionBlastService::Get())
    {
        ExplosionBlastParams params;
        params.centre = position;
        params.range = kBlastRange;
        params.damage = resource != nullptr ? resource->mExplosionDamage : kFallbackBlastDamage;
        // The blast leaves armour alone: its descriptor has no value for it, and 0 is every blast's default.
        params.armourDamage = 0.0f;
        params.expansionSpeed = kBlastExpansionSpeed;
        params.attacker = nullptr;
        params.ammoType = kBlastAmmoType;
        params.weaponType = 0;
        params.flags = kBlastFlags;
        blasts->StartExplosion(params);
    }
    if (resource == nullptr)
    {
        return;
    }
    // Position without rotation: the explosion stands upright however the bot was banked.
    Matrix4x4 placement = Matrix4x4::Identity;
    placement.SetTranslation(position);
    if (resource->mExplosionSound != nullptr)
    {
        if (GameSoundPlayerService* player = SoundPlayer())
        {
            // Given up at once: the blast's sound plays out where it is and the player frees it.
            int handle =
                player->CreateInstance(nullptr, placement, resource->mExplosionSound.Get(), kEffectGroup, true);
            player->ReleaseInstance(&handle);
        }
    }
    for (ParticleSystemInstance* effect : {mDamageLevel1Effect.Get(), mDamageLevel2Effect.Get()})
    {
        if (effect != nullptr)
        {
            effect->StopEmitting(0.0f);
        }
    }
    if (resource->mExplosionParticles != nullptr)
    {
        // Kept in the member, not let go like the sound, because IsRemovable waits for it to end.
        mExplosionEffect.Reset(
            ParticleSystemInstance::Spawn(resource->mExplosionParticles.Get(), placement, true, true, true, true));
        if (mExplosionEffect != nullptr)
        {
            mExplosionEffect->StartEmitting();
        }
    }
}

// Puts the eye at the bone of the eye slot in the current pose; without a binding or a valid slot
// it sits at a share of the height above the position.
void SentryBotActor::ComputeEyeInfo()
{
    Actor::ComputeEyeInfo();
    ModelSetBinding* binding = GetBinding();
    if (mEyeTarget < 0 || binding == nullptr || mEyeTarget >= binding->GetBoneCount())
    {
        mEyeInfo.mPosition = GetPosition() + Vector3(0.0f, 0.0f, kEyeHeightShare * GetHeight());
        return;
    }
    // mEyeTarget is a slot of the bone list, so GetListedBone turns it into the model's bone
    // first. The bone's place is in the model's space, hence the world transform after it.
    const Matrix4x4 bone = binding->GetBoneMatrix(static_cast<int>(binding->GetListedBone(mEyeTarget)));
    mEyeInfo.mPosition = GetWorldTransform().TransformPoint(bone.GetTranslation());
}

// Tests the query against the world bounding box alone, not the bones; kinds other than segment
// and sphere do not hit.
bool SentryBotActor::IntersectRay(EntityHitQuery& query)
{
    const Box* bounds = GetWorldBounds();
    if (bounds == nullptr)
    {
        return false;
    }
    SegmentHit entry;
    Vector3 point;
    Vector3 along;
    if (query.mKind == EntityHitQuery::kSegment)
    {
        if (!Box::IntersectSegment(*bounds, Segment(query.mStart, query.mEnd), &entry, nullptr))
        {
            return false;
        }
        point = entry.mPoint;
        along = Normalised(query.mEnd - query.mStart);
    }
    else if (query.mKind == EntityHitQuery::kSphere)
    {
        Sphere sphere;
        sphere.mCentre = query.mStart;
        sphere.mRadius = query.mRadius;
        if (!Sphere::IntersectsBox(sphere, *bounds))
        {
            return false;
        }
        // The box point nearest to the sphere's centre; it is the centre itself when that lies
        // inside, and the distance is then 0.
        point = Vector3(std::clamp(query.mStart.x, bounds->mMin.x, bounds->mMax.x),
                        std::clamp(query.mStart.y, bounds->mMin.y, bounds->mMax.y),
                        std::clamp(query.mStart.z, bounds->mMin.z, bounds->mMax.z));
        along = Normalised(point - query.mStart);
    }
    else
    {
        return false;
    }
    query.mHit = true;
    query.mPoint = point;
    query.mNormal = -along;
    query.mZone = kZone;
    query.mPart = -1;
    query.mSurface = mMaterialType;
    query.mDistance = (point - query.mStart).Length();
    return true;
}

// Takes height and radius from the collision radius, and the local bounds from the pose or,
// without one, from a cube of that radius. A pose box whose minimum x lies above its maximum
// counts as none.
void SentryBotActor::OnMoved()
{
    mHeight = 2.0f * mCollisionRadius;
    mRadius = mCollisionRadius;
    const Box before = mLocalBounds;
    ModelSetBinding* binding = GetBinding();
    // A binding without a current model set has posed nothing: its bounds are a placeholder.
    if (binding != nullptr && binding->GetCurrentIndex() >= 0 &&
        binding->GetPoseBounds().mMin.x <= binding->GetPoseBounds().mMax.x)
    {
        mLocalBounds = binding->GetPoseBounds();
    }
    else
    {
        const float r = mCollisionRadius;
        mLocalBounds = Box(Vector3(-r, -r, -r), Vector3(r, r, r));
    }
    // The move's world bounds may have been taken (the entity manager's tree asks at once) before these bounds were
    // the bot's: new local bounds make them stale.
    if (!(before.mMin == mLocalBounds.mMin) || !(before.mMax == mLocalBounds.mMax))
    {
        mFlags |= kFlagBoundsDirty;
    }
}

// Runs for a null binding too: the slots are set all the same, and ComputeEyeInfo checks the
// binding itself.
void SentryBotActor::OnModelSetChanged(ModelSetBinding* binding)
{
    mTargetPoints.Clear(false);
    mBodyPoints.Clear(false);
    if (binding != nullptr)
    {
        Array<String> names;
        for (const char* name : kTargetBones)
        {
            names.Add(String(name));
        }
        binding->SetBoneList(std::move(names));
    }
    mEyeTarget = kEyeBoneSlot;
    mBodyPoints.Add(kBodyBoneSlot);
}

// Gives the bones kZone through a single pattern. The entries of patterns and zones go in pairs,
// and a binding that already has its values is left as it is.
void SentryBotActor::SetupHitZones()
{
    ModelSetBinding* binding = GetBinding();
    if (binding == nullptr || binding->HasBoneValues())
    {
        return;
    }
    Array<String> patterns;
    patterns.Add(String("*"));
    Array<uint32_t> zones;
    zones.Add(uint32_t(kZone));
    (void)binding->SetupBoneValues(patterns, zones);
}

// Runs the base first, then overwrites the axes of the weapon's fire modes with the aim, so shots
// follow yaw, aim heading and pitch and not the body's bank.
void SentryBotActor::UpdateWeaponAim()
{
    Actor::UpdateWeaponAim();
    WeaponInstanceService* weapon = GetCurrentWeapon();
    if (weapon == nullptr)
    {
        return;
    }
    const Vector3 d = AimDirection(mYaw + mAimHeading, mAimPitch);
    const Vector3 z(0.0f, 0.0f, 1.0f);
    // At yaw and pitch 0 the rows are (1, 0, 0), (0, 1, 0) and (0, 0, 1): right, forward, up. The
    // frame's translation is kept.
    const Vector3 right = Vector3::Cross(d, z);
    const Vector3 up = Vector3::Cross(right, d);
    for (int i = 0; i < weapon->GetFireModeCount(); ++i)
    {
        if (WeaponFunctionService* mode = weapon->GetFireMode(i))
        {
            Matrix4x4 frame = mode->GetFireTransform();
            frame.SetRow3(0, right);
            frame.SetRow3(1, d);
            frame.SetRow3(2, up);
            mode->SetFireTransform(frame);
        }
    }
}

// Decides by id alone; the object and the name are not looked at. An unknown id answers false.
bool SentryBotActor::TestCondition(CoreObject*, const String&, int id)
{
    switch (id)
    {
        case kConditionFirePrimary:
            return mTimeSinceFired <= kFirePrimarySeconds;
        case kConditionArm:
            return mTimeSinceFired < kArmSeconds;
        default:
            return false;
    }
}

// The checkpoint record.

void SentryBotActor::SaveState(CheckpointStream& stream)
{
    // The base record comes first, then seven floats of 4 bytes, 28 in all, in the order LoadState
    // reads them. Thrust and turn rate are left out, since Update works them out anew.
    Actor::SaveState(stream);
    stream.WriteBytes(&mHoverPoint.x, 4);
    stream.WriteBytes(&mHoverPoint.y, 4);
    stream.WriteBytes(&mHoverPoint.z, 4);
    stream.WriteBytes(&mVelocity.x, 4);
    stream.WriteBytes(&mVelocity.y, 4);
    stream.WriteBytes(&mVelocity.z, 4);
    stream.WriteBytes(&mTimeSinceFired, 4);
}

void SentryBotActor::LoadState(CheckpointStream& stream)
{
    // The actor's part is applied as it is read; a spoilt rest puts it back, so the record is taken whole or not at
    // all.
    CheckpointStream before;
    Actor::SaveState(before);
    Actor::LoadState(stream);
    if (stream.HasReadFailed())
    {
        return;
    }
    Vector3 hover;
    Vector3 velocity;
    float sinceFired = 0.0f;
    // The chain stops at the first failed read; the values stay in locals until all of them are
    // checked.
    const bool read = stream.ReadBytes(&hover.x, 4) && stream.ReadBytes(&hover.y, 4) && stream.ReadBytes(&hover.z, 4) &&
                      stream.ReadBytes(&velocity.x, 4) && stream.ReadBytes(&velocity.y, 4) &&
                      stream.ReadBytes(&velocity.z, 4) && stream.ReadBytes(&sinceFired, 4);
    if (!read || stream.HasReadFailed())
    {
        Actor::LoadState(before);
        return;
    }
    // The speed limit holds after every update, so a saved velocity beyond it (with a float's slack) never came
    // from a bot.
    const float limit = GetTuningValue() * 1.0001f;
    // The length test is written as a negated <=, so a length that is no number is refused as well
    // as one that is too great.
    if (!IsFinite(hover) || !IsFinite(velocity) || !(velocity.Length() <= limit) || !std::isfinite(sinceFired) ||
        sinceFired < 0.0f)
    {
        (void)stream.FailRead("Corrupt save game, sentry bot '%s' has a hover point, velocity or firing time out of "
                              "range",
                              GetName().GetText());
        Actor::LoadState(before);
        return;
    }
    mHoverPoint = hover;
    mVelocity = velocity;
    mTimeSinceFired = sinceFired;
}
