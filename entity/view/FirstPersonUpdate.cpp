// The first-person view's frame update: input to movement, stance changes, sprint and stamina, the zoomed free aim,
// the bullet fly-by sounds and the threat interval.

#include "base/math/Random.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "entity/actor/Actor.h"
#include "entity/actor/ActorAction.h"
#include "entity/animated/EntityResource.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/control/ActorControllerImp.h"
#include "entity/control/ControlState.h"
#include "entity/humanoid/HumanoidActor.h"
#include "entity/humanoid/UsePlacement.h"
#include "entity/services/AIThreatService.h"
#include "entity/services/AimAssistService.h"
#include "entity/services/BulletTrailsService.h"
#include "entity/services/GameSystemService.h"
#include "entity/services/WeaponFunctionService.h"
#include "entity/services/WeaponInstanceService.h"
#include "entity/view/FirstPerson.h"
#include "entity/view/PlayableCharacter.h"
#include "sound/HwSoundDevice.h"
#include "sound/SoundInstance.h"
#include "sound/SoundResource.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr float kPi = 3.14159274f;
constexpr float kDegreesToRadians = 0.017453292f;
// The zoomed view's aim point moves this many half-angles per second towards the stick's point.
constexpr float kZoomAimRate = 10.0f;
constexpr float kZoomAimSettle = 0.2f;
// Fly-by sounds: bullets passing within this distance of the eye, heard from where they cross the sphere of the
// squared radius; a budget of 0 to 3 sounds drawn at random intervals of up to 2 s.
constexpr float kFlyByRadius = 1.0f;
constexpr float kFlyBySphereSquared = 400.0f;
constexpr float kFlyByIntervalScale = 2.0f;
// A fly-by sound whose voice never came (no device took it) is taken out after this long instead of travelling on
// for ever: a bullet's whizz is far shorter.
constexpr float kFlyByLifetime = 3.0f;
// The volume factor of the game's effects: fly-bys fade with the level as the other effect sounds do.
constexpr int kEffectsVolumeFactor = 1;

// The flag of a hands model set whose animation turns the body itself.
constexpr int kHeadingFlag = 1;

HumanoidActor* AsHumanoid(Actor* owner)
{
    return owner != nullptr ? RttiCast<HumanoidActor>(owner) : nullptr;
}

// A player's actor is a humanoid; any other actor takes every stance, may sprint and never zooms.
bool OwnerAcceptsStance(Actor* owner, int32_t stance)
{
    HumanoidActor* humanoid = AsHumanoid(owner);
    return humanoid == nullptr || humanoid->CanChangeStance(stance);
}

bool OwnerCanSprint(Actor* owner)
{
    HumanoidActor* humanoid = AsHumanoid(owner);
    return humanoid == nullptr || humanoid->CanSprint();
}

int32_t OwnerViewMode(Actor* owner)
{
    HumanoidActor* humanoid = AsHumanoid(owner);
    return humanoid != nullptr ? humanoid->GetViewMode() : 0;
}

void ResetOwnerZoom(Actor* owner)
{
    if (HumanoidActor* humanoid = AsHumanoid(owner))
    {
        humanoid->SetAimSpeedDivisor(1.0f);
        humanoid->SetViewMode(0);
    }
}

float ShapedZoomInput(float input)
{
    const float magnitude = std::clamp((std::fabs(input) - 0.5f) / 0.5f, 0.0f, 1.0f);
    return input > 0.0f ? magnitude : input < 0.0f ? -magnitude : 0.0f;
}

} // namespace

