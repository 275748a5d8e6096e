/*
 * Takes a user onto an emplaced gun, lets it fire a copy of the gun's weapon and puts back what it
 * had before. The constructor saves the old state and starts the blends, and Update moves the
 * action on, consuming the flag that HandleAnimationEvent latches. Release gives back weapon,
 * pitch and AI state; Teardown calls it and also undoes the rest, such as the copied weapon and
 * the heading limits. Each clears its markers as it goes, so a normal dismount followed by End and
 * the destructor does not hand the weapon or AI state back twice.
 */
#include "entity/vehicles/EmplacedGunAction.h"

#include "base/math/Matrix.h"
#include "entity/control/ControlState.h"
#include "entity/control/ControllerStack.h"
#include "entity/core/EntityFlags.h"
#include "entity/core/ObjectMover.h"
#include "entity/humanoid/HumanoidActor.h"
#include "entity/services/AIMountedWeaponService.h"
#include "entity/services/GameSystemService.h"
#include "entity/services/WeaponFunctionService.h"
#include "entity/services/WeaponInstanceService.h"
#include "entity/vehicles/EmplacedGun.h"
#include "entity/view/FirstPerson.h"

#include <cmath>

namespace
{

constexpr float kDegreesToRadians = 0.017453294f;
// What a player sees with when no game system says otherwise.
constexpr float kDefaultFieldOfView = 75.0f;
// The skill classes an AI user keeps while it mans the gun, in the order it is given them.
constexpr const char* kGunSkillClasses[EmplacedGunAction::kGunSkillCount] = {
    "AISkillAimAtZor", "AISkillLookAtZor",        "AISkillMountObjectZor", "AISkillSwitchWeaponZor",
    "AISkillTalkZor",  "AISkillUnmountObjectZor", "AISkillUseGunZor",
};

// A rotation about the z axis, built from half the angle as a unit quaternion needs: a heading of
// pi / 2 gives z = w = sin(pi / 4), about 0.7071.
Quaternion AboutVertical(float angle)
{
    return Quaternion(0.0f, 0.0f, std::sin(angle * 0.5f), std::cos(angle * 0.5f));
}

// A blend runs from its start until the step that reaches its end.
bool IsRunning(const Interpolator& blend)
{
    return blend.IsRunning();
}

// The caller must name Blend, since no argument reveals it, while start and end have to deduce to
// the same Value type.
template <typename Blend, typename Value>
Blend Started(float duration, const Value& start, const Value& end)
{
    Blend blend(duration, 0.0f, start, end);
    blend.Start();
    return blend;
}

} // namespace

EmplacedGunAction::EmplacedGunAction(Actor* user, EmplacedGun* gun)
{
    mActive = true;
    mUser.Reset(user);
    mGun.Reset(gun);
    if (user != nullptr && (user->GetFlags() & kEntityPlayer) != 0)
    {
        mView.Reset(FirstPerson::FindForActor(user));
    }
    // Until the copy exists the wanted weapon is the current one, so the approach asks for no
    // switch.
    mWantedWeaponIndex = user != nullptr ? user->GetCurrentWeaponIndex() : -1;
    mGunWeaponIndex = -1;
    mSavedRayTestMode = user != nullptr ? user->GetHitTestMode() : 0;
    mEventFlag = 0;
    mState = kApproaching;
    if (gun != nullptr)
    {
        gun->SetUseState(EmplacedGun::kUseMounting);
    }
    // Needed for a player too: besides the AI swap it saves the weapon index and field of view
    // that Release and Teardown give back, so it comes before the view starts to narrow.
    BeginAIUse();
    if (user == nullptr || gun == nullptr)
    {
        return;
    }
    if (mView != nullptr)
    {
        mFieldOfViewBlend = Started<FloatInterpolator>(kFieldOfViewSeconds, GetFieldOfView(), kMannedFieldOfView);
    }
    const float startHeading = WrapAngle(user->GetYaw());
    // The mount heading and position read below come from this frame, so it is found afresh first.
    gun->UpdateMountFrame();
    mHeadingBlend = Started<AngleInterpolator>(kMountSeconds, startHeading, WrapAngle(gun->GetMountHeading()));
    mPitchBlend = Started<FloatInterpolator>(kMountSeconds, GetUserPitch(), 0.0f);
    mPositionBlend = Started<VectorInterpolator>(kMountSeconds, user->GetPosition(), gun->GetMountPosition());
    ChangeActionFlags(kFlagUsing, 0, false);
}

