/*
 * Carries a player over an obstacle with four blends that the constructor starts together and
 * Update steps: view pitch, heading, push and overall progress. The progress blend alone decides
 * how long the action runs. The \"Gravity On\" event can hand control back earlier, but it leaves
 * mRunning alone, so the remaining blends play on. End drops the actor and the view, after which
 * the next Update finishes the action.
 */
#include "level/use/VaultAction.h"

#include "base/containers/String.h"
#include "base/math/Quaternion.h"
#include "entity/actor/Actor.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/view/FirstPerson.h"
#include "level/use/Heading.h"
#include "level/use/UseHandsAnimation.h"

#include <cmath>

VaultAction::VaultAction(Actor* actor, const Vector3& forward, const Vector3& areaPosition, int32_t kind)
    : mActor(actor), mView(FirstPerson::FindForActor(actor)), mForward(forward), mAreaPosition(areaPosition)
{
    FirstPerson* view = mView.Get();
    // Read once, so the action asks for the same weapon throughout, even if the owner's index
    // changes meanwhile.
    mWeaponIndex = view != nullptr ? view->GetOwnerWeaponIndex() : -1;
    if (view == nullptr || actor == nullptr)
    {
        return;
    }
    if (ModelSetBinding* hands = view->GetBinding())
    {
        hands->SetVariable(kVaultVariable, 0.0f);
    }
    float length = 0.0f;
    Vector3 travel;
    if (!UseHandsAnimation::Get().MeasureState(*view, String("Vault"), length, travel))
    {
        // mRunning is still false here, which makes the first Update finish the action without
        // moving anyone.
        return;
    }
    mRunning = true;
    mKind = kind;
    const Vector3 toArea = mAreaPosition - actor->GetPosition();
    // The hands' animation covers travel.y by itself, so the push supplies only the rest: 1.2 m to
    // the centre plane with 0.9 m of travel leaves 0.3 m.
    const float along = std::fabs(Vector3::Dot(mForward, toArea)) - travel.y;
    const Vector3 side(-mForward.y, mForward.x, mForward.z);
    // For a level forward, side is a quarter turn from it. With forward (0, 1, 0) and the centre
    // 0.4 m along +X, side is (-1, 0, 0) and lateral -0.2, which moves the player 0.2 m along +X.
    const float lateral = 0.5f * Vector3::Dot(side, toArea);
    mMove.Start(Vector3::Zero, mForward * along + Vector3(0.0f, 0.0f, kLift) + side * lateral, kBlendSeconds);
    mTurn.Start(actor->GetYaw(), HeadingOfDirection(mForward), kBlendSeconds);
    mViewPitch.Start(actor->GetAimPitch(), 0.0f, kBlendSeconds);
    // The 0.8 counts twice: a 1 s state runs for 0.8 s, and Update reports the landing once
    // progress passes 0.8 of that, at 0.64 s.
    mProgress.Start(0.0f, 1.0f, kLandingProgress * length);
    // Added to the bits already set, so other pending view events survive.
    view->SetEventFlags(view->GetEventFlags() | kVaultEvent);
}

VaultAction::~VaultAction()
{
    End();
}

void VaultAction::Place(const Vector3& position, const Quaternion& rotation)
{
    if (FirstPerson* view = mView.Get())
    {
        view->Teleport(position, rotation, false);
    }
    else if (Actor* actor = mActor.Get())
    {
        (void)actor->Teleport(position, rotation, false);
    }
}

bool VaultAction::Update(float dt)
{
    Actor* actor = mActor.Get();
    if (!mRunning || actor == nullptr)
    {
        mRunning = false;
        mFinished = true;
        return false;
    }
    if (mViewPitch.mActive)
    {
        const float pitch = mViewPitch.Step(dt);
        if (FirstPerson* view = mView.Get())
        {
            view->SetAimPitch(pitch);
        }
    }
    if (mTurn.mActive)
    {
        Place(actor->GetPosition(), RotationAboutVertical(mTurn.Step(dt)));
    }
    if (mMove.mActive)
    {
        // The blend's value is the share of the push due so far; what is left of it is the next target, so the
        // steps add up to the whole push.
        const Vector3 step = mMove.Step(dt);
        Place(actor->GetPosition() + step, actor->GetRotation());
        // With a push P and steps of 0.1 s the fractions are about 0, 0.2, 0.4 and so on, giving
        // moves of 0, 0.2 P and 0.32 P. The last step has fraction 1 and takes all that remains.
        // This needs mFrom to stay zero.
        mMove.mTo = mMove.mTo - step;
    }
    const float progress = mProgress.Step(dt);
    mRunning = mProgress.mActive;
    if (mRunning && progress > kLandingProgress)
    {
        mLanding = true;
    }
    if (!mRunning)
    {
        mFinished = true;
    }
    return mRunning;
}

bool VaultAction::HandleAnimationEvent(const String& name, bool)
{
    if (!(name == "Gravity On"))
    {
        return false;
    }
    mLanding = true;
    mFinished = true;
    mCanFire = true;
    return true;
}

// Once both are null a second call does nothing, so the destructor may call this after an explicit
// End.
void VaultAction::End()
{
    if (mActor && mView)
    {
        mActor = nullptr;
        mView = nullptr;
    }
}
