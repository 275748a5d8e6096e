/*
 * Runs a humanoid on top of Actor: stance, sprint, weapons, sounds and face, what the AI sees and
 * hears of it, hits, death and its checkpoint record. Update reads the top controller's
 * ControlState and turns it into stance requests, animation state bits, body turn and animation
 * variables, then runs the hit reaction and the stimuli. ReceiveHit lets Actor settle the damage
 * first and then chooses between stun, reaction and fall. The current mAction can refuse stance
 * changes, firing, damage and reactions along the way. OnInit makes the hit reaction and
 * OnRemovedFromDatabase drops it, so the code between them tests it for null.
 */
#include "entity/humanoid/HumanoidActor.h"

#include "anim/skeletal/Skeleton.h"
#include "base/math/Matrix.h"
#include "base/math/Quaternion.h"
#include "base/math/Random.h"
#include "base/system/Report.h"
#include "collision/world/CollisionWorld.h"
#include "core/object/AttributeTypes.h"
#include "core/object/CheckpointStream.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/world/GameSoundPlayerService.h"
#include "entity/actor/AIObjectInterfaceZor.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/control/ActorControllerImp.h"
#include "entity/control/ControlState.h"
#include "entity/core/EntityFlags.h"
#include "entity/core/HitInfo.h"
#include "entity/face/ExpressionSet.h"
#include "entity/face/LipSyncAnimation.h"
#include "entity/humanoid/HumanoidActorResource.h"
#include "entity/movers/ActorMover.h"
#include "entity/movers/HumanoidActorMover.h"
#include "entity/movers/PlayerMover.h"
#include "entity/movers/SlideMovement.h"
#include "entity/services/AIManagerService.h"
#include "entity/services/AIStimulus.h"
#include "entity/services/GameSystemService.h"
#include "entity/services/InGameNotificationsService.h"
#include "entity/services/WeaponFunctionService.h"
#include "entity/services/WeaponInstanceService.h"
#include "entity/view/PlayableCharacterNames.h"
#include "render/RenderPass.h"
#include "sound/SoundResource.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