// Teardown still needs the user, view and gun, so it runs before the references go. After an
// earlier End it returns at once, because mUser is already null.
EmplacedGunAction::~EmplacedGunAction()
{
    Teardown();
    mSavedSkills.Clear(false);
    mSavedBody = nullptr;
    mGun = nullptr;
    mView = nullptr;
    mUser = nullptr;
}

// Saves the user's weapon and view, then lends an AI user the gun's body and a reduced set of
// skills. Without an agent, AI service or gun it stops after the first part, and the null
// mSavedBody later tells Release that there is nothing to swap back.
void EmplacedGunAction::BeginAIUse()
{
    Actor* user = mUser.Get();
    if (user == nullptr)
    {
        return;
    }
    mSavedWeaponIndex = user->GetCurrentWeaponIndex();
    mSavedFieldOfView = mView != nullptr ? GetFieldOfView() : 0.0f;
    CoreObject* agent = user->FindAIAgent();
    AIMountedWeaponService* ai = AIMountedWeaponService::Get();
    if (agent == nullptr || ai == nullptr || mGun == nullptr)
    {
        return;
    }
    // Counted references keep the chosen skills alive while the agent's own list is cleared. A
    // skill the agent lacks is left out, so fewer than seven may be kept.
    Array<Counted<CoreObject>> kept;
    kept.Reserve(kGunSkillCount);
    for (const char* className : kGunSkillClasses)
    {
        if (CoreObject* skill = ai->FindSkill(agent, String(className)))
        {
            kept.Add(Counted<CoreObject>(skill));
        }
    }
    // The full list has to be copied before it is cleared; Release restores the agent from this
    // copy.
    ai->CopySkills(agent, mSavedSkills);
    ai->ClearSkills(agent);
    ai->AddSkills(agent, kept);
    CoreObject* gunBody = mGun->GetAIBody();
    ai->BindBodyUser(gunBody, user);
    // The agent's own body is held before SetBody replaces it, as it is the one Release puts back.
    mSavedBody.Reset(ai->GetBody(agent));
    ai->SetBody(agent, gunBody);
}

