#pragma once

#include "anim/player/AnimationPlayer.h"
#include "anim/statemachine/AnimationStateInterface.h"
#include "base/math/Vector.h"

#include <map>
#include <memory>
#include <string>

class AnimationStateMachine;
class AnimationStateManager;
class Pose;

// A figure driven by an animation state machine through an animation player, as an animated entity binds them: the
// machine's start and stop messages become the player's commands, its questions about durations are answered from
// the player's instances, and its named questions from a table. One Frame updates the machine, then the player, then
// writes the pose. Main thread only.
class StateMachineBinding : public AnimationStateInterface
{
public:
    // The manager must outlive the binding; the pose is the figure's, with its skeleton set.
    StateMachineBinding(AnimationStateManager* manager, Pose* pose);
    ~StateMachineBinding() override;
    StateMachineBinding(const StateMachineBinding&) = delete;
    StateMachineBinding& operator=(const StateMachineBinding&) = delete;

    // One frame of dt seconds; false when the machine has no state to be in.
    bool Frame(float dt);

    void SetAnswer(const std::string& question, bool answer) { mAnswers[question] = answer; }
    AnimationStateMachine* GetMachine() const { return mMachine.get(); }
    AnimationPlayer& GetPlayer() { return mPlayer; }
    const Vector3& GetRootMotion() const { return mRootMotion; }
    int GetStateChanges() const { return mStateChanges; }

    void DoExpression(MsgDoExpression& message) override;
    void StartAnimation(MsgStartAnimation& message) override;
    void StopAnimation(MsgStopAnimation& message) override;
    void StartSound(MsgStartSound& message) override;
    void EnterAnimState(MsgEnterAnimState& message) override;
    void LeaveAnimState(MsgLeaveAnimState& message) override;
    void AbortAnimState(MsgAbortAnimState& message) override;
    void GetAnimationInstance(MsgGetAnimationInstance& message) override;
    void HandleEvent(MsgEvent& message) override;

private:
    AnimationStateManager* mManager;
    std::unique_ptr<AnimationStateMachine> mMachine;
    Pose* mPose;
    AnimationPlayer mPlayer;
    Vector3 mRootMotion;
    std::map<std::string, bool> mAnswers;
    int mStateChanges = 0;
};