// SetResource writes the heights and the six damage factors of a humanoid resource over these
// values; the radius, the fall damage and the stimulus strengths are not among the values it
// copies.
DROVMARK_DEFINE_ABSTRACT_CLASS(HumanoidActor, Actor)
{
    DROVMARK_CLASS_FLAGS(HumanoidActor::kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("Collision");
    DROVMARK_FLOAT_ATTRIBUTE("CollisionRadius", mRadius, 0.35f);
    DROVMARK_FLOAT_ATTRIBUTE("Stand Height", mStandHeight, 1.95f);
    DROVMARK_FLOAT_ATTRIBUTE("Crouch Height", mCrouchHeight, 1.3f);
    DROVMARK_FLOAT_ATTRIBUTE("Prone Height", mProneHeight, 0.6f);
    DROVMARK_ATTRIBUTE_CATEGORY("Fall Damage");
    DROVMARK_FLOAT_ATTRIBUTE("Start Distance", mFallDamageStartDistance, 3.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Factor", mFallDamageFactor, 1.0f);
    DROVMARK_ATTRIBUTE_CATEGORY("Damage modifiers");
    DROVMARK_FLOAT_ATTRIBUTE("Torso", mTorsoDamage, 1.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Head", mHeadDamage, 1.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Left arm", mLeftArmDamage, 1.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Right arm", mRightArmDamage, 1.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Left leg", mLeftLegDamage, 1.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Right leg", mRightLegDamage, 1.0f);
    DROVMARK_ATTRIBUTE_CATEGORY("Stimuli");
    DROVMARK_FLOAT_ATTRIBUTE("Visual", mVisualStimulusStrength, 1.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Footsteps", mFootstepsNoise, 1.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Speech", mSpeechNoise, 1.0f);

    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);

    DROVMARK_SCRIPT_METHOD(GetFlag, "", "o");
    DROVMARK_NAMED_SCRIPT_METHOD("Use", UseEntity, "o{Entity}", "b");
    DROVMARK_SCRIPT_METHOD(AddAmmoPickup, "si", "");
    DROVMARK_SCRIPT_METHOD(AddWeaponPickup, "s", "");
}

namespace
{

// The zone patterns the binding gives the skeleton's bones, in the order they are applied (a later match wins).
struct ZonePattern
{
    const char* mPattern;
    uint32_t mZone;
};
// Zones are plain numbers that index kZoneNames. Helmet bones get the same 4 as head bones, so a
// hit on either counts as one zone.
constexpr ZonePattern kZonePatterns[] = {
    {"Body Left &", 1},
    {"Body Right &", 2},
    {"Pelvis", 3},
    {"Arm Hand | Left &", 5},
    {"Arm Hand | Right &", 6},
    {"Leg Foot | Left &", 7},
    {"Leg Foot | Right &", 8},
    {"Head", 4},
    {"Helmet", 4},
};

// The bones OnModelSetChanged lists: the eye first, the pelvis second.
constexpr const char* kListedBones[] = {"right_eye_aimer", "Upper_Pelvis", "knee_left",
                                        "knee_right",      "elbow_left",   "elbow_right"};

// Indexed by zone number, so the order must follow the zone constants; GetHitZoneName relies on an
// entry for each number up to kZoneHelmet.
constexpr const char* kZoneNames[] = {"unknown",  "Torso(Left-Chest)", "Torso(Right-Chest)", "Torso(Belly)", "Head",
                                      "Left arm", "Right arm",         "Left leg",           "Right leg",    "Helmet"};

// Sound kinds of PlaySoundOfKind: speech, placed at the eye, and a second kind placed at the feet.
constexpr int kSpeechKind = 2;
constexpr int kFootKind = 5;
constexpr float kSoundAhead = 0.15f;
// The model-set flag that says the set's animation drives the heading.
constexpr int kAnimationDrivesHeadingFlag = 1;
// The sounds of the resource play in this group.
constexpr int kResourceSoundGroup = 2;
// A fire mode that fired more recently than this is heard.
constexpr float kGunfireMemory = 0.2f;

float GameTime()
{
    GameSystemService* game = GameSystemService::Get();
    return game != nullptr ? game->GetTime() : 0.0f;
}

GameSoundPlayerService* SoundPlayer()
{
    GameSystemService* game = GameSystemService::Get();
    return game != nullptr ? game->GetSoundPlayer() : nullptr;
}

// The player entry of the actor, -1 when it has none; its name comes back cut to the notice's bound.
int FindPlayerEntry(const Entity* actor, String& name)
{
    // The name is emptied first, so an actor that is no player leaves it empty and a notice prints
    // nothing in its place.
    name = String();
    GameSystemService* game = GameSystemService::Get();
    if (game == nullptr || actor == nullptr)
    {
        return -1;
    }
    for (int i = 0; i < game->GetPlayerCount(); ++i)
    {
        if (game->GetPlayerEntry(i).mActor == actor)
        {
            name = game->GetPlayerName(i);
            if (name.GetLength() > HumanoidActor::kMaxNoticeName)
            {
                name = name.Left(HumanoidActor::kMaxNoticeName);
            }
            return i;
        }
    }
    return -1;
}

} // namespace

HumanoidActor::HumanoidActor()
{
    // The attributes take their defaults from the class; the rest is the humanoid's own start.
    mBlinkTimer = 0.0f;
    // With the duration at 0, UpdateFace starts a new blink cycle on the first negative timer and
    // so does not come to divide by it.
    mBlinkDuration = 0.0f;
}

HumanoidActor::~HumanoidActor() = default;

// Names and characters.

bool HumanoidActor::SetName(const String& name)
{
    // The playable characters' names, tested in their table's order.
    mEntityFlags = WithCharacterOfName(mEntityFlags, name);
    return Actor::SetName(name);
}

int HumanoidActor::GetCharacter()
{
    return CharacterOfFlags(mEntityFlags);
}

// Lifetime.

void HumanoidActor::OnInit(MsgInit& message)
{
    Actor::OnInit(message);
    mAIObjectRef.Set(&AIHumanoidInterfaceZor::Instance(), this);
    if (auto* resource = RttiCast<HumanoidActorResource>(GetResource()))
    {
        if (resource->GetExpressionSet() != nullptr)
        {
            mFace.SetExpressionSet(resource->GetExpressionSet());
            ModelSetBinding* binding = GetBinding();
            mFace.BindSkeleton(binding != nullptr ? binding->GetSkeleton() : nullptr);
        }
    }
    // The local player's controller is made disabled: it still keeps codes and timers for a hit
    // but sends no reaction request to the animation.
    mHitReaction = std::make_unique<HitReactionController>(this, (mEntityFlags & kEntityLocalPlayer) == 0);
    StartResourceSounds();
    mBlinkTimer = RandomFloat();
    mBlinkDuration = 0.01f + 0.1f * RandomFloat();
}

void HumanoidActor::StartResourceSounds()
{
    GameSoundPlayerService* player = SoundPlayer();
    EntityResource* resource = GetResource();
    if (player == nullptr || resource == nullptr)
    {
        return;
    }
    for (SoundResource* sound : resource->GetSounds())
    {
        if (sound != nullptr)
        {
            player->CreateInstance(this, Matrix4x4::Identity, sound, kResourceSoundGroup, true);
        }
    }
}

void HumanoidActor::SetResource(EntityResource* resource)
{
    if (auto* humanoid = RttiCast<HumanoidActorResource>(resource))
    {
        mStandHeight = humanoid->mStandHeight;
        mCrouchHeight = humanoid->mCrouchHeight;
        mProneHeight = humanoid->mProneHeight;
        mTorsoDamage = humanoid->mTorsoDamage;
        mHeadDamage = humanoid->mHeadDamage;
        mLeftArmDamage = humanoid->mLeftArmDamage;
        mRightArmDamage = humanoid->mRightArmDamage;
        mLeftLegDamage = humanoid->mLeftLegDamage;
        mRightLegDamage = humanoid->mRightLegDamage;
    }
    Actor::SetResource(resource);
}

void HumanoidActor::ReplaceReferences(CoreObject* oldObject, CoreObject* newObject)
{
    Actor::ReplaceReferences(oldObject, newObject);
    // Empty references hold null, so a null old object would match them and fill them with the new
    // one.
    if (oldObject == nullptr)
    {
        return;
    }
    if (mUseCandidate.Get() == oldObject)
    {
        mUseCandidate.Reset(RttiCast<Entity>(newObject));
    }
    else if (mCarriedFlag.Get() == oldObject)
    {
        mCarriedFlag.Reset(RttiCast<Entity>(newObject));
    }
    mFace.ReplaceReference(oldObject, newObject);
}

void HumanoidActor::Precache(StreamingRequest* request)
{
    Actor::Precache(request);
    if (request != nullptr)
    {
        mFace.RequestStreaming(*request);
    }
}

void HumanoidActor::OnRemovedFromDatabase(ObjectDatabase* database)
{
    // The action goes first, while the actor still has its sounds and hit reaction: an action's
    // destructor may act on the actors, as a takedown's does when it ends.
    mAction.reset();
    if (GameSoundPlayerService* player = SoundPlayer())
    {
        player->RemoveOwner(this);
    }
    if (AIManagerService* ai = AIManagerService::Get())
    {
        ai->RemoveObject(GetAIObjectRef());
        ReleaseStimuli();
    }
    mHitReaction.reset();
    Actor::OnRemovedFromDatabase(database);
}

// Resets more than sounds: the action, mount, view mode, aim and move speeds, halt, stance and
// timed bits go back to their start as well.
void HumanoidActor::StopAllSounds()
{
    mAction.reset();
    mFace.StopLipSync();
    mMounted = false;
    mViewMode = 0;
    mDrawHeldWeapon = true;
    // With the timer at its largest value IsRemovable says no until OnDeath puts in the real time;
    // taking a frame time off a number this large does not change it.
    mCorpseTimer = FLT_MAX;
    mPreviousAimSpeedDivisor = mAimSpeedDivisor;
    mAimSpeedDivisor = 1.0f;
    mMoveSpeedScale = 1.0f;
    mHalted = false;
    SetStance(kStanceStand);
    mTimedStateBits.Clear(false);
    // The actor's reset stops the entity's sounds, so the resource's own start again after it.
    Actor::StopAllSounds();
    StartResourceSounds();
}

// A corpse may go only when its timer has run out and it sits in no vehicle; a player's body is
// kept whatever the timer says.
bool HumanoidActor::IsRemovable()
{
    if ((mEntityFlags & kEntityPlayer) != 0 || mCorpseTimer > 0.0f)
    {
        return false;
    }
    return !IsAlive() && GetVehicle() == nullptr;
}

// Movers.

void HumanoidActor::EnsureMover()
{
    Actor::EnsureMover();
    mCollisionRadius = 0.5f;
    mPushPriority = 1;
}

ObjectMover* HumanoidActor::CreateMover()
{
    ObjectDatabase* database = gGlobalContext.mDatabase;
    if (database == nullptr)
    {
        return nullptr;
    }
    // The local player moves by its view, a remote actor by what its owner sends (the online library's mover, found
    // by name as it sits above), the others by their bodies. The mover takes its mode and gravity from the flag word
    // when it is attached.
    ClassDescriptor* moverClass = &HumanoidActorMover::StaticClassDescriptor;
    // The order of the tests matters: an actor flagged both local and remote gets the player's
    // mover. When no remote class is registered, the plain humanoid mover chosen above stays.
    if ((mEntityFlags & kEntityLocalPlayer) != 0)
    {
        moverClass = &PlayerMover::StaticClassDescriptor;
    }
    else if ((mEntityFlags & kEntityRemote) != 0)
    {
        if (ClassDescriptor* remote = ClassRegistry::FindClass(String("RemoteHumanoidActorMover")))
        {
            moverClass = remote;
        }
    }
    AddToDatabaseCallback callback(database);
    return RttiCast<ObjectMover>(ClassRegistry::CreateObject(moverClass, callback));
}

void HumanoidActor::ReleaseMover()
{
    Actor::ReleaseMover();
    mPushPriority = 0;
}

// Stances.

float HumanoidActor::GetHeight()
{
    // During a change both stances count and the taller wins: going from crouch (1.3) to stand
    // (1.95) the height is 1.95 at once, and going back down it stays 1.95 until the timer ends.
    auto heightOf = [this](int32_t stance) {
        return stance == kStanceProne ? mProneHeight : stance == kStanceCrouch ? mCrouchHeight : mStandHeight;
    };
    return std::max(heightOf(mStance), heightOf(mTargetStance));
}

// Answers the stance that now holds as the target. While a change runs, further requests are
// dropped and the running target comes back, so a change is not turned round halfway.
int32_t HumanoidActor::RequestStance(int32_t stance)
{
    if (stance == mTargetStance || mStanceTimer > 0.0f)
    {
        return mTargetStance;
    }
    ControlState& control = CurrentControlState();
    if (!CanChangeStance(stance))
    {
        // The refused wish is overwritten with the present stance; otherwise Update would find the
        // two different and ask again on the next frame.
        control.mWantedStance = mStance;
        return mStance;
    }
    mAnimationSignals |= kSignalStanceChange;
    const bool long_ =
        (mStance == kStanceStand && stance == kStanceProne) || (mStance == kStanceProne && stance == kStanceStand);
    mTargetStance = stance;
    mStanceTimer = long_ ? kLongStanceChangeTime : kStanceChangeTime;
    control.mWantedStance = stance;
    return stance;
}

bool HumanoidActor::CanChangeStance(int32_t stance)
{
    if (mAction != nullptr && !mAction->AllowsStanceChange())
    {
        return false;
    }
    if (GetAI() != nullptr)
    {
        return true;
    }
    // Lowest to highest, so a change to an equal or lower rank needs no headroom: stand to crouch
    // is 2 to 1 and passes, prone to crouch is 0 to 1 and is tested.
    auto rank = [](int32_t s) { return s == kStanceProne ? 0 : s == kStanceCrouch ? 1 : 2; };
    if (rank(stance) <= rank(mStance))
    {
        return true;
    }
    const float height = stance == kStanceCrouch ? mCrouchHeight : stance == kStanceStand ? mStandHeight : 0.0f;
    CollisionWorld* world = CollisionWorld::GetCurrent();
    if (world == nullptr || !(height > 0.0f) || !(mRadius > 0.0f))
    {
        return true;
    }
    // The body of the new height standing where it is, lifted off the ground: a sweep of no length, which is the
    // world's overlap query.
    Matrix4x3 ellipsoid = Matrix4x3::Zero;
    // For standing at 1.95 m the half axes are the radius twice and 0.975, and the centre sits
    // 0.975 plus the lift above the feet, so the lowest point clears the ground by exactly the
    // lift.
    ellipsoid.SetRow(0, Vector3(mRadius, 0.0f, 0.0f));
    ellipsoid.SetRow(1, Vector3(0.0f, mRadius, 0.0f));
    ellipsoid.SetRow(2, Vector3(0.0f, 0.0f, height * 0.5f));
    ellipsoid.SetRow(3, GetPosition() + Vector3(0.0f, 0.0f, height * 0.5f + kHeadroomLift));
    return world->QueryEllipsoid(ellipsoid, nullptr, 0, CollisionFilter(kHeadroomGroupMask)) == 0;
}

// Sets a stance at once, without a headroom test, a signal or a change time. The control state
// gets it too, since Update compares its wish with mStance and would otherwise start a change
// back.
void HumanoidActor::SetStance(int32_t stance)
{
    mStance = mTargetStance = stance;
    mStanceTimer = -1.0f;
    CurrentControlState().mWantedStance = stance;
}

void HumanoidActor::OnMoved()
{
    // The stance, not the posed bounds, gives the humanoid's height; its radius is its attribute.
    mHeight = GetHeight();
}

// Timed state bits.

void HumanoidActor::AddTimedStateBits(uint32_t bits, float seconds)
{
    // An entry for the same bits is replaced, not added to: 1 s left and a new 3 s make 3 s. This
    // keeps at most one entry per word.
    RemoveTimedStateBits(bits);
    mTimedStateBits.Add(TimedStateBits{bits, seconds});
    mAnimationState |= bits;
}

void HumanoidActor::RemoveTimedStateBits(uint32_t bits)
{
    for (int i = 0; i < mTimedStateBits.GetCount();)
    {
        // The whole word must match: an entry for 0x30 stays when 0x10 is removed.
        if (mTimedStateBits[i].mBits == bits)
        {
            mAnimationState &= ~bits;
            // The last entry fills the gap and the index stays put, so the moved entry is tested
            // next.
            mTimedStateBits[i] = mTimedStateBits[mTimedStateBits.GetCount() - 1];
            mTimedStateBits.RemoveAt(mTimedStateBits.GetCount() - 1);
        }
        else
        {
            ++i;
        }
    }
    if (mTimedStateBits.IsEmpty())
    {
        mTimedStateBits.Clear(false);
    }
}

void HumanoidActor::UpdateTimedStateBits(float dt)
{
    for (int i = 0; i < mTimedStateBits.GetCount();)
    {
        TimedStateBits& entry = mTimedStateBits[i];
        entry.mSecondsLeft -= dt;
        if (entry.mSecondsLeft <= 0.0f)
        {
            mAnimationState &= ~entry.mBits;
            entry = mTimedStateBits[mTimedStateBits.GetCount() - 1];
            mTimedStateBits.RemoveAt(mTimedStateBits.GetCount() - 1);
        }
        else
        {
            // Set again each frame, so the bits hold for their time even if other code clears
            // them, and a bit shared with an entry that has just run out comes back.
            mAnimationState |= entry.mBits;
            ++i;
        }
    }
    if (mTimedStateBits.IsEmpty())
    {
        mTimedStateBits.Clear(false);
    }
}

// Sprinting and weapons.

bool HumanoidActor::CanSprint()
{
    // Update passes the strafe value times 90 to the animation as the move heading, so under 0.25
    // means a heading under 22.5 to either side. The moving bit is read here, so Update has to set
    // it before it calls this.
    if (mStance != kStanceStand || mAction != nullptr || (mAnimationState & kStateMoving) == 0 ||
        !(mMoveSpeed > 0.0f) || !(std::fabs(mMoveDirection) < 0.25f))
    {
        return false;
    }
    WeaponInstanceService* weapon = GetCurrentWeapon();
    if (weapon == nullptr)
    {
        return true;
    }
    for (int i = 0; i < std::min(2, weapon->GetFireModeCount()); ++i)
    {
        WeaponFunctionService* mode = weapon->GetFireMode(i);
        if (mode != nullptr && (mode->IsReloading() || mode->IsFiring()))
        {
            return false;
        }
    }
    // The type-13 weapon sits in slot 0, so it bars sprinting only when slot 0 is the one in hand.
    return !(mCurrentWeapon == 0 && FirstWeaponIsType13());
}

bool HumanoidActor::AddWeapon(const String& name, int primaryAmmo, int secondaryAmmo)
{
    if (!Actor::AddWeapon(name, primaryAmmo, secondaryAmmo))
    {
        return false;
    }
    const int last = mWeapons.GetCount() - 1;
    WeaponInstanceService* added = mWeapons[last].Get();
    if (added != nullptr && added->GetFireModeCount() > 0 && added->GetFireMode(0) != nullptr &&
        added->GetFireMode(0)->GetType() == kHandGrenadeType)
    {
        // The counted copy keeps the weapon alive between its removal and its return at the front,
        // where GiveHandGrenades and CanSprint look for it.
        Counted<WeaponInstanceService> grenade = mWeapons[last];
        mWeapons.RemoveAt(last);
        mWeapons.Insert(0, grenade);
        if (mWeapons.GetCount() >= 2)
        {
            // The other weapons moved up one slot, so the index follows: with two weapons and the
            // second in hand, 1 becomes 2 and still names the same one. A grenade that is the only
            // weapon leaves the index alone.
            ++mCurrentWeapon;
        }
    }
    return true;
}

int HumanoidActor::GiveHandGrenades(int count)
{
    if (!FirstWeaponIsType13())
    {
        return 0;
    }
    WeaponFunctionService* mode = mWeapons[0]->GetFireMode(0);
    mode->AddAmmo(count);
    // With ammo added but nothing in the clip, a reload starts at once. The answer is the count
    // asked for, not what the fire mode took.
    if (mode->GetClipCount() == 0)
    {
        mode->StartReload();
        mode->Activate(true);
    }
    return count;
}

bool HumanoidActor::CanFire(int fireMode)
{
    if (mAction != nullptr && !mAction->AllowsFiring(fireMode))
    {
        return false;
    }
    return Actor::CanFire(fireMode);
}

// A divisor of 2 halves the speed here and in both aim speeds below, so it must not be 0.
float HumanoidActor::GetMaxTurnSpeed()
{
    return Actor::GetMaxTurnSpeed() / mAimSpeedDivisor;
}

float HumanoidActor::GetMaxAimHeadingSpeed()
{
    return Actor::GetMaxAimHeadingSpeed() / mAimSpeedDivisor;
}

float HumanoidActor::GetMaxAimPitchSpeed()
{
    return Actor::GetMaxAimPitchSpeed() / mAimSpeedDivisor;
}

bool HumanoidActor::SetMounted()
{
    mMounted = true;
    return true;
}

bool HumanoidActor::Halt()
{
    mHalted = true;
    return true;
}

void HumanoidActor::SetAimSpeedDivisor(float divisor)
{
    mPreviousAimSpeedDivisor = mAimSpeedDivisor;
    mAimSpeedDivisor = divisor;
}

void HumanoidActor::SetAction(std::unique_ptr<ActorAction> action)
{
    // The old action is destroyed here, and its destructor may still act on the actors. The
    // unique_ptr stores the new pointer first, so such code already finds the new action in
    // mAction.
    mAction = std::move(action);
}

void HumanoidActor::SetCarriedFlag(Entity* flag)
{
    mCarriedFlag.Reset(flag);
}

ControlState& HumanoidActor::CurrentControlState()
{
    if (ActorControllerImp* top = mControllers.GetTop())
    {
        return top->GetControlState();
    }
    // Humanoids without a controller share one state, emptied at each call. What is written to it
    // is gone at the next call, so it cannot be used to keep a wish.
    ControlState& shared = ActorControllerImp::GetSharedControlState();
    shared.Reset();
    return shared;
}

// Sounds.

void HumanoidActor::PlaySoundByName(const String& name, int kind)
{
    if (kind != kSpeechKind && kind != kFootKind)
    {
        Actor::PlaySoundByName(name, kind);
        return;
    }
    SoundResource* sound = GetResource() != nullptr ? GetResource()->FindSound(name) : nullptr;
    if (sound == nullptr && gGlobalContext.mDatabase != nullptr)
    {
        sound = RttiCast<SoundResource>(
            gGlobalContext.mDatabase->FindObject(&SoundResource::StaticClassDescriptor, name, String(), true));
    }
    GameSoundPlayerService* player = SoundPlayer();
    if (sound == nullptr || player == nullptr)
    {
        return;
    }
    // Speech comes from the mouth, the other kind from the feet, a little ahead of the body.
    const Vector3 point = kind == kSpeechKind ? GetEyeInfo().mPosition : GetPosition();
    const Vector3 forward = GetLocalTransform().GetRow3(1);
    Matrix4x4 offset = Matrix4x4::Identity;
    // The offset is counted from the actor's position: an eye 1.8 m above the feet on a body
    // facing along y gives (0, 0.15, 1.8).
    offset.SetRow3(3, point + forward * kSoundAhead - GetPosition());
    AddSoundHandle(player->CreateInstance(this, offset, sound, kind, true));
    if (kind == kSpeechKind && gGlobalContext.mDatabase != nullptr)
    {
        auto* lipSync = RttiCast<LipSyncAnimationResource>(gGlobalContext.mDatabase->FindObject(
            &LipSyncAnimationResource::StaticClassDescriptor, name, String(), true));
        if (lipSync != nullptr)
        {
            ModelSetBinding* binding = GetBinding();
            mFace.PlayLipSync(lipSync, binding != nullptr ? binding->GetSkeleton() : nullptr);
        }
    }
}

void HumanoidActor::StopSpeech()
{
    if (IsPlayingSoundOfKind(kSpeechKind))
    {
        mFace.StopLipSync();
        CancelSoundsOfKind(kSpeechKind);
    }
}

// The frame.

void HumanoidActor::Update(float dt)
{
    Actor::Update(dt);
    // Read once after the base update and kept, so that all steps of this frame agree even if one
    // of them kills the actor.
    const bool alive = IsAlive();
    // 1. The stimuli, once.
    if (alive && (mVisualStimulus == nullptr || mNoiseStimulus == nullptr))
    {
        // Tried each frame until the manager is there. OnDeath lets both stimuli go, so a humanoid
        // that lives again gets new ones here.
        if (AIManagerService* ai = AIManagerService::Get())
        {
            const AIObjectRef self = GetAIObjectRef();
            if (mVisualStimulus == nullptr)
            {
                mVisualStimulus = ai->PostStimulusKind1(GetPosition(), Vector3::Zero, self, 0, 0,
                                                        AIStimulus::kFlagSecond | AIStimulus::kFlagThird, -1.0f,
                                                        mVisualStimulusStrength, 1.0f);
            }
            if (mNoiseStimulus == nullptr)
            {
                mNoiseStimulus =
                    ai->PostStimulusKind2(GetPosition(), self, 0, 0, AIStimulus::kFlagSecond | AIStimulus::kFlagThird,
                                          -1.0f, 0.0f, 0.0f, 0.0f);
            }
        }
    }
    // 2 to 4.
    UpdateTimedStateBits(dt);
    ControlState& control = CurrentControlState();
    // Both bits last for one frame: they are cleared here and set again from the input below, the
    // moving bit first because CanSprint reads it.
    mAnimationState &= ~(kStateMoving | kStateSprinting);
    // 5. The usable object and the action.
    UpdateUse(control, dt, alive);
    // 6. Input.
    float turn = 0.0f;
    if (alive)
    {
        if (mStanceTimer > 0.0f)
        {
            mStanceTimer -= dt;
            // The body counts as being in the old stance until this moment, which is why GetHeight
            // looks at both stances.
            if (mStanceTimer <= 0.0f)
            {
                mStance = mTargetStance;
            }
        }
        if (control.mSpeechName.GetLength() > 0 || control.mSubtitleText.GetLength() > 0)
        {
            StopSpeech();
            if (control.mSpeechName.GetLength() > 0)
            {
                PlaySoundByName(control.mSpeechName, kSpeechKind);
            }
            if (control.mSubtitleText.GetLength() > 0)
            {
                if (GameSystemService* game = GameSystemService::Get())
                {
                    game->SetSubtitleText(control.mSubtitleText);
                }
            }
        }
        if (control.mMoving.IsHeld())
        {
            mAnimationState |= kStateMoving;
        }
        mMoveSpeed = control.mForward;
        mMoveDirection = control.mStrafe;
        if (mStance == mTargetStance && control.mWantedStance != mStance)
        {
            RequestStance(control.mWantedStance);
        }
        if (control.mSprint.IsHeld() && CanSprint())
        {
            mAnimationState |= kStateSprinting;
        }
        turn = control.mTurn * GetMaxTurnSpeed() * dt;
    }
    else
    {
        mMoveSpeed = 0.0f;
        mMoveDirection = 0.0f;
    }
    // 7. The body turns; the aim keeps its direction in the world. A binding whose animation drives the heading turns
    // the body itself (a player's body takes the turn from his view's root motion), so turning here as well would
    // turn it twice.
    const ModelSetBinding* turning = GetBinding();
    const bool animationTurns = turning != nullptr && turning->GetCurrentSet().mFlags[kAnimationDrivesHeadingFlag];
    if (turn != 0.0f && !animationTurns)
    {
        Quaternion yaw;
        yaw.FromAxisAngle(Vector3(0.0f, 0.0f, 1.0f), turn);
        SetPlacement(GetPosition(), Quaternion::Multiply(yaw, mRotation));
        // The aim heading is relative to the body: with the body at 0 and the aim at 0.3, a turn
        // of 0.1 leaves 0.2, and the two still add up to 0.3.
        mAimHeading -= turn;
    }
    // 8. The use button and the animation variables.
    if (alive)
    {
        if (control.mUseButton.IsPressed())
        {
            if (GameSystemService* game = GameSystemService::Get())
            {
                game->AddUseButtonActor(this);
            }
        }
        if (ModelSetBinding* binding = GetBinding())
        {
            binding->SetVariable(kMoveHeadingVariable, mMoveDirection * 90.0f);
            binding->SetVariable(kSpeedVariable, mMoveSpeed * 100.0f);
        }
    }
    // 9 to 11.
    if (mHitReaction != nullptr)
    {
        mHitReaction->Update(dt);
    }
    if (alive)
    {
        UpdateStimuli(dt);
    }
    else if (mCorpseTimer > 0.0f)
    {
        // Counts only while dead; IsRemovable lets the body go once this is no longer above 0.
        mCorpseTimer -= dt;
    }
}

void HumanoidActor::UpdateStimuli(float)
{
    if (mVisualStimulus == nullptr || mNoiseStimulus == nullptr)
    {
        return;
    }
    const Vector3 point = GetPosition() + Vector3(0.0f, 0.0f, 0.8f * mHeight);
    mVisualStimulus->mPosition = point;
    mVisualStimulus->mVelocity = mVelocity;
    mNoiseStimulus->mPosition = point;

    // The loudest of gunfire, speech and footsteps.
    float gunfire = 0.0f;
    float gunInner = 0.0f;
    float gunOuter = 0.0f;
    if (WeaponInstanceService* weapon = GetCurrentWeapon())
    {
        const float now = GameTime();
        for (int i = 0; i < weapon->GetFireModeCount(); ++i)
        {
            WeaponFunctionService* mode = weapon->GetFireMode(i);
            if (mode != nullptr && now - mode->GetLastFireTime() < kGunfireMemory)
            {
                gunfire = mode->GetSoundSignature();
                gunInner = mode->GetSoundInnerRadius();
                gunOuter = mode->GetSoundOuterRadius();
            }
        }
    }
    const float speech = IsPlayingSoundOfKind(kSpeechKind) ? mSpeechNoise : 0.0f;
    // A speed of 3 m/s gives the attribute's own strength, 6 m/s twice that.
    const float footsteps = mVelocity.Length() / 3.0f * mFootstepsNoise;
    AIStimulus& noise = *mNoiseStimulus;
    // Equal values go to gunfire before speech and to speech before footsteps. The one stimulus
    // carries a single noise at a time, so a louder shot replaces the speech for that frame.
    if (gunfire > 0.0f && gunfire >= speech && gunfire >= footsteps)
    {
        noise.mType = 2;
        noise.mSubtype = 4;
        noise.mFlags = AIStimulus::kFlagGunfire | AIStimulus::kFlagSecond | AIStimulus::kFlagThird;
        noise.mStrength = gunfire;
        noise.mInnerRadius = gunInner;
        noise.mOuterRadius = gunOuter;
    }
    else if (speech > 0.0f && speech >= footsteps)
    {
        noise.mType = 0;
        noise.mSubtype = 0;
        noise.mFlags = AIStimulus::kFlagSecond | AIStimulus::kFlagThird;
        noise.mStrength = speech;
        // A speech strength of 1 gives radii of 0.5 and 50; footsteps of the same strength give 3
        // and 10.
        noise.mInnerRadius = speech * 0.5f;
        noise.mOuterRadius = speech * 50.0f;
    }
    else if (footsteps > 0.0f)
    {
        noise.mType = 0;
        noise.mSubtype = 0;
        noise.mFlags = AIStimulus::kFlagThird;
        noise.mStrength = footsteps;
        noise.mInnerRadius = footsteps * 3.0f;
        noise.mOuterRadius = footsteps * 10.0f;
    }
    else
    {
        // Silence only zeroes the strength and the radii; the type and flags of the last noise
        // stay until a new one is written.
        noise.mStrength = 0.0f;
        noise.mInnerRadius = 0.0f;
        noise.mOuterRadius = 0.0f;
    }
}

void HumanoidActor::ReleaseStimuli()
{
    for (AIStimulus** stimulus : {&mVisualStimulus, &mNoiseStimulus})
    {
        // The null pointer keeps UpdateStimuli from writing to a stimulus that has been given up,
        // and lets Update post a new one.
        if (*stimulus != nullptr)
        {
            (*stimulus)->mInUse = false;
            *stimulus = nullptr;
        }
    }
}

void HumanoidActor::UpdatePhase(int phase, float dt)
{
    Actor::UpdatePhase(phase, dt);
    // Faces are worked out only near a view; further off the expression weights and the blink
    // timer stand still.
    if (phase == 3 && mNearestViewDistance < kFaceDistance)
    {
        UpdateFace(dt);
    }
}

void HumanoidActor::UpdateFace(float dt)
{
    // Made once: every soldier sets these five every frame.
    static const String kAngry("angry");
    static const String kSad("sad");
    static const String kFrown("frown");
    static const String kFear("fear");
    static const String kBlink("blink");
    if (IsAlive())
    {
        // Each weight swings between 0 and 1 at its own rate, so the mix keeps changing. The time
        // is the game's, so the living faces swing in step with each other; only the blinks are
        // staggered.
        const float t = GameTime();
        mFace.SetExpressionWeight(kAngry, 0.5f + 0.5f * std::sin(2.3f * t));
        mFace.SetExpressionWeight(kSad, 0.5f + 0.5f * std::sin(1.5f * t));
        mFace.SetExpressionWeight(kFrown, 0.5f + 0.5f * std::sin(1.9f * t));
        mFace.SetExpressionWeight(kFear, 0.5f + 0.5f * std::sin(2.8f * t));
        // The timer counts down the wait, then goes on below 0 for the length of the blink. Past
        // that a new cycle is drawn: a random 0.5 gives a wait of 7 s and a blink of 0.3 s.
        mBlinkTimer -= dt;
        if (mBlinkTimer < -mBlinkDuration)
        {
            mBlinkTimer = 5.0f + 4.0f * RandomFloat();
            mBlinkDuration = 0.1f + 0.4f * RandomFloat();
            mBlinkWeight = 0.0f;
        }
        else if (mBlinkTimer < 0.0f)
        {
            // Up and down again over the blink.
            const float rise = 2.0f * (-mBlinkTimer / mBlinkDuration);
            // In a blink of 0.2 s, 0.05 s in gives a rise of 0.5 and that weight; 0.15 s in gives
            // 1.5, which folds back to 0.5.
            mBlinkWeight = rise > 1.0f ? 2.0f - rise : rise;
        }
        else
        {
            mBlinkWeight = 0.0f;
        }
    }
    else
    {
        mFace.SetExpressionWeight(kAngry, 0.0f);
        mFace.SetExpressionWeight(kSad, 0.0f);
        mFace.SetExpressionWeight(kFrown, 0.0f);
        mFace.SetExpressionWeight(kFear, 1.0f);
        mBlinkWeight = 1.0f;
    }
    mFace.SetExpressionWeight(kBlink, mBlinkWeight);
    ModelSetBinding* binding = GetBinding();
    mFace.Update(binding != nullptr ? &binding->GetMainPose() : nullptr, dt);
}

void HumanoidActor::ComputeEyeInfo()
{
    ModelSetBinding* binding = GetBinding();
    // The bone is used only when the pose is in its matrix state. Before that, or with no binding,
    // the eye is put at 0.94 of the height: 1.833 m for 1.95.
    if (binding != nullptr && mEyeBone >= 0 && mEyeBone < binding->GetBoneCount() &&
        binding->GetMainPose().GetState() == Pose::kStateMatrices)
    {
        const Matrix4x4 bone = binding->GetBoneMatrix(static_cast<int>(binding->GetListedBone(mEyeBone)));
        mEyeInfo.mPosition = GetLocalTransform().TransformPoint(bone.GetTranslation());
        return;
    }
    mEyeInfo.mPosition = GetPosition() + Vector3(0.0f, 0.0f, 0.94f * GetHeight());
}

// Hits, zones and death.

float HumanoidActor::GetDamageMultiplier(int zone)
{
    switch (zone)
    {
        case kZoneLeftChest:
        case kZoneRightChest:
        case kZoneBelly:
            return mTorsoDamage;
        case kZoneHead:
            return mHeadDamage;
        case kZoneLeftArm:
            return mLeftArmDamage;
        case kZoneRightArm:
            return mRightArmDamage;
        case kZoneLeftLeg:
            return mLeftLegDamage;
        case kZoneRightLeg:
            return mRightLegDamage;
        // Zones without a factor of their own, kZoneHelmet among them, give 0.
        default:
            return 0.0f;
    }
}

const char* HumanoidActor::GetHitZoneName(int zone)
{
    return zone >= kZoneLeftChest && zone <= kZoneHelmet ? kZoneNames[zone] : kZoneNames[0];
}

void HumanoidActor::SetupHitZones()
{
    ModelSetBinding* binding = GetBinding();
    // Bone values are set up once per binding; one that has them already is left alone.
    if (binding == nullptr || binding->HasBoneValues())
    {
        return;
    }
    Array<String> patterns;
    Array<uint32_t> zones;
    for (const ZonePattern& pattern : kZonePatterns)
    {
        patterns.Add(String(pattern.mPattern));
        zones.Add(pattern.mZone);
    }
    binding->SetupBoneValues(patterns, zones);
}

void HumanoidActor::OnModelSetChanged(ModelSetBinding* binding)
{
    mTargetPoints.Clear(false);
    mBodyPoints.Clear(false);
    if (binding != nullptr)
    {
        Array<String> names;
        for (const char* name : kListedBones)
        {
            names.Add(String(name));
        }
        binding->SetBoneList(std::move(names));
        mFace.BindSkeleton(binding->GetSkeleton());
    }
    // These are places in kListedBones, not skeleton bone numbers: 0 is the eye and 1 the pelvis,
    // so the list's first two names must keep their order. They are set without a binding too,
    // which ComputeEyeInfo allows for.
    mEyeBone = 0;
    mTargetPoints.Add(0);
    mBodyPoints.Add(1);
}

bool HumanoidActor::ReceiveHit(const HitInfo& hit)
{
    // A dead body answers false and changes nothing, so its death is not reported or animated
    // again by later hits.
    if (!IsAlive())
    {
        return false;
    }
    // Buddies survive whatever does not come from a player.
    bool answer;
    const bool fromPlayer = hit.mAttacker != nullptr && (hit.mAttacker->GetFlags() & kEntityPlayer) != 0;
    if ((mEntityFlags & kEntityBuddy) != 0 && !fromPlayer && GetHealth() <= hit.mAmount)
    {
        HitInfo softened(hit);
        // Health 20 against a hit of 50 makes a hit of 18.5, which leaves 1.5 if it is taken as it
        // stands; with health of 1.5 or less the hit becomes 0. The test above uses the plain
        // amount, before Actor handles it.
        softened.mAmount = std::max(GetHealth() - 1.5f, 0.0f);
        answer = Actor::ReceiveHit(softened);
    }
    else
    {
        answer = Actor::ReceiveHit(hit);
    }
    const bool alive = IsAlive();
    // The report and the reactions below use the original hit, not the softened copy.
    ReportHitToNetwork(hit, alive);

    // A stun that leaves the victim alive ends here, with no hit reaction; a stun that kills goes
    // on like any other hit.
    if (hit.mKind == kStunHitKind && alive)
    {
        // The top two bits of the generator's state pick the variant.
        const uint32_t top = Random() >> 14;
        // The values 0, 1, 2 and 3 become 1, 2, 3 and 0.
        SetAnimationVariable(kStunVariantVariable, static_cast<float>((top + 1) % 4));
        AddTimedStateBits(kStateStunned, 2.5f + RandomFloat());
        return answer;
    }
    // A hit that is not a survived stun ends a running stun before its own reaction starts.
    RemoveTimedStateBits(kStateStunned);

    if (mHitReaction != nullptr && (mAction == nullptr || mAction->AllowsHitReaction()))
    {
        mHitReaction->OnHit(hit.mDirection, hit.mZone, alive);
        // OnHit has run first and marked a dead body. A forced hit gets the fall even on a living
        // body or when the action bars hit animations; a killing one only when the action allows
        // them.
        if (hit.mForced)
        {
            mHitReaction->OnFatalHit(hit);
        }
        else if (!alive && (mAction == nullptr || mAction->AllowsHitAnimation()))
        {
            mHitReaction->OnFatalHit(hit);
        }
        return answer;
    }
    if (!hit.mForced && alive)
    {
        return answer;
    }
    // Reached when no reaction may play but the body is dead or the hit was forced. No fall is
    // searched and the mover is not released here: a fixed location value and the two bits start
    // the death.
    SetAnimationVariable(kDeathLocationVariable, 2.0f);
    mAnimationState |= kStateHit | kStateDie;
    return answer;
}

void HumanoidActor::ReportHitToNetwork(const HitInfo& hit, bool alive)
{
    InGameNotificationsService* notifications = InGameNotificationsService::Get();
    // A hit that is itself a remote event being applied must not be sent out again, or machines
    // could keep passing it back and forth.
    if (notifications == nullptr || !notifications->IsActive() || notifications->IsApplyingRemoteEvent())
    {
        return;
    }
    Entity* attacker =
        hit.mAttacker != nullptr && (hit.mAttacker->GetFlags() & kEntityActor) != 0 ? hit.mAttacker.Get() : nullptr;
    if (!alive)
    {
        // Player names come from other machines: they are only ever arguments of a fixed format.
        String victimName;
        String attackerName;
        const int victimEntry = FindPlayerEntry(this, victimName);
        const int attackerEntry = FindPlayerEntry(attacker, attackerName);
        // Room for two names at their longest, the words between them and the end mark; snprintf
        // cuts anything longer.
        char notice[2 * kMaxNoticeName + 32];
        // Entries are compared only when found: two actors without a player entry both have -1 and
        // would otherwise look like one player.
        if (attacker != nullptr && (attacker == this || (attackerEntry >= 0 && attackerEntry == victimEntry)))
        {
            snprintf(notice, sizeof notice, "%s killed himself", attackerName.GetText());
        }
        else if (attacker != nullptr)
        {
            snprintf(notice, sizeof notice, "%s killed %s", attackerName.GetText(), victimName.GetText());
        }
        else
        {
            snprintf(notice, sizeof notice, "%s died", victimName.GetText());
        }
        notifications->AddNotice(notice, 0.0f, 2.0f, 1.0f);
    }
    // Sent for a survived hit as well as for a kill: a survivor sends its static health, a dead
    // one -1 in its place.
    notifications->OnActorKilled(this, attacker, alive ? mHealthStatic : -1.0f, mHealthDynamic);
}

void HumanoidActor::ApplyDamage(bool forced, float amount)
{
    // When the action refuses, the base is not called and the damage is dropped whole.
    if (mAction != nullptr && !mAction->AllowsDamage(forced))
    {
        return;
    }
    Actor::ApplyDamage(forced, amount);
}

void HumanoidActor::OnDeath()
{
    ReleaseStimuli();
    Actor::OnDeath();
    StopSpeech();
    if (GameSoundPlayerService* player = SoundPlayer())
    {
        player->RemoveOwner(this);
    }
    mAimSpeedDivisor = 1.0f;
    mPreviousAimSpeedDivisor = 1.0f;
    mViewMode = 0;
    // Replaces the largest value set at reset and starts the wait that IsRemovable watches.
    mCorpseTimer = kCorpseTime;
    if (!mWeaponPickups.IsEmpty())
    {
        mDrawHeldWeapon = false;
    }
}

// Drawing.

namespace
{

// A dead body is drawn as if twice as far away, for the time it is drawn.
class CorpseDistance
{
public:
    // The scale is shared by all drawing, so it is changed only for a dead body and given back by
    // the destructor, on every way out of the caller's scope.
    explicit CorpseDistance(bool dead) : mDead(dead), mSaved(dead ? RenderPass::GetDistanceScale() : 0.0f)
    {
        if (mDead)
        {
            RenderPass::SetDistanceScale(mSaved * 0.5f);
        }
    }
    ~CorpseDistance()
    {
        if (mDead)
        {
            RenderPass::SetDistanceScale(mSaved);
        }
    }
    CorpseDistance(const CorpseDistance&) = delete;
    CorpseDistance& operator=(const CorpseDistance&) = delete;

private:
    bool mDead;
    float mSaved;
};

} // namespace

void HumanoidActor::AddToRenderQueue(RenderView* view, Array<DrawRecord>& records, DrawableEntity& drawable)
{
    // The object needs a name so that it lives until the base call has returned; an unnamed one
    // would end at once and the body would be drawn at the normal scale.
    CorpseDistance distance(!IsAlive());
    Actor::AddToRenderQueue(view, records, drawable);
}

void HumanoidActor::Render(RenderView* view, DrawableEntity& drawable)
{
    CorpseDistance distance(!IsAlive());
    Actor::Render(view, drawable);
}

// The checkpoint record.

void HumanoidActor::SaveState(CheckpointStream& stream)
{
    Actor::SaveState(stream);
    // LoadState reads the same fields in this order and size; the bool goes out as one byte of 0
    // or 1 so that its size is fixed.
    stream.WriteBytes(&mStance, sizeof mStance);
    stream.WriteBytes(&mTargetStance, sizeof mTargetStance);
    const uint8_t drawn = mDrawHeldWeapon ? 1 : 0;
    stream.WriteBytes(&drawn, sizeof drawn);
}

void HumanoidActor::LoadState(CheckpointStream& stream)
{
    // The actor's part is applied as it is read, and its reset stands the humanoid up; a spoilt stance record puts the
    // whole humanoid back from its own, so the record is taken whole or not at all.
    CheckpointStream before;
    // Called by its class name so that a derived class's own save is not mixed into the record.
    HumanoidActor::SaveState(before);
    Actor::LoadState(stream);
    if (stream.HasReadFailed())
    {
        return;
    }
    int32_t stance = 0;
    int32_t target = 0;
    uint8_t drawn = 0;
    if (!stream.ReadBytes(&stance, sizeof stance) || !stream.ReadBytes(&target, sizeof target) ||
        !stream.ReadBytes(&drawn, sizeof drawn))
    {
        stream.FailRead("HumanoidActor '%s': the stance record is cut short", GetName().GetText());
        // The record was written a moment ago by SaveState, so this second load reads a full one
        // and does not come back here.
        HumanoidActor::LoadState(before);
        return;
    }
    auto valid = [](int32_t s) { return s == kStanceProne || s == kStanceCrouch || s == kStanceStand; };
    // Both stances must be known ones even though only the target is used: a bad value in either
    // marks the record as spoilt.
    if (!valid(stance) || !valid(target))
    {
        stream.FailRead("HumanoidActor '%s': stances %d and %d are no stances", GetName().GetText(), stance, target);
        HumanoidActor::LoadState(before);
        return;
    }
    // A record taken during a change has no timer left to finish it: it is finished here.
    SetStance(target);
    mDrawHeldWeapon = drawn != 0;
}