// The steps are separate tests in state order, so one call can pass through several: if the copy
// is current at once, the state goes from 0 through 1 to 2. Each step that waits for an event
// clears the flag, so one event cannot also serve a later step.
bool EmplacedGunAction::Update(float dt)
{
    Actor* user = mUser.Get();
    EmplacedGun* gun = mGun.Get();
    if (mActive && user != nullptr && gun != nullptr)
    {
        // 1. The mount animation's event: the user takes a copy of the gun's weapon.
        if (mState == kApproaching && mEventFlag != 0)
        {
            mEventFlag = 0;
            mState = kTakingWeapon;
            gun->SetUseState(EmplacedGun::kUseMounting);
            // The count before adding is the index the copy will get. With two weapons it is 2;
            // after a successful add the count is 3 and 2 < 3 finds the copy, while after a failed
            // add 2 < 2 is false and copy stays null.
            mGunWeaponIndex = user->GetWeaponCount();
            WeaponInstanceService* gunWeapon = gun->GetCurrentWeapon();
            const String weaponName = gunWeapon != nullptr ? gunWeapon->GetResourceName() : String();
            (void)user->AddWeapon(weaponName, 0, 0);
            const FloatRange range = gun->GetHeadingRangeDegrees();
            // The attribute is in degrees and the mover takes radians: -45 to 45 becomes about
            // -0.785 to 0.785, measured from the base heading and not from where the user faces
            // now.
            SetHeadingLimits(range.mMinimum * kDegreesToRadians, range.mMaximum * kDegreesToRadians,
                             gun->GetBaseHeading());
            WeaponInstanceService* copy =
                mGunWeaponIndex < user->GetWeaponCount() ? user->GetWeapon(mGunWeaponIndex) : nullptr;
            if (copy != nullptr)
            {
                for (int i = 0; i < copy->GetFireModeCount(); ++i)
                {
                    WeaponFunctionService* mode = copy->GetFireMode(i);
                    const int32_t clip = mode->GetClipSize();
                    (void)mode->AddAmmo(clip);
                    // A full clip at once, without a reload.
                    mode->SetClipCount(clip);
                }
                AIMountedWeaponService* ai = AIMountedWeaponService::Get();
                if (user->FindAIAgent() != nullptr && ai != nullptr)
                {
                    ai->ClearWeaponState(gun->GetAIBody());
                    // The AI gets the fire modes of the user's copy, not those of the gun's own
                    // weapon, because the copy is what the user holds and fires.
                    ai->SetWeaponFireModes(gun->GetAIBody(), copy->FindFireMode(0), copy->FindFireMode(1));
                    const WeaponAnimationRecord* record = copy->GetAnimationRecord(true);
                    // The third-person model's "EnableHeading".
                    if (record != nullptr && record->mFlags[1])
                    {
                        user->SetAimHeading(0.0f);
                    }
                }
            }
            // From here GetWantedWeaponIndex names the copy; step 2 waits until it has become the
            // current weapon.
            mWantedWeaponIndex = mGunWeaponIndex;
            if (mView != nullptr)
            {
                mView->SetSwayEnabled(false);
            }
        }
        // 2. The copy is in hand: onto the gun, which the user's model now stands for.
        if (mState == kTakingWeapon && user->GetCurrentWeaponIndex() == mGunWeaponIndex)
        {
            mState = kOnGun;
            user->SetHitTestMode(1);
            gun->SetVisible(false);
            PlaceUser(gun->GetWorldTransform().GetTranslation(), gun->GetRotation());
        }
        // 3. The blends.
        bool moved = false;
        // A blend that finishes in this call still counts as movement, so the action button is
        // looked at from the next call on.
        if (mView != nullptr && IsRunning(mFieldOfViewBlend))
        {
            (void)mFieldOfViewBlend.Update(dt);
            SetFieldOfView(mFieldOfViewBlend.GetValue());
            moved = true;
        }
        if (IsRunning(mHeadingBlend))
        {
            (void)mHeadingBlend.Update(dt);
            // Heading and position blend separately: this keeps the current position, and the
            // position blend below keeps the current rotation, so neither overwrites the other's
            // progress.
            PlaceUser(user->GetPosition(), AboutVertical(mHeadingBlend.GetValue()));
            moved = true;
        }
        if (IsRunning(mPitchBlend))
        {
            (void)mPitchBlend.Update(dt);
            SetUserPitch(mPitchBlend.GetValue());
            moved = true;
        }
        if (IsRunning(mPositionBlend))
        {
            (void)mPositionBlend.Update(dt);
            PlaceUser(mPositionBlend.GetValue(), user->GetRotation());
            moved = true;
        }
        // 4. The animation's event: ready.
        if (mState == kOnGun && mEventFlag != 0)
        {
            mEventFlag = 0;
            mState = kReady;
            gun->SetUseState(EmplacedGun::kUseManned);
        }
        // 5. The action button, once nothing moves, asks to leave in any state.
        const ButtonPair& use = user->GetControllers().GetTopControlState().mUseButton;
        // Down now and up before means a fresh press; holding the button does not count again.
        if (!moved && use.mDown != 0 && use.mWasDown == 0)
        {
            mState = kLeaving;
            gun->SetUseState(EmplacedGun::kUseLeaving);
            // The gun stays turned where the user aimed; its base heading stays.
            (void)gun->Teleport(gun->GetWorldTransform().GetTranslation(), AboutVertical(user->GetYaw()), false);
            ChangeActionFlags(kFlagUsing, kFlagManned, true);
            user->ResetWeaponFunctions();
        }
        // 6. The dismount's event: off the gun.
        if (mState == kLeaving && mEventFlag != 0)
        {
            mEventFlag = 0;
            // The gun was turned to the user's heading on leaving, so the mount point has to be
            // found again before the user is set down there.
            gun->UpdateMountFrame();
            if (mView != nullptr)
            {
                mView->SetSwayEnabled(true);
            }
            PlaceUser(gun->GetMountPosition(), AboutVertical(gun->GetMountHeading()));
            if (mView != nullptr)
            {
                mFieldOfViewBlend =
                    Started<FloatInterpolator>(kFieldOfViewSeconds, kMannedFieldOfView, mSavedFieldOfView);
            }
            // False leaves the switch to the wanted index, which Release sets to the saved weapon;
            // step 7 waits for it. The copy stays in the weapon list until Teardown.
            Release(false);
            mState = kSteppedOff;
        }
        // 7 and 8. The user's own weapon back in hand, then the field of view back.
        if (mState == kSteppedOff && !IsRunning(mFieldOfViewBlend) && user->GetCurrentWeaponIndex() != mGunWeaponIndex)
        {
            mState = kWaitingForView;
        }
        if (mState == kWaitingForView && !IsRunning(mFieldOfViewBlend))
        {
            // The gun becomes free for others only now, after the weapon and the view are back.
            gun->SetUseState(EmplacedGun::kUseFree);
            mActive = false;
        }
    }
    // 9.
    mActive = mActive && user != nullptr && user->IsAlive();
    // False means the action is over, through step 8 or the user's death. Dropping the copy and
    // lifting the heading limits is still left to Teardown.
    return mActive;
}

