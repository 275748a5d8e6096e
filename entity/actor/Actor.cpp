/*
 * Runs an actor's frame, its health and death, its eye frame and its start-up, and registers its
 * attributes and script methods. Update turns the top controller's control state into a weapon
 * choice and an aim, while UpdatePhase steps the animation and moves the actor by the root motion
 * gathered in phases 0 and 3. Damage goes from ReceiveHit through ApplyDamage to SetStaticHealth,
 * where the alive flag is cleared and OnDeath runs. OnInit gives the controller stack its owner
 * and fills both health parts, which the frame's work then relies on.
 */
#include "entity/actor/Actor.h"

#include "base/math/Matrix.h"
#include "base/system/Report.h"
#include "core/object/AttributeTypes.h"
#include "core/object/ClassRegistry.h"
#include "core/object/FloatRange.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/streaming/StreamingRequest.h"
#include "entity/animated/EntityResource.h"
#include "entity/animated/ModelSet.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/control/ControlState.h"
#include "entity/core/GameEventMessages.h"
#include "entity/core/HitInfo.h"
#include "entity/services/ActorStatisticsService.h"
#include "entity/services/GameSystemService.h"

#include <algorithm>
#include <cmath>

DROVMARK_DEFINE_CLASS(Actor, AnimatedEntity)
{
    DROVMARK_CLASS_FLAGS(Actor::kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("Collision");
    DROVMARK_FLOAT_ATTRIBUTE("AACollisionRadius", mCollisionRadius, 0.0f);
    DROVMARK_ATTRIBUTE_CATEGORY("Movement");
    // The default goes through the setter like any written value, so 120 degrees is held as about
    // 2.094 radians. Code that reads the member directly must expect radians.
    DROVMARK_ATTRIBUTE(FloatAttribute, "MaxTurnSpeed",
                       DROVMARK_ACCESSORS(GetMaxTurnSpeedDegrees, SetMaxTurnSpeedDegrees), 120.0f);
    DROVMARK_ATTRIBUTE_CATEGORY("Aim");
    DROVMARK_ATTRIBUTE(FloatAttribute, "MaxAimHeadingSpeed",
                       DROVMARK_ACCESSORS(GetMaxAimHeadingSpeedDegrees, SetMaxAimHeadingSpeedDegrees), 180.0f);
    DROVMARK_ATTRIBUTE(FloatAttribute, "MaxAimPitchSpeed",
                       DROVMARK_ACCESSORS(GetMaxAimPitchSpeedDegrees, SetMaxAimPitchSpeedDegrees), 180.0f);
    DROVMARK_ATTRIBUTE(FloatAttribute, "MinAimSpeed", DROVMARK_ACCESSORS(GetMinAimSpeedDegrees, SetMinAimSpeedDegrees),
                       0.0f);
    DROVMARK_ATTRIBUTE(FloatRangeAttribute, "AimHeadingRange",
                       DROVMARK_ACCESSORS(GetAimHeadingRangeDegrees, SetAimHeadingRangeDegrees),
                       FloatRange(-90.0f, 90.0f));
    DROVMARK_ATTRIBUTE(FloatRangeAttribute, "AimPitchRange",
                       DROVMARK_ACCESSORS(GetAimPitchRangeDegrees, SetAimPitchRangeDegrees), FloatRange(-80.0f, 80.0f));
    DROVMARK_ATTRIBUTE_CATEGORY("Health");
    // The setter changes the maximum and the current static part together, whereas the recharge
    // attributes below are plain members.
    DROVMARK_ATTRIBUTE(FloatAttribute, "Static", DROVMARK_ACCESSORS(GetStaticHealthMax, SetStaticHealthAttribute),
                       100.0f);
    DROVMARK_ATTRIBUTE(FloatAttribute, "Dynamic", DROVMARK_ACCESSORS(GetDynamicHealthMax, SetDynamicHealthAttribute),
                       0.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Recharge delay", mRechargeDelay, 4.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Recharge speed", mRechargeSpeed, 4.0f);
    DROVMARK_BOOL_ATTRIBUTE("Immortal", mImmortal, false);
    DROVMARK_ATTRIBUTE_CATEGORY("Vision");
    DROVMARK_ATTRIBUTE(FloatAttribute, "ViewConeAngle",
                       DROVMARK_ACCESSORS(GetViewConeAngleDegrees, SetViewConeAngleDegrees), 90.0f);
    DROVMARK_ATTRIBUTE_CATEGORY("AI");
    DROVMARK_FLOAT_ATTRIBUTE("Offensive capability", mOffensiveCapability, 0.5f);
    DROVMARK_FLOAT_ATTRIBUTE("Defensive capability", mDefensiveCapability, 0.5f);
    // The class of a controller a level's record gives the actor it places, put on top of its default.
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_ATTRIBUTE(StringAttribute, "Controller", DROVMARK_MEMBER(mControllerClassName), String());

    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);

    DROVMARK_NAMED_SCRIPT_METHOD("IsAlive", IsAlive, "", "b");
    DROVMARK_SCRIPT_METHOD(GetTimeSinceDeath, "", "f");
    DROVMARK_SCRIPT_METHOD(GetHealth, "", "f");
    DROVMARK_SCRIPT_METHOD(SetHealth, "f", "");
    DROVMARK_SCRIPT_METHOD(SetImmortal, "b", "");
    DROVMARK_SCRIPT_METHOD(SetBuddy, "b", "");
    // Scripts call AddWeaponScript under the name AddWeapon, because the C++ AddWeapon takes a
    // String and answers a bool while the script form takes plain text and answers nothing.
    DROVMARK_NAMED_SCRIPT_METHOD("AddWeapon", AddWeaponScript, "sii", "");
    // The first text lists the argument types and the second the result: here a string and two
    // ints, answering a bool. Both must follow the C++ signature whenever it changes.
    DROVMARK_SCRIPT_METHOD(AddAmmo, "sii", "b");
    DROVMARK_SCRIPT_METHOD(GetAI, "", "o");
    DROVMARK_SCRIPT_METHOD(StartCommandSequence, "", "");
    DROVMARK_SCRIPT_METHOD(EndCommandSequence, "", "");
    DROVMARK_SCRIPT_METHOD(StartPrioritizedCommandSequence, "s", "");
    DROVMARK_SCRIPT_METHOD(CancelOrders, "", "");
    DROVMARK_SCRIPT_METHOD(OrderCustom, "ff", "");
    DROVMARK_SCRIPT_METHOD(SetStealth, "", "");
    DROVMARK_SCRIPT_METHOD(SetEngageAtWill, "", "");
    DROVMARK_SCRIPT_METHOD(SetRallyPoint, "s", "");
    DROVMARK_SCRIPT_METHOD(SetPreferredSquad, "o{AISquad}", "");
    DROVMARK_SCRIPT_METHOD(SetAreaOfOperation, "sfs", "");
    DROVMARK_SCRIPT_METHOD(ClearAreaRestrictions, "", "");
    DROVMARK_SCRIPT_METHOD(OrderDelay, "f", "");
    DROVMARK_SCRIPT_METHOD(OrderPatrol, "s", "");
    DROVMARK_SCRIPT_METHOD(OrderSinglePatrol, "s", "");
    DROVMARK_SCRIPT_METHOD(OrderScan, "s", "");
    DROVMARK_SCRIPT_METHOD(OrderScanInHeading, "s", "");
    DROVMARK_SCRIPT_METHOD(OrderScanEntity, "s", "");
    DROVMARK_SCRIPT_METHOD(OrderWander, "s", "");
    DROVMARK_SCRIPT_METHOD(SetWanderMarkers, "s", "");
    DROVMARK_SCRIPT_METHOD(OrderMoveTo, "s", "");
    DROVMARK_SCRIPT_METHOD(OrderMoveTo2, "ss", "");
    DROVMARK_SCRIPT_METHOD(OrderMoveToEntity, "ss", "");
    DROVMARK_SCRIPT_METHOD(OrderFlee, "sf", "");
    DROVMARK_SCRIPT_METHOD(OrderAttackMarker, "sssss", "");
    DROVMARK_SCRIPT_METHOD(OrderAttackEntity, "s", "");
    DROVMARK_SCRIPT_METHOD(OrderCloseCombatAttack, "s", "");
    DROVMARK_SCRIPT_METHOD(OrderTakeCover, "sf", "");
    DROVMARK_SCRIPT_METHOD(OrderUseOrderedObject, "ss", "");
    DROVMARK_SCRIPT_METHOD(OrderUseEmplacedWeapon, "s", "");
    DROVMARK_SCRIPT_METHOD(OrderTalk, "ss", "");
    DROVMARK_SCRIPT_METHOD(OrderTalk2, "sss", "");
    DROVMARK_SCRIPT_METHOD(OrderPlayAnimation, "sf", "");
    DROVMARK_SCRIPT_METHOD(OrderUseIdleObject, "si", "");
    DROVMARK_SCRIPT_METHOD(ForceAlertLevel, "s", "");
    DROVMARK_SCRIPT_METHOD(AlertFor, "s", "");
    DROVMARK_SCRIPT_METHOD(AlertForSquad, "o", "");
    DROVMARK_SCRIPT_METHOD(AlertForEntity, "s", "");
    DROVMARK_SCRIPT_METHOD(Say, "s", "");
    DROVMARK_SCRIPT_METHOD(Say2, "sss", "");
    DROVMARK_SCRIPT_METHOD(HasSpotted, "s", "b");
    DROVMARK_SCRIPT_METHOD(IsPerceiving, "s", "b");
    DROVMARK_SCRIPT_METHOD(GetAlertLevel, "", "s");
    DROVMARK_SCRIPT_METHOD(TestAlertLevel, "s", "i");
    DROVMARK_SCRIPT_METHOD(OrderReportToScript, "s", "");
    DROVMARK_SCRIPT_METHOD(SetVoiceID, "i", "");
    DROVMARK_SCRIPT_METHOD(SetFallbackVoiceID, "i", "");
    DROVMARK_SCRIPT_METHOD(SetIndividualResource, "s", "");
    DROVMARK_SCRIPT_METHOD(GetGameObject, "", "o");
    DROVMARK_SCRIPT_METHOD(SetTalkPartners, "s", "");
    DROVMARK_SCRIPT_METHOD(ClearTalkStates, "", "");
    DROVMARK_SCRIPT_METHOD(AddTalkState, "s", "");
    DROVMARK_SCRIPT_METHOD(LookAtTalkPartners, "b", "");
}

