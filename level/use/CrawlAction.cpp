/*
 * Runs a crawl as a small state machine: mNextState holds the state asked for, and AdvanceState
 * makes it mState once mDelay has run out. The constructor puts the actor and its view in prone.
 * Update then waits for the actor to leave the crawl box, asks for the saved stance, waits for the
 * hands to finish and settles the controls before it returns false. The view may be null, so its
 * uses are guarded.
 */
#include "level/use/CrawlAction.h"

#include "base/containers/String.h"
#include "entity/control/ControlState.h"
#include "entity/humanoid/HumanoidActor.h"
#include "entity/view/FirstPerson.h"
#include "level/use/CrawlAreaInstance.h"
#include "level/use/UseHandsAnimation.h"

#include <cstring>

namespace
{

// The end is near: no walking on, and the crawl weapon in hand.
void SettleControls(ControlState& control, int weaponIndex)
{
    control.mMoving = ButtonPair();
    control.mForward = 0.0f;
    control.mStrafe = 0.0f;
    control.mWeaponIndex = weaponIndex;
}

} // namespace

// The stance is read in the initialiser list because the body overwrites it with prone; read
// later, the old stance would be lost.
CrawlAction::CrawlAction(HumanoidActor* actor, CrawlAreaInstance* area)
    : mView(FirstPerson::FindForActor(actor)), mActor(actor), mArea(area), mSavedStance(actor->GetStance())
{
    const int weapon = CrawlAreaInstance::ChooseCrawlWeapon(*actor);
    mHasCrawlWeapon = weapon != -1;
    mWeaponIndex = weapon != -1 ? weapon : actor->GetCurrentWeaponIndex();
    if (mView != nullptr)
    {
        mView->SetFlags(mView->GetFlags() | kCrawlFlag);
        mView->SetStance(FirstPerson::kStanceProne);
    }
    mActor->SetAnimationState(mActor->GetAnimationState() | kCrawlFlag);
    mActor->SetStance(HumanoidActor::kStanceProne);
}

CrawlAction::~CrawlAction()
{
    End();
}

String CrawlAction::GetAnimationSetName()
{
    return mState == kCrawling ? String("Crawl.") : String();
}

void CrawlAction::AdvanceState()
{
    if (mDelay < 1)
    {
        mState = mNextState;
    }
    else
    {
        mDelay -= 1;
    }
}

bool CrawlAction::Update(float)
{
    AdvanceState();
    if (!mRunning)
    {
        return false;
    }
    if (mState == kCrawling)
    {
        if (!OrientedBox::Contains(mArea->GetCrawlBox(), mActor->GetPosition()))
        {
            mActor->SetAnimationState(0);
            if (mView != nullptr)
            {
                mView->SetFlags(0);
            }
            if (mNextState != kLeaving)
            {
                // With no delay the AdvanceState below enters kLeaving at once, so control, move
                // stick and turning are refused from here on. The saved stance is first asked for
                // in the next update.
                mDelay = 0;
                mNextState = kLeaving;
                AdvanceState();
            }
        }
        return mRunning;
    }
    if (mState == kDone)
    {
        mRunning = false;
        return false;
    }
    if (mNextState == kLeaving)
    {
        (void)mActor->RequestStance(mSavedStance);
        if (mView != nullptr)
        {
            (void)mView->RequestStance(mSavedStance);
        }
    }
    else if (mNextState == kDone)
    {
        SettleControls(mActor->CurrentControlState(), mWeaponIndex);
        if (mView != nullptr)
        {
            SettleControls(mView->GetControlState(), mWeaponIndex);
        }
    }
    const String state = mView != nullptr ? UseHandsAnimation::Get().GetCurrentStateName(*mView) : String();
    if (std::strstr(state.GetText(), "Crawl.") == nullptr)
    {
        if (mView != nullptr && (mView->GetFlags() & kViewMovingFlag) != 0)
        {
            return mRunning;
        }
        if ((mActor->GetAnimationState() & kActorMovingFlag) == 0 && mNextState != kDone)
        {
            // The AdvanceState below takes the delay from 2 to 1, the next update takes it to 0
            // and settles the controls, and the one after that enters kDone. The test for kDone
            // above keeps the countdown from being restarted.
            mDelay = 2;
            mNextState = kDone;
            AdvanceState();
        }
    }
    return mRunning;
}
