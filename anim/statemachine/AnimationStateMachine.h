#pragma once

#include "anim/statemachine/AnimationStateInstance.h"
#include "base/containers/Array.h"
#include "base/containers/Counted.h"

// One owner's run of an animation state machine: the root track, the concurrent tracks that start switches of the
// root's state began beside it (counted), and one float per variable name of the manager, in the same order. Made by
// AnimationStateManager::CreateInstance; the owner keeps it by plain pointer and deletes it when it builds another.
// Main thread only.
class AnimationStateMachine : public AnimationStateInstance
{
public:
    AnimationStateMachine(AnimationStateInterface* owner, AnimationStateManager* manager, int variableCount);
    // Releases every concurrent track.
    ~AnimationStateMachine() override;

    // An index outside the variables is ignored: owners map their own numbers, and a stale map must not write past.
    void SetVariable(int index, float value);
    float GetVariable(int index) const override;
    int GetVariableCount() const { return mVariables.GetCount(); }
    int GetTrackCount() const { return mTracks.GetCount(); }
    AnimationStateInstance* GetTrack(int index) const { return mTracks[index].Get(); }

private:
    friend class AnimationStateManager;

    // Gives back every concurrent track.
    void ReleaseTracks();

    Array<Counted<AnimationStateInstance>> mTracks;
    Array<float> mVariables;
};