namespace
{

constexpr float kQuarterPi = 0.7853982f;
// The angles of a weapon's animation record, in the order of WeaponAnimationRecord::mAnglesDegrees.
enum WeaponAngle
{
    kAngleHeadingSpeed,
    kAnglePitchSpeed,
    kAngleMinSpeed,
    kAngleHeadingMin,
    kAngleHeadingMax,
    kAnglePitchMin,
    kAnglePitchMax,
};

// Compares without a tolerance on purpose of use: UpdatePhase throws away motion it finds to be
// none, so a tolerance would swallow a slow turn frame after frame. The negated identity (0, 0, 0,
// -1) does not match and merely leads to a teleport that turns nothing.
bool IsExactlyIdentity(const Quaternion& q)
{
    return q.x == 0.0f && q.y == 0.0f && q.z == 0.0f && q.w == 1.0f;
}

// The object of the class named so with that name in the level's database; null when the class is not registered.
CoreObject* FindInLevel(const char* className, const String& name)
{
    ObjectDatabase* database = gGlobalContext.mDatabase;
    ClassDescriptor* objectClass = ClassRegistry::FindClass(String(className));
    if (database == nullptr || objectClass == nullptr)
    {
        return nullptr;
    }
    return database->FindObject(objectClass, name, String(), true);
}

// Any difficulty other than 1 or 2 counts as easy, including the 0 that UseAIController passes
// when there is no game service.
const char* DifficultySuffix(int difficulty)
{
    switch (difficulty)
    {
        case 1:
            return "Medium";
        case 2:
            return "Hard";
        default:
            return "Easy";
    }
}

// Answers 0 without a game service, so a death recorded then has the time 0.
float GameTime()
{
    GameSystemService* game = GameSystemService::Get();
    return game != nullptr ? game->GetTime() : 0.0f;
}

} // namespace