void FirstPerson::Update(float dt)
{
    Actor* owner = mOwner.Get();
    // 1.
    if (owner != nullptr)
    {
        (void)UpdateThreats(dt);
    }
    // 3.
    ControlState& state = GetControlState();
    // 4. The hands follow the model set of the actor's body.
    {
        ModelSetBinding* handsModel = GetBinding();
        ModelSetBinding* body = owner != nullptr ? owner->GetBinding() : nullptr;
        const bool handsHaveSet = handsModel != nullptr && handsModel->GetCurrentIndex() >= 0;
        const bool bodyHasSet = body != nullptr && body->GetCurrentIndex() >= 0;
        ChooseWeaponAnimations(handsHaveSet ? &handsModel->GetCurrentSet().mName : nullptr,
                               bodyHasSet ? &body->GetCurrentSet().mName : nullptr);
    }
    mViewConeValid = 0;
    if (owner != nullptr)
    {
        UpdateOwnerPitchRange();
        // 5.
        UpdateAim(dt, state.mYawInput * owner->GetMaxAimHeadingSpeed() * dt,
                  state.mPitchInput * owner->GetMaxAimPitchSpeed() * dt);
    }
    // 6.
    if (OwnerViewMode(owner) == 2)
    {
        UpdateZoomAim(state, dt);
    }
    else
    {
        mZoomAimOffset = Vector2();
    }
    // 7.
    UpdateAimAssist();
    // 8.
    ModelSetBinding* hands = GetBinding();
    if (owner != nullptr && hands != nullptr && mHandsResource != nullptr)
    {
        for (int i = 0; i < owner->GetWeaponCount(); ++i)
        {
            Actor::BindWeaponAnimationSets(mHandsResource.Get(), hands, owner->GetWeapon(i), false);
        }
    }
    // 9.
    if (owner != nullptr && state.mWeaponIndex != owner->GetCurrentWeaponIndex())
    {
        SelectWeapon(state.mWeaponIndex);
    }
    // 10.
    mFlags &= ~(kFlagMoving | kFlagSprinting);
    const bool alive = IsOwnerAlive();
    UpdateStanceChange(alive, dt);
    // 11.
    float turn = 0.0f;
    if (!alive)
    {
        mMoveSide = 0.0f;
        mMoveForward = 0.0f;
        if (owner != nullptr)
        {
            owner->ResetWeaponFunctions();
        }
    }
    else
    {
        if (state.mMoving.IsHeld())
        {
            mFlags |= kFlagMoving;
        }
        mMoveSide = state.mStrafe;
        mMoveForward = state.mForward;
        if (mStance == mTargetStance && state.mWantedStance != mStance)
        {
            (void)RequestStance(state.mWantedStance);
        }
        // Walking backwards never sprints.
        if (state.mSprint.IsHeld() && state.mMoving.IsHeld() && state.mForward >= 0.0f && OwnerCanSprint(owner))
        {
            mFlags |= kFlagSprinting;
        }
        turn = state.mTurn * owner->GetMaxTurnSpeed() * dt;
    }
    // 12. Without hands the turn always goes to the actor's root; hands whose set drives the heading take it too.
    if (hands == nullptr || hands->GetCurrentSet().mFlags[kHeadingFlag])
    {
        const Quaternion q(0.0f, 0.0f, std::sin(turn * 0.5f), std::cos(turn * 0.5f));
        mRootRotation = mRootRotation * q;
    }
    // 13.
    if (alive && hands != nullptr)
    {
        hands->SetVariable(0, mMoveSide * 90.0f);
        hands->SetVariable(1, mMoveForward * 100.0f);
    }
    // 14. The prompt of what the actor could use now; the hook's answer does not matter, only the prompt it wrote.
    if (HumanoidActor* humanoid = AsHumanoid(owner))
    {
        Entity* candidate = humanoid->GetUseCandidate();
        if (candidate != nullptr && humanoid->GetAction() == nullptr)
        {
            UsePlacement placement;
            (void)candidate->InteractionHook3(humanoid, placement);
            (void)mHudState->SetActionPrompt(placement.mPrompt);
        }
    }
    // 15. The character's rates, or the attributes' defaults without a character.
    PlayableCharacter* character = GetPlayableCharacter();
    const float decrease = character != nullptr ? character->GetStaminaDecrease() : kDefaultStaminaRate;
    const float increase = character != nullptr ? character->GetStaminaIncrease() : kDefaultStaminaRate;
    if ((mFlags & kFlagSprinting) != 0)
    {
        mSprintBlend += dt;
        mStamina -= decrease * dt;
    }
    else
    {
        mSprintBlend -= dt;
        mStamina += increase * dt;
    }
    mStamina = std::clamp(mStamina, 0.0f, kMaxStamina);
    mSprintBlend = std::clamp(mSprintBlend, 0.0f, 1.0f);
    // 16.
    if (character != nullptr && character->GetBulletWhizzesSound() != nullptr)
    {
        UpdateFlyBySounds(character->GetBulletWhizzesSound(), dt);
    }
    else
    {
        // Sounds made while a character had one still end.
        UpdateFlyBySounds(nullptr, dt);
    }
    // 17.
    if (owner != nullptr && owner->GetCurrentWeapon() != nullptr)
    {
        if (GetFireMode(0) == nullptr)
        {
            ResetOwnerZoom(owner);
        }
        UpdateGrenade(dt);
        if (character != nullptr)
        {
            character->Update(dt);
        }
    }
    mRadio.Update(this);
    // 18. The AI's area tracker learns where the player stands.
    AIThreatService* ai = AIThreatService::Get();
    if (owner != nullptr && ai != nullptr)
    {
        const uint16_t waypoint = owner->GetNavWaypointId();
        if (waypoint != Entity::kNoWaypoint)
        {
            ai->RegisterAtWaypoint(owner->GetAIObjectRef(), waypoint, 0.0f);
        }
    }
}

