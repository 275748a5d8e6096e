#pragma once

#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "base/math/Quaternion.h"
#include "base/math/Vector.h"
#include "entity/actor/ActorAction.h"
#include "level/use/TimedBlend.h"
#include "level/use/UseTimeOut.h"

#include <cstdint>

class FirstPerson;
class HumanoidActor;

// What the ladder and rope climbs share: the climber and its first-person view (both counted), the hands' use set
// found for the climb and the weapon indexes, the hands' "Begin Stow" and "System Switch" events, the hands'
// conditions the climbs raise and clear on the view, the whole-unit snap of a climbing height, the glide onto the
// climbable and the safety time-out of every wait on the hands. The climb's own travel is the hands animation's root
// motion, which the view applies to its owner; a climb places the actor only at the start and the end and keeps it
// between the bottom and the top. A climb without a view ends at its first update. Main thread only.
class ClimbAction : public ActorAction
{
public:
    // The view's hands-motion bits (its flag word) and one-shot hands events (its event word) the climbs raise.
    static constexpr uint32_t kStow = 0x8;
    static constexpr uint32_t kArm = 0x200;
    static constexpr uint32_t kMoveDown = 0x400;
    static constexpr uint32_t kMoveUp = 0x800;
    static constexpr uint32_t kMountBottom = 0x800;
    static constexpr uint32_t kMountTop = 0x1000;
    static constexpr uint32_t kDismountBottom = 0x2000;
    static constexpr uint32_t kDismountTop = 0x4000;
    // The climber's mover modes: free of collision tests on the climbable, sliding when it walks again.
    static constexpr int32_t kClimbingMoveMode = 3;
    static constexpr int32_t kWalkingMoveMode = 1;
    // The segment query below a dismount point sees only this collision group.
    static constexpr uint32_t kDismountGroupMask = 0x04000000;

    ~ClimbAction() override = default;

    // The climb's sequence: Start, the glide, the switch of the hands, the mount, climbing, the dismount and the
    // switch back, each state's own part given by the climb; false once it has ended.
    bool Update(float dt) final;

    // With the flag set (an event of the hands): "System Switch" is taken, "Begin Stow" is noted and passed on; names
    // compare without regard to case.
    bool HandleAnimationEvent(const String& name, bool fromHands) override;
    int GetWantedWeaponIndex() override { return mWeaponIndex; }
    void End() override { Stop(); }
    // Puts the climber back on its feet; runs once (the destructor runs it too).
    virtual void Stop() = 0;

    int32_t GetState() const { return mState; }
    const Vector3& GetTarget() const { return mTarget; }
    const String& GetHandsAnimName() const { return mHandsAnimName; }
    HumanoidActor* GetActor() const { return mActor.Get(); }

    // bottom + the whole units of (z clamped to [bottom, top]) - bottom, rounded to the nearest.
    static float Snap(float z, float bottom, float top);

protected:
    // The state codes of a climb's sequence after Start (0).
    struct States
    {
        int32_t mApproach;
        int32_t mSwitchHands;
        int32_t mMount;
        int32_t mClimb;
        int32_t mDismount;
        int32_t mSwitchBack;
    };
    // How a climb glides and mounts: over the length of the hands' animation or of the climber's own, and whether
    // its placements clear the climber's velocity.
    struct Timing
    {
        bool mOwnModelLength;
        bool mClearVelocity;
    };

    // The hands kind of the climbable (1 ladder, 2 rope) and the prefix of the hands' set ("Ladder.", "Rope.").
    ClimbAction(HumanoidActor* actor, int handsKind, const char* setPrefix, const States& states, const Timing& timing);

    // The climbable is still held.
    virtual bool HasClimbable() const = 0;
    // Start's own part, after the stow is raised and the climber is held by the climbable: where it glides to.
    virtual void Begin() = 0;
    // The heading the glide turns the climber to.
    virtual float GetApproachHeading() const = 0;
    // The mount's own part, once the hands show the climb's set: the weapon's limits, the mount event and variable,
    // the climber on the climbable.
    virtual void Mount() = 0;
    // One update of climbing, after the move conditions are cleared.
    virtual void Climb(float dt) = 0;
    // Each update of the dismount before "System Switch"; and the leaving itself when it has come.
    virtual void Dismounting(float dt) = 0;
    virtual void Leave() = 0;

    void RaiseMotion(uint32_t bits);
    void ClearMotion(uint32_t bits);
    void RaiseEvent(uint32_t bits);
    void SetHandsVariable(int id, float value);
    // FirstPerson::Teleport of the owner.
    void Place(const Vector3& position, const Quaternion& rotation, bool clearVelocity);
    // The actor's height brought back into [mBottom, mTop], its x, y and orientation kept.
    void KeepWithinHeight(bool clearVelocity);
    // The point below a dismount point: the ground within 0.5 above it when the collision world has some, else the
    // point itself; then raised by the lift.
    static Vector3 GroundAt(const Vector3& point, float lift);
    // One update of a wait on the hands; true once it has lasted beyond the safety time-out (reported).
    bool WaitTimedOut(float dt, const char* awaited);
    // A new state: its waits start from nothing.
    void EnterState(int32_t state);
    // The glide's blend from 0 to 1 over the length (0 or less: one instant step).
    void StartBlend(float length);
    // The length of the animation the hands play now, or the climber's own model's.
    float CurrentLength() const;

private:
    // One update of the glide onto the climbable: it starts on "Begin Stow" over the current animation's length,
    // moves the actor from where it stood to mTarget, turns it to the heading and levels the view. True in the
    // update it ends, when the hands are told to stop stowing, share the scene's depth and take the climb's weapon.
    bool StepApproach(float dt);
    void StepSwitchHands(float dt);
    // One update of the mount, which lasts the current animation's length; true once it has.
    bool StepMount(float dt);
    void StepDismount(float dt);
    // The last state: running while the hands still show the climb's set.
    void StepSwitchBack(float dt);

    const char* mSetPrefix;
    States mStates;
    Timing mTiming;

protected:
    bool mRunning = true;
    int32_t mState = 0;
    Counted<HumanoidActor> mActor;
    Counted<FirstPerson> mView;
    String mHandsAnimName;
    int mHandsWeaponIndex = -1;
    int mSavedWeaponIndex = -1;
    int mWeaponIndex = -1;
    float mBottom = 0.0f;
    float mTop = 0.0f;
    Vector3 mTarget;
    Vector3 mStartPosition;
    Quaternion mStartOrientation = Quaternion::Identity;
    float mStartPitch = 0.0f;
    bool mSystemSwitch = false;
    bool mBeginStow = false;
    // The glide and the mount: mBlendStarted tells a blend of length 0 from one not begun.
    FloatBlend mApproachBlend;
    bool mBlendStarted = false;
    UseTimeOut mTimeOut;
};