ObjectDatabase* Actor::ChangeableLevelDatabase()
{
    ObjectDatabase* database = gGlobalContext.mDatabase;
    // Callers get null both for a missing database and for one being cleared, so a single null
    // test covers the two cases.
    return database != nullptr && !database->IsClearing() ? database : nullptr;
}

void ActorEyeInfo::SetHalfAngle(float radians)
{
    mHalfAngleCos = std::cos(radians);
    mHalfAngleSin = std::sin(radians);
}

Actor::Actor()
{
    // A quarter of pi is half of the 90 degree default view cone, so the eye frame has a usable
    // cone before ComputeEyeInfo first runs.
    mEyeInfo.SetHalfAngle(kQuarterPi);
}

Actor::~Actor() = default;

void Actor::OnRemovedFromDatabase(ObjectDatabase* database)
{
    AnimatedEntity::OnRemovedFromDatabase(database);
    // Controllers go before the weapons are touched, so none of them is still on the stack while
    // the lists are taken apart.
    mControllers.PopAll();
    if (ObjectDatabase* level = ChangeableLevelDatabase())
    {
        mDroppedWeapons.Clear(false);
        for (Counted<WeaponInstanceService>& weapon : mWeapons)
        {
            // The list keeps its counted references during the loop and lets go of them only at
            // the Clear below, so removal from the level does not end a weapon that is still to be
            // visited here.
            level->RemoveObject(weapon.Get());
        }
    }
    mDroppedWeapons.Clear(false);
    mWeapons.Clear(false);
}