void FirstPerson::UpdateAimAssist()
{
    mAimAssistTarget = 0;
    mAimAssistYaw = 0.0f;
    mAimAssistPitch = 0.0f;
    Actor* owner = mOwner.Get();
    if (owner == nullptr || owner->GetCurrentWeapon() == nullptr)
    {
        return;
    }
    WeaponFunctionService* fireMode = GetFireMode(0);
    HumanoidActor* humanoid = AsHumanoid(owner);
    ActorAction* action = humanoid != nullptr ? humanoid->GetAction() : nullptr;
    // An action lets the assist work where it lets the fire buttons work.
    if (OwnerViewMode(owner) == 2 || fireMode == nullptr || fireMode->IsReloading() ||
        (action != nullptr && !action->AllowsButtons()) || IsGrenadeInHand())
    {
        return;
    }
    AimAssistService* assist = AimAssistService::Get();
    if (assist == nullptr)
    {
        return;
    }
    mAimAssistTarget = assist->FindTarget(owner, mCamera, fireMode, mAimAssistYaw, mAimAssistPitch);
    // Only an enemy corrects the aim: whatever else was found, the frame's correction stays none.
    if (mAimAssistTarget != AimAssistService::kEnemy)
    {
        mAimAssistYaw = 0.0f;
        mAimAssistPitch = 0.0f;
    }
}

void FirstPerson::UpdateZoomAim(ControlState& state, float dt)
{
    const float h = mCameraFieldOfView * 0.5f * kDegreesToRadians;
    const float w = h * mCameraAspect;
    const float k = std::min(dt / kZoomAimSettle, 1.0f);
    const float targets[2] = {w * state.mTurn, h * state.mPitchInput};
    const float halves[2] = {w, h};
    float offsets[2] = {mZoomAimOffset.x, mZoomAimOffset.y};
    for (int axis = 0; axis < 2; ++axis)
    {
        const float difference = targets[axis] - offsets[axis];
        const float step = difference * kZoomAimRate * halves[axis] * k;
        offsets[axis] += std::clamp(step, -std::fabs(difference), std::fabs(difference));
    }
    // The inner half of the stick's travel moves the aim point; only the outer half turns the view.
    state.mTurn = std::fabs(offsets[0]) < 0.5f * w ? 0.0f : ShapedZoomInput(state.mTurn);
    state.mPitchInput = std::fabs(offsets[1]) < 0.5f * h ? 0.0f : ShapedZoomInput(state.mPitchInput);
    state.mAbsoluteAim = 0;
    mZoomAimOffset.x = std::clamp(offsets[0], -0.5f * w, 0.5f * w);
    mZoomAimOffset.y = std::clamp(offsets[1], -0.5f * h, 0.5f * h);
}

bool FirstPerson::RequestStance(int32_t stance)
{
    if (stance == mTargetStance || mStanceTimer > 0.0f)
    {
        return false;
    }
    ControlState& state = GetControlState();
    if (!OwnerAcceptsStance(mOwner.Get(), stance))
    {
        state.mWantedStance = mStance;
        return false;
    }
    mFlags2 |= kEventStanceChange;
    mStanceTimer = kStanceChange;
    mTargetStance = stance;
    if ((mStance == kStanceStanding && stance == kStanceProne) ||
        (mStance == kStanceProne && stance == kStanceStanding))
    {
        mStanceTimer = kLongStanceChange;
    }
    state.mWantedStance = stance;
    return true;
}

void FirstPerson::UpdateStanceChange(bool alive, float dt)
{
    if (!alive || !(mStanceTimer > 0.0f))
    {
        return;
    }
    mStanceTimer -= dt;
    if (mStanceTimer <= 0.0f)
    {
        mStanceTimer = 0.0f;
        mStance = mTargetStance;
    }
}

void FirstPerson::SetStance(int32_t stance)
{
    GetControlState().mWantedStance = stance;
    mStance = stance;
    mTargetStance = stance;
    mStanceTimer = -1.0f;
}