// Only latches the event for the next Update and answers whether it was taken. Several events
// before that Update count as one. The name is compared without regard to case.
bool EmplacedGunAction::HandleAnimationEvent(const String& name, bool fromFirstPersonModel)
{
    if (!mActive || (mView != nullptr && !fromFirstPersonModel) || !name.EqualsNoCase(kSwitchEvent))
    {
        return false;
    }
    mEventFlag = 1;
    return true;
}

// Called at the dismount and again from Teardown. The saved weapon index and saved body serve as
// markers: once given back they are reset, and the second call passes over those parts.
void EmplacedGunAction::Release(bool switchWeapon)
{
    Actor* user = mUser.Get();
    if (user == nullptr)
    {
        return;
    }
    if (mSavedWeaponIndex != -1)
    {
        if (user->IsAlive())
        {
            mWantedWeaponIndex = mSavedWeaponIndex;
            if (switchWeapon)
            {
                if (mView != nullptr)
                {
                    mView->SelectWeapon(mSavedWeaponIndex);
                }
                else
                {
                    user->SelectWeapon(mSavedWeaponIndex);
                }
            }
        }
        else if (auto* humanoid = RttiCast<HumanoidActor>(user))
        {
            humanoid->SetHeldWeaponDrawn(false);
        }
        SetUserPitch(0.0f);
        mSavedWeaponIndex = -1;
    }
    user->SetHitTestMode(mSavedRayTestMode);
    if (mGun != nullptr)
    {
        mGun->SetVisible(true);
    }
    CoreObject* agent = user->FindAIAgent();
    AIMountedWeaponService* ai = AIMountedWeaponService::Get();
    // The reduced skills are cleared before the saved list is added, otherwise the kept ones would
    // be given twice. The gun's body is unbound from the user before the agent gets its own body
    // back.
    if (agent != nullptr && ai != nullptr && mSavedBody != nullptr)
    {
        ai->ClearSkills(agent);
        ai->AddSkills(agent, mSavedSkills);
        mSavedSkills.Clear(false);
        CoreObject* gunBody = mGun != nullptr ? mGun->GetAIBody() : nullptr;
        ai->BindBodyUser(gunBody, nullptr);
        ai->ClearWeaponState(gunBody);
        ai->SetBody(agent, mSavedBody.Get());
        mSavedBody = nullptr;
    }
}