void Actor::Precache(StreamingRequest* request)
{
    // The raise lasts only for the nested call; the same 2 is taken off afterwards so the caller
    // gets its request back unchanged. The sum is computed as an int, hence the casts to 16 bits.
    request->mPriority = static_cast<uint16_t>(request->mPriority + 2);
    AnimatedEntity::Precache(request);
    request->mPriority = static_cast<uint16_t>(request->mPriority - 2);
}

bool Actor::ReceiveHit(const HitInfo& hit)
{
    GameSystemService* game = GameSystemService::Get();
    // Without a game service the actor decides its own hits, so damage works outside a running
    // game too.
    bool authoritative = game == nullptr || game->IsAuthoritative();
    if (authoritative)
    {
        // Both statistics messages go out before the damage. An actor that hits itself, as in
        // Kill, therefore still passes the alive test below and is reported as victim and as
        // attacker.
        if (mStatistics != nullptr)
        {
            MsgWasHit wasHit(this, nullptr);
            wasHit.mAttacker = hit.mAttacker.Get();
            mStatistics->SendMessage(wasHit);
        }
        Actor* attacker = RttiCast<Actor>(hit.mAttacker.Get());
        if (attacker != nullptr && attacker->IsAlive() && attacker->mStatistics != nullptr)
        {
            MsgHasHitEntity hasHit(attacker, nullptr);
            hasHit.mVictim = this;
            attacker->mStatistics->SendMessage(hasHit);
        }
    }
    // A machine that does not decide hits still applies a forced one; for an ordinary hit it skips
    // the damage but goes on to tell the controller.
    if (authoritative || hit.mForced)
    {
        ApplyDamage(hit.mForced, hit.mAmount);
    }
    // Asked for after the damage, since a fatal hit has already run OnDeath by now. The controller
    // thus hears OnOwnerDied first and OnHit second. The answer is true whenever there is a
    // controller, whatever the damage did.
    ActorControllerImp* controller = mControllers.GetTop();
    if (controller == nullptr)
    {
        return false;
    }
    controller->OnHit(hit);
    return true;
}

void Actor::Kill()
{
    // Must come first: forced damage leaves an immortal actor alive with a static part of 1.0.
    mImmortal = false;
    // A record of its own making, decided so: hit at the actor's position (its origin), struck from below by itself.
    HitInfo hit;
    hit.mAmmoType = 3;
    hit.mForced = true;
    // Forced damage does not look at the size of the amount beyond its being above 0, so the
    // largest float simply passes that test.
    hit.mAmount = 3.4028235e38f;
    hit.mArmourAmount = 3.4028235e38f;
    hit.mAttacker.Reset(this);
    hit.mVictim.Reset(this);
    hit.mLocalContact.mPoint = Vector3::Zero;
    hit.mLocalContact.mNormal = Vector3(0.0f, -1.0f, 0.0f);
    hit.mWorldContact.mPoint = GetWorldTransform().GetTranslation();
    // A normal goes through the inverse transpose: n' = n . transpose(inverse(M)) for row vectors.
    Matrix4x4 inverse = GetInverseWorldTransform();
    const Vector3& n = hit.mLocalContact.mNormal;
    // With the local normal (0, -1, 0) this gives the negated second column of the inverse's upper
    // 3x3 part. An actor without rotation or scale gets (0, -1, 0) back.
    Vector3 world(n.x * inverse(0, 0) + n.y * inverse(0, 1) + n.z * inverse(0, 2),
                  n.x * inverse(1, 0) + n.y * inverse(1, 1) + n.z * inverse(1, 2),
                  n.x * inverse(2, 0) + n.y * inverse(2, 1) + n.z * inverse(2, 2));
    // Scale in the transform changes the length of the normal, so it is made unit again; a vector
    // too short to divide by is left as it is.
    if (!world.IsShorterThan(1e-24f))
    {
        world.Normalise();
    }
    hit.mWorldContact.mNormal = world;
    ReceiveHit(hit);
}