void FirstPerson::SelectWeapon(int index)
{
    GetControlState().mWeaponIndex = index;
    if (mOwner != nullptr)
    {
        if (ActorControllerImp* top = mOwner->GetControllers().GetTop())
        {
            top->GetControlState().mWeaponIndex = index;
        }
    }
    mFilterOn = 0;
}

void FirstPerson::UpdateOwnerPitchRange()
{
    HumanoidActor* humanoid = AsHumanoid(mOwner.Get());
    if (humanoid == nullptr)
    {
        return;
    }
    // The standing range is the held weapon's, else the actor's own as it was when the view took it: the range
    // written below must not become the next frame's standing range.
    float standing[2] = {mOwnerPitchRange[0], mOwnerPitchRange[1]};
    if (humanoid->GetCurrentWeapon() != nullptr)
    {
        humanoid->GetAimPitchRange(standing[0], standing[1]);
    }
    const float height = humanoid->GetHeight();
    const float stand = humanoid->GetStandHeight();
    const float crouch = humanoid->GetCrouchHeight();
    const float prone = humanoid->GetProneHeight();
    float range[2];
    for (int i = 0; i < 2; ++i)
    {
        if (height > crouch)
        {
            const float t = (height - crouch) / (stand - crouch);
            range[i] = mPitchRangeCrouched[i] + t * (standing[i] - mPitchRangeCrouched[i]);
        }
        else
        {
            const float t = (height - prone) / (crouch - prone);
            range[i] = mPitchRangeProne[i] + t * (mPitchRangeCrouched[i] - mPitchRangeProne[i]);
        }
    }
    humanoid->SetAimPitchRange(range[0], range[1]);
    // The aim pitch is limited to the new range at once.
    humanoid->SetAim(humanoid->GetAimHeading(), std::clamp(humanoid->GetAimPitch(), range[0], range[1]));
}

bool FirstPerson::UpdateThreats(float dt)
{
    mThreatTimer += dt;
    if (mThreatTimer < kThreatInterval)
    {
        return false;
    }
    mThreatTimer -= kThreatInterval;
    if (!(mThreatTimer >= 0.0f && mThreatTimer <= kThreatInterval))
    {
        mThreatTimer = 0.0f;
    }
    AIThreatService* ai = AIThreatService::Get();
    Actor* owner = mOwner.Get();
    if (ai == nullptr || owner == nullptr)
    {
        return true;
    }
    ai->UpdateThreats(this, owner, dt);
    ReportConfirmedThreats(*ai);
    ai->UpdateAlertLevel(this);
    return true;
}

void FirstPerson::ReportConfirmedThreats(AIThreatService& ai)
{
    if (mBuddies.IsEmpty() || mBuddies[0] == nullptr)
    {
        return;
    }
    ActorControllerImp* top = mBuddies[0]->GetControllers().GetTop();
    CoreObject* agent = top != nullptr ? top->GetAgent() : nullptr;
    CoreObject* squad = agent != nullptr ? ai.GetSquad(agent) : nullptr;
    if (squad == nullptr)
    {
        return;
    }
    // A threat is reported in the update in which the player perceives or confirms it: its time since then is 0, a
    // denormal counting as 0.
    AIThreatReport report;
    for (int index = ai.NextConfirmedThreat(this, -1, report); index >= 0;
         index = ai.NextConfirmedThreat(this, index, report))
    {
        const float since = std::fabs(report.mTimeSincePerceived);
        const bool justPerceived = since == 0.0f || std::ilogb(since) < -79;
        if (ai.IsAlive(report.mObject) && (report.mFlags & AIThreatReport::kConfirmed) != 0 && justPerceived)
        {
            ai.ReportThreatSeen(squad, report.mObject);
        }
    }
}

void FirstPerson::OnOwnerDied()
{
    if (mOwner != nullptr)
    {
        mOwner->ResetWeaponFunctions();
    }
    mDeathOrbitAngle = kPi;
}

void FirstPerson::ForgetEntity(CoreObject* entity)
{
    if (AIThreatService* ai = AIThreatService::Get())
    {
        ai->RemoveThreat(this, entity);
    }
}

