#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "base/math/Matrix.h"
#include "entity/actor/ActorAction.h"
#include "level/use/TimedBlend.h"
#include "level/use/UseTimeOut.h"

#include <cstdint>

class HumanoidActor;
class CoreObject;
class PeekAreaInstance;

// One use of a peek area: the actor glides onto the peek transform (0.15 s and one update), waits until it wears the
// "Peek." model set of its weapon, waits for the hands' "Allow CoverDirection Change", then peeks: it is held on the
// cover's face and leans left, right or over with the peek button and the lean value as far as the area's resource
// permits, firing only while leaning fully out; a second Action press leaves, and the use ends after the hands'
// "System Switch". An AI user's skills are swapped for the kept and peek skills and its body for the area's peek
// body for the time of the use. A model set that is still not worn after the safety time-out ends the use. The
// action ends in the update its actor dies, with the actor's weapon functions reset. Main thread only.
class PeekAction : public ActorAction
{
public:
    enum State : int32_t
    {
        kGliding = 0,
        kSwitching = 1,
        kWaiting = 2,
        kPeeking = 3,
        kLeaving = 4,
        kEnding = 5,
        kStopped = 6,
    };
    // The lean codes of the peek button and the lean value: left, right, over (full and partial), none.
    enum LeanCode : int32_t
    {
        kLeanLeftFull = 1,
        kLeanLeftPartial = 2,
        kLeanNone = 3,
        kLeanOverPartial = 4,
        kLeanOverFull = 5,
        kLeanRightPartial = 6,
        kLeanRightFull = 7,
    };
    // The actor's animation-state bits: peeking, leaning partly, leaning fully.
    static constexpr uint32_t kPeekingBit = 0x4000;
    static constexpr uint32_t kPartialLeanBit = 0x8000;
    static constexpr uint32_t kFullLeanBit = 0x10000;
    // "Cover Direction".
    static constexpr int kCoverDirectionVariable = 29;
    static constexpr float kGlideSeconds = 0.15f;

    // peek: where the actor stands to peek, facing the cover.
    PeekAction(HumanoidActor* actor, PeekAreaInstance* area, const Matrix4x4& peek);
    ~PeekAction() override;

    bool Update(float dt) override;
    String GetAnimationSetName() override;
    bool AllowsFiring(int) override { return mState == kPeeking && mFullLean; }
    bool HandleAnimationEvent(const String& name, bool fromHands) override;
    bool AllowsButtons() override { return mState == kPeeking; }
    bool AllowsStanceChange() override { return true; }
    int GetWantedWeaponIndex() override { return mWeaponIndex; }
    void End() override { Stop(); }
    void Stop();

    // The lean code of a lean value with the peek button held.
    static int32_t LeanCodeOf(float lean);

    int32_t GetState() const { return mState; }
    bool IsRunning() const { return mRunning; }
    bool IsFullLean() const { return mFullLean; }
    float GetCoverDirection() const { return mCoverDirection; }
    bool IsDirectionChangeAllowed() const { return mDirectionChangeAllowed; }
    const String& GetModelSetName() const { return mModelSetName; }
    const TransformBlend& GetGlide() const { return mGlide; }

private:
    void SetState(int32_t state);
    void Place(const Matrix4x4& placement);
    void Peek();
    void InstallAISkills();
    void RestoreAISkills();

    bool mRunning = false;
    Counted<PeekAreaInstance> mArea;
    int32_t mState = kStopped;
    float mTime = 0.0f;
    Counted<HumanoidActor> mActor;
    TransformBlend mGlide;
    bool mSwitchSeen = false;
    bool mFullLean = false;
    int mWeaponIndex = -1;
    String mModelSetName;
    bool mDirectionChangeAllowed = true;
    float mCoverDirection = 0.0f;
    // The binding's rate was taken over: Stop gives it back.
    bool mStarted = false;
    float mSavedAnimationRate = -1.0f;
    Array<Counted<CoreObject>> mSavedSkills;
    Counted<CoreObject> mSavedBody;
    UseTimeOut mTimeOut;
};