Vector3* Actor::Teleport(const Vector3& position, const Quaternion& rotation, bool clearVelocity)
{
    // Motion gathered before the jump belongs to the old place and heading; left in, it would be
    // added to the new position at the next phase 3.
    mRootMotionTranslation = Vector3::Zero;
    mRootMotionRotation = Quaternion::Identity;
    return AnimatedEntity::Teleport(position, rotation, clearVelocity);
}

void Actor::Update(float dt)
{
    AnimatedEntity::Update(dt);
    if (mStatistics != nullptr)
    {
        // Counted before the alive test, so time spent dead is time played as well.
        mStatistics->AddTimePlayed(dt);
    }
    // Cleared for dead actors too, so the eye frame of a body that still moves is computed afresh.
    mEyeInfoValid = false;
    if (!IsAlive())
    {
        return;
    }
    if (mHealthDynamicMax > 0.0f)
    {
        // The countdown starts again at the recharge delay with each hit that is not forced. With
        // the defaults a shield waits 4 seconds and then regains 4 points per second; at a frame
        // of 0.05 s that is 0.2 points, capped at the maximum.
        mRechargeCountdown -= dt;
        if (mRechargeCountdown <= 0.0f)
        {
            mHealthDynamic = std::min(mHealthDynamicMax, mHealthDynamic + dt * mRechargeSpeed);
        }
    }
    const ControlState& control = mControllers.GetTopControlState();
    // Weapons come before the aim because the aim limits are those of the current weapon; in the
    // other order a switch would aim one frame by the old weapon's limits.
    UpdateWeapons(control.mWeaponIndex);
    UpdateAim(control, dt);
    if (ModelSetBinding* binding = GetBinding())
    {
        // The index is below 0 while no set is current. The set's flags are read only when there
        // is one, and otherwise both variables are written as 0 so that no old aim stays in the
        // animation.
        bool hasSet = binding->GetCurrentIndex() >= 0;
        const ModelSet& set = binding->GetCurrentSet();
        // The animation takes degrees with the heading's sign turned round: an aim heading of 0.5
        // radians is written as about -28.65. The pitch keeps its sign.
        binding->SetVariable(kAimHeadingVariable, hasSet && set.mFlags[2] ? -(mAimHeading * kRadiansToDegrees) : 0.0f);
        binding->SetVariable(kAimPitchVariable, hasSet && set.mFlags[3] ? mAimPitch * kRadiansToDegrees : 0.0f);
    }
}

void Actor::GatherRootTranslation(const Vector3& translation)
{
    // The animation gives its translation in the actor's own frame, so it is turned by the yaw
    // before it is added to a sum that phase 3 puts on the world position.
    Quaternion yaw;
    yaw.FromAxisAngle(Vector3(0.0f, 0.0f, 1.0f), mYaw);
    Vector3 turned;
    Quaternion::Rotate(turned, yaw, translation);
    mRootMotionTranslation += turned;
}