void FirstPerson::UpdateFlyBySounds(SoundResource* sound, float dt)
{
    if (sound != nullptr)
    {
        mFlyByTimer -= dt;
        if (mFlyByTimer < 0.0f)
        {
            mFlyByTimer = kFlyByIntervalScale * RandomFloat();
            mFlyByBudget = int32_t(Random() >> 14);
        }
        BulletTrailsService* trails = BulletTrailsService::Get();
        // Without a sound device no voice would ever take a fly-by: make none.
        if (mFlyByBudget > 0 && trails != nullptr && GetSoundDevice().IsInitialised())
        {
            Array<Vector3> points;
            Array<Vector3> velocities;
            trails->CollectPassingBullets(mOwner.Get(), mViewMatrix.GetTranslation(), points, velocities, dt,
                                          kFlyByRadius, kFlyBySphereSquared);
            const int count = std::min(points.GetCount(), velocities.GetCount());
            for (int i = 0; i < count && mFlyByBudget > 0; ++i)
            {
                StartFlyBySound(sound, points[i], velocities[i]);
                --mFlyByBudget;
            }
        }
    }
    HwSoundDevice& device = GetSoundDevice();
    for (int i = 0; i < mFlyBySounds.GetCount();)
    {
        FlyBySound& flyBy = mFlyBySounds[i];
        auto* instance = static_cast<SoundInstance*>(flyBy.mInstance.Get());
        flyBy.mAge += dt;
        HwSoundInstance& voice = instance->mVoice;
        if (voice.mVoice != 0 && !device.IsPlaying(voice.mVoice))
        {
            voice.Release();
            RemoveFlyBySound(i);
            continue;
        }
        if (voice.mVoice == 0 && flyBy.mAge > kFlyByLifetime)
        {
            RemoveFlyBySound(i);
            continue;
        }
        Matrix4x4 transform = instance->GetLocalTransform();
        transform.SetTranslation(transform.GetTranslation() + transform.GetRow3(1) * (mFlyBySpeeds[i] * dt));
        instance->SetLocalTransform(transform);
        instance->SetChanged();
        instance->UpdatePosition(dt);
        ++i;
    }
}

void FirstPerson::StartFlyBySound(SoundResource* sound, const Vector3& point, const Vector3& velocity)
{
    ObjectDatabase* database = gGlobalContext.mDatabase;
    CoreObject* made = database != nullptr ? sound->CreateInstance(database, true) : nullptr;
    auto* instance = made != nullptr ? RttiCast<SoundInstance>(made) : nullptr;
    if (instance == nullptr)
    {
        return;
    }
    Vector3 forward = velocity;
    forward.Normalise();
    Vector3 side = std::fabs(velocity.y) < std::fabs(velocity.z) ? Vector3(-velocity.z, 0.0f, velocity.x)
                                                                 : Vector3(-velocity.y, velocity.x, 0.0f);
    side.Normalise();
    Matrix4x4 transform = Matrix4x4::Identity;
    transform.SetRow3(0, side);
    transform.SetRow3(1, forward);
    transform.SetRow3(2, Vector3::Cross(side, forward));
    transform.SetTranslation(point);
    instance->SetMode(SoundInstance::k3DPositional);
    instance->SetLocalTransform(transform);
    instance->SetChanged();
    // Fly-bys fade with the level as every effect sound does.
    GameSystemService* game = GameSystemService::Get();
    instance->SetVolumeFactor(game != nullptr ? game->GetVolumeFactor(kEffectsVolumeFactor) : 1.0f);
    (void)instance->Play(0);
    FlyBySound flyBy;
    flyBy.mInstance.Reset(instance);
    mFlyBySounds.Add(flyBy);
    mFlyBySpeeds.Add(velocity.Length());
}

void FirstPerson::RemoveFlyBySound(int index)
{
    // Out of the database while the list still holds it, then out of the list, the last one taking its place.
    ObjectDatabase* database = gGlobalContext.mDatabase;
    CoreObject* instance = mFlyBySounds[index].mInstance.Get();
    if (database != nullptr && !database->IsClearing() && instance != nullptr)
    {
        database->RemoveObject(instance);
    }
    mFlyBySounds[index] = mFlyBySounds.GetLast();
    mFlyBySounds.SetCount(mFlyBySounds.GetCount() - 1);
    mFlyBySpeeds[index] = mFlyBySpeeds.GetLast();
    mFlyBySpeeds.SetCount(mFlyBySpeeds.GetCount() - 1);
}

void FirstPerson::ClearFlyBySounds()
{
    while (!mFlyBySounds.IsEmpty())
    {
        RemoveFlyBySound(mFlyBySounds.GetCount() - 1);
    }
    mFlyBySpeeds.Clear(false);
}