// Ends the use from any state at once, without blends. Resetting mUser at the end makes a repeated
// call do nothing.
void EmplacedGunAction::Teardown()
{
    Actor* user = mUser.Get();
    if (user == nullptr)
    {
        return;
    }
    // The user's own weapon is selected before the copy is dropped below.
    Release(true);
    if (mView != nullptr)
    {
        SetFieldOfView(mSavedFieldOfView);
    }
    // The index stays -1 until step 1 of Update, so an action ended during the approach drops
    // nothing.
    if (mGunWeaponIndex >= 0 && user->IsAlive())
    {
        user->DropWeapon(mGunWeaponIndex);
    }
    // Equal ends place no limit. This reaches the mover through mUser, so it must come before
    // mUser is reset.
    SetHeadingLimits(0.0f, 0.0f, 0.0f);
    if (mGun != nullptr)
    {
        mGun->SetVisible(true);
        mGun->SetUseState(EmplacedGun::kUseFree);
    }
    mUser = nullptr;
    mGun = nullptr;
}

void EmplacedGunAction::PlaceUser(const Vector3& position, const Quaternion& rotation)
{
    if (mView != nullptr)
    {
        mView->Teleport(position, rotation, true);
    }
    else if (mUser != nullptr)
    {
        (void)mUser->Teleport(position, rotation, true);
    }
}

void EmplacedGunAction::SetUserPitch(float pitch)
{
    if (mView != nullptr)
    {
        mView->SetAimPitch(pitch);
    }
    else if (mUser != nullptr)
    {
        mUser->SetAimPitch(pitch);
    }
}

float EmplacedGunAction::GetUserPitch() const
{
    if (mView != nullptr)
    {
        return mView->GetAimPitch();
    }
    return mUser != nullptr ? mUser->GetAimPitch() : 0.0f;
}

// Bits are cleared first and then set, so a bit in both masks ends up set: 0x81 with set 0x8 and
// clear 0x80 gives 0x09. With a view, the humanoid is changed as well only when viewAndActor is
// true; without one it is changed either way.
void EmplacedGunAction::ChangeActionFlags(uint32_t set, uint32_t clear, bool viewAndActor)
{
    if (mView != nullptr)
    {
        mView->SetFlags((mView->GetFlags() & ~clear) | set);
        if (!viewAndActor)
        {
            return;
        }
    }
    if (auto* humanoid = RttiCast<HumanoidActor>(mUser.Get()))
    {
        humanoid->SetAnimationState((humanoid->GetAnimationState() & ~clear) | set);
    }
}

void EmplacedGunAction::SetFieldOfView(float degrees)
{
    if (GameSystemService* game = GameSystemService::Get())
    {
        game->SetBaseFieldOfView(degrees);
    }
}

// Without a game system this answers 75 degrees, so the saved value and the blend's start still
// have a usable number.
float EmplacedGunAction::GetFieldOfView() const
{
    GameSystemService* game = GameSystemService::Get();
    return game != nullptr ? game->GetBaseFieldOfView() : kDefaultFieldOfView;
}

// Takes radians. A user without a mover is left unlimited.
void EmplacedGunAction::SetHeadingLimits(float minimum, float maximum, float reference)
{
    if (ObjectMover* mover = mUser != nullptr ? mUser->GetMover() : nullptr)
    {
        mover->SetHeadingLimits(minimum, maximum, reference);
    }
}