void Actor::UpdatePhase(int phase, float dt)
{
    ModelSetBinding* binding = GetBinding();
    if (binding == nullptr)
    {
        return;
    }
    switch (phase)
    {
        case 0:
        {
            Vector3 translation;
            binding->UpdateAnimation(translation, dt);
            GatherRootTranslation(translation);
            // Done signals are dropped after UpdateAnimation, so they are still set while that
            // call runs. With signals 0x42 and done bits 0x02, 0x40 is left. Clearing the done
            // bits next keeps them from also taking away a signal raised later.
            mAnimationSignals &= ~mAnimationSignalsDone;
            mAnimationSignalsDone = 0;
            break;
        }
        case 1:
        case 2:
            binding->AdvanceClock(dt);
            // Phase 2 always asks for a pose; phase 1 only when the time since the last one has
            // reached the update interval. At a rate of 20 the interval is 0.05 s, so a clock 0.03
            // s past the last pose waits.
            binding->SetPoseDue(phase == 2 ||
                                binding->GetClock() - binding->GetLastPoseTime() >= 1.0f / binding->GetUpdateRate());
            break;
        case 3:
        {
            Vector3 translation;
            Quaternion rotation = Quaternion::Identity;
            binding->ApplyPose(translation, rotation, GetName(), dt);
            GatherRootTranslation(translation);
            // Adds this pose's turn to what is already gathered. The order of the factors matters,
            // as quaternion products do not commute.
            mRootMotionRotation = Quaternion::Multiply(mRootMotionRotation, rotation);
            if (mRootMotionTranslation != Vector3::Zero || !IsExactlyIdentity(mRootMotionRotation))
            {
                // Teleport clears the gathered motion.
                Teleport(GetPosition() + mRootMotionTranslation, Quaternion::Multiply(mRotation, mRootMotionRotation),
                         false);
            }
            else
            {
                mRootMotionTranslation = Vector3::Zero;
                mRootMotionRotation = Quaternion::Identity;
            }
            // A new pose can change the bounds of an actor that did not move, so they are stored
            // and the change is announced on both paths, with the bounds in place first.
            mLocalBounds = binding->GetPoseBounds();
            OnTransformChanged();
            break;
        }
        default:
            break;
    }
}

void Actor::StopAllSounds()
{
    AnimatedEntity::StopAllSounds();
    mEyeInfoValid = false;
    mAnimationState = 0;
    mAnimationSignals = 0;
    mAnimationSignalsDone = 0;
    if (ModelSetBinding* binding = GetBinding())
    {
        binding->ResetStateMachine();
    }
    if (ActorControllerImp* controller = mControllers.GetTop())
    {
        controller->ResetControlState();
    }
    else
    {
        // With no controller on the stack there is no control state of its own to reset, so the
        // shared one is cleared instead.
        ActorControllerImp::GetSharedControlState().Reset();
    }
    SetFiringAllowed(true);
}

void Actor::SetResource(EntityResource* resource)
{
    AnimatedEntity::SetResource(resource);
    // Runs after the base has taken the resource, so an override of SetupHitZones works with the
    // new one.
    SetupHitZones();
}

const ActorEyeInfo& Actor::GetEyeInfo()
{
    // The result is kept until Update or StopAllSounds clears the flag, so several askers in a
    // frame share one computation. The reference points at the member, whose contents change with
    // the next computation; copy it to keep an older view.
    if (!mEyeInfoValid)
    {
        ComputeEyeInfo();
        mEyeInfoValid = true;
    }
    return mEyeInfo;
}

void Actor::ComputeEyeInfo()
{
    mEyeInfo.mPosition = GetPosition();
    float heading = WrapAngle(mYaw + mAimHeading);
    float pitch = mAimPitch;
    // Heading 0 looks along +y, a heading of pi / 2 along -x, and a positive pitch looks up along
    // +z. At heading 0 and pitch pi / 6 the direction is (0, 0.866, 0.5).
    Vector3 direction(-std::sin(heading) * std::cos(pitch), std::cos(heading) * std::cos(pitch), std::sin(pitch));
    mEyeInfo.mDirection = direction.Normalise();
    // The attribute holds the full cone, the eye frame half of it: 90 degrees gives 45, with
    // cosine and sine both about 0.707.
    mEyeInfo.SetHalfAngle(mViewConeAngle * 0.5f);
}

void Actor::UseAIController(const String& baseName)
{
    GameSystemService* game = GameSystemService::Get();
    String name = baseName;
    // The suffix is joined without a separator, so the base name "Guard" at difficulty 2 looks for
    // "GuardHard". When the level has no such resource the bare name is used, without checking
    // that it exists.
    String withSuffix = baseName + DifficultySuffix(game != nullptr ? game->GetGameDifficulty() : 0);
    if (FindInLevel("AIIndividualResource", withSuffix) != nullptr)
    {
        name = withSuffix;
    }
    mControllers.SetController(kControllerKindAI, 0, name);
}

float Actor::GetMaxAimHeadingSpeed()
{
    WeaponInstanceService* weapon = GetCurrentWeapon();
    // The weapon's limit replaces the actor's own rather than being combined with it, so a weapon
    // may also aim faster than the actor would without one.
    return weapon != nullptr ? weapon->GetAimLimits().mMaxHeadingSpeed : mMaxAimHeadingSpeed;
}

float Actor::GetMaxAimPitchSpeed()
{
    WeaponInstanceService* weapon = GetCurrentWeapon();
    return weapon != nullptr ? weapon->GetAimLimits().mMaxPitchSpeed : mMaxAimPitchSpeed;
}

float Actor::GetMinAimSpeed()
{
    WeaponInstanceService* weapon = GetCurrentWeapon();
    return weapon != nullptr ? weapon->GetAimLimits().mMinSpeed : mMinAimSpeed;
}

void Actor::GetAimHeadingRange(float& minimum, float& maximum)
{
    WeaponInstanceService* weapon = GetCurrentWeapon();
    // Both ends come from the same source, in radians; a weapon's minimum is never paired with the
    // actor's maximum.
    const float* range = weapon != nullptr ? weapon->GetAimLimits().mHeadingRange : mAimHeadingRange;
    minimum = range[0];
    maximum = range[1];
}

void Actor::GetAimPitchRange(float& minimum, float& maximum)
{
    WeaponInstanceService* weapon = GetCurrentWeapon();
    const float* range = weapon != nullptr ? weapon->GetAimLimits().mPitchRange : mAimPitchRange;
    minimum = range[0];
    maximum = range[1];
}

const char* Actor::GetHitZoneName(int)
{
    return "Unknown";
}

void Actor::TakeRootMotion(Vector3& translation, Quaternion& rotation, bool reset)
{
    translation = mRootMotionTranslation;
    rotation = mRootMotionRotation;
    // Without the reset the motion stays gathered and phase 3 will still apply it, so a caller
    // that moves the actor by it must ask for the reset or the actor moves twice.
    if (reset)
    {
        mRootMotionTranslation = Vector3::Zero;
        mRootMotionRotation = Quaternion::Identity;
    }
}

// Health, hits and death.

void Actor::SetHealth(float health)
{
    if (!IsAlive())
    {
        return;
    }
    mHealthDynamic = mHealthDynamicMax;
    // The static part may go below 0 while the shield makes up for it. With maxima of 100 static
    // and 50 shield, a health of 130 gives 80 and 50, while 30 gives -20 and 50. A health of 0
    // gives -50 and 50, a sum of 0, which is death.
    SetStaticHealth(std::min(mHealthStaticMax, health - mHealthDynamicMax));
}

void Actor::SetStaticHealth(float value)
{
    if (!IsAlive())
    {
        return;
    }
    // The sum is tested, not the new value alone, so callers must set the shield first, as
    // SetHealth and ApplyDamage do. The value is not capped here.
    if (value + mHealthDynamic > 0.0f)
    {
        mHealthStatic = value;
    }
    else if (mImmortal)
    {
        mHealthStatic = 1.0f;
    }
    else
    {
        // Cleared before OnDeath, so anything OnDeath sets off that changes health again returns
        // at the top and death is not run twice.
        mAlive = false;
        // Takes the whole shield maximum off, so the total cannot be above 0 even when SetHealth
        // has just refilled the shield.
        mHealthStatic = -mHealthDynamicMax;
        OnDeath();
    }
}

void Actor::ApplyDamage(bool forced, float amount)
{
    // Written as a negated comparison so that a NaN amount is turned away along with 0 and
    // negative ones.
    if (!(amount > 0.0f))
    {
        return;
    }
    if (forced)
    {
        mHealthDynamic = 0.0f;
        // With the shield at 0, a static part of 80 is set to -80, which fails the sum test: the
        // actor dies, or keeps 1.0 when immortal.
        SetStaticHealth(-mHealthStatic);
        return;
    }
    // The shield takes what it can: 30 damage against a shield of 20 leaves 0 there and takes 10
    // from the static part. The delay below restarts even when the shield absorbs everything.
    float absorbed = std::min(mHealthDynamic, amount);
    float rest = amount - absorbed;
    mRechargeCountdown = mRechargeDelay;
    mHealthDynamic -= absorbed;
    if (rest > 0.0f)
    {
        SetStaticHealth(mHealthStatic - rest);
    }
}

void Actor::OnDeath()
{
    // The alive flag is already cleared here. The controller is told last, so it finds the time of
    // death set, the mover released and the fire modes reset.
    MsgWasKilled killed(this, nullptr);
    TellStatistics(killed);
    mTimeOfDeath = GameTime();
    ReleaseMover();
    ResetWeaponFunctions();
    if (ActorControllerImp* controller = mControllers.GetTop())
    {
        controller->OnOwnerDied();
    }
}

void Actor::TellStatistics(MsgBase& message)
{
    if (mStatistics != nullptr)
    {
        mStatistics->SendMessage(message);
    }
}

float Actor::GetTimeSinceDeath()
{
    float now = GameTime();
    // While the actor has not died the time of death is the largest float, so the comparison fails
    // and the answer is 0. A death at 12.0 asked about at 15.5 gives 3.5.
    return now > mTimeOfDeath ? now - mTimeOfDeath : 0.0f;
}

void Actor::SetStaticHealthAttribute(float value)
{
    // The maximum is stored first and the current value then follows SetStaticHealth's rules, so a
    // dead actor gets the new maximum but keeps its health.
    mHealthStaticMax = value;
    SetStaticHealth(value);
}

FloatRange Actor::GetAimHeadingRangeDegrees() const
{
    return FloatRange(mAimHeadingRange[0] * kRadiansToDegrees, mAimHeadingRange[1] * kRadiansToDegrees);
}

void Actor::SetAimHeadingRangeDegrees(const FloatRange& degrees)
{
    mAimHeadingRange[0] = degrees.mMinimum * kDegreesToRadians;
    mAimHeadingRange[1] = degrees.mMaximum * kDegreesToRadians;
}

FloatRange Actor::GetAimPitchRangeDegrees() const
{
    return FloatRange(mAimPitchRange[0] * kRadiansToDegrees, mAimPitchRange[1] * kRadiansToDegrees);
}

void Actor::SetAimPitchRangeDegrees(const FloatRange& degrees)
{
    mAimPitchRange[0] = degrees.mMinimum * kDegreesToRadians;
    mAimPitchRange[1] = degrees.mMaximum * kDegreesToRadians;
}

void Actor::SetBuddy(bool buddy)
{
    // Only this bit changes; the entity's other flags share the word and must survive.
    mEntityFlags = buddy ? (mEntityFlags | kBuddyFlag) : (mEntityFlags & ~kBuddyFlag);
}

CoreObject* Actor::FindAIAgent() const
{
    ActorControllerImp* controller = mControllers.GetTop();
    return controller != nullptr ? controller->GetAgent() : nullptr;
}

void Actor::SetAnimationVariable(int id, float value)
{
    if (ModelSetBinding* binding = GetBinding())
    {
        binding->SetVariable(id, value);
    }
}

void Actor::TeleportToSpawnPoint(const String& name)
{
    WorldNode* point = RttiCast<WorldNode>(FindInLevel("SpawnPoint", name));
    if (point == nullptr)
    {
        return;
    }
    // Upright, facing the point's heading: a tilted or rolled marker does not tip the actor over.
    Quaternion rotation;
    rotation.FromAxisAngle(Vector3(0.0f, 0.0f, 1.0f), point->GetWorldHeading());
    Teleport(point->GetWorldTransform().GetTranslation(), rotation, true);
}

void Actor::OnInit(MsgInit& message)
{
    AnimatedEntity::OnInit(message);
    mTimeOfDeath = kNeverDied;
    // The stack needs its owner before the named controller can be pushed, and that one must come
    // second to end up on top of the default.
    mControllers.Init(this);
    PushNamedController();
    // Assigned directly rather than through SetHealth, so neither the alive test nor the death
    // rule applies. The maxima must already hold the attribute values.
    mHealthStatic = mHealthStaticMax;
    mHealthDynamic = mHealthDynamicMax;
}

void Actor::PushNamedController()
{
    if (mControllerClassName.GetLength() == 0)
    {
        return;
    }
    ClassDescriptor* controllerClass = ClassRegistry::FindClass(mControllerClassName);
    // The kind is checked before the push because the class name is free text from level data and
    // could name a registered class that is no controller.
    if (controllerClass == nullptr || !controllerClass->IsKindOf(&ActorControllerImp::StaticClassDescriptor))
    {
        ReportUnder("Entity", "Actor '%s': Controller '%s' is no controller class; the actor keeps its default",
                    GetName().GetText(), mControllerClassName.GetText());
        return;
    }
    // A second MsgInit finds the controller on the stack already.
    for (int i = 0; i < mControllers.GetCount(); ++i)
    {
        // Only the exact class counts as present; a controller of a derived class does not stop
        // the push.
        if (mControllers.GetController(i)->GetClassDescriptor() == controllerClass)
        {
            return;
        }
    }
    mControllers.Push(controllerClass);
}
