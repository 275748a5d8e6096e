#pragma once

#include "anim/statemachine/AnimationEvent.h"
#include "anim/statemachine/StateSwitch.h"
#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "core/object/ClassRegistration.h"
#include "core/streaming/Resource.h"

#include <cstdint>

class AnimationResource;
class AnimationStateInstance;
class AnimationStateManager;
class MsgPostLoad;

// One state of an animation state machine: the animation played while a track is in it, the texts sent to the owner
// when a track enters, leaves or is cut short in it, its own timed text and sound events, and its switches, kept
// sorted (ascending by StateSwitch::operator<) after loading and after every `Switches` write. Switches hold counted
// references between states, so a state empties its switches when it leaves the object database; otherwise a cycle
// of states would keep itself alive. Loaded with its level's objects. Main thread only.
class AnimationState : public Resource
{
    DROVMARK_DECLARE_CLASS(AnimationState)

public:
    static constexpr uint32_t kClassFlags = 0x100f;

    AnimationState() = default;
    ~AnimationState() override;

    // The object, its switches with their conditions, and the capacity of the event, sound and substate arrays.
    uint32_t GetMemorySize() override;
    void OnRemovedFromDatabase(ObjectDatabase* database) override;

    // Sorts the switches unless every one is already strictly below the next.
    void SortSwitches();
    // Copies the switches in, exactly as many as given, and sorts them.
    void SetSwitches(const Array<StateSwitch>& switches);
    // The switch of the kind that fires while the state time moves from t0 to t1, tried from the last to the first;
    // offset receives the seconds after t0 at which it fires. -1 when none fires. The track must have an interface.
    int FindSwitch(AnimationStateManager* manager, AnimationStateInstance* track, int32_t kind, float& offset, float t0,
                   float t1);
    // The highest index whose switch leads to the target, or -1.
    int FindSwitchTo(const AnimationState* target) const;
    // Sends the state's own text events, and sound starts, that fall in [t0, t1) to the track's owner.
    void FireEvents(AnimationStateManager* manager, AnimationStateInstance* track, float t0, float t1);
    void FireSounds(AnimationStateManager* manager, AnimationStateInstance* track, float t0, float t1);

    AnimationResource* GetAnimation() const { return mAnimation.Get(); }
    // Holds the new animation (counted) and gives back the old one.
    void SetAnimation(AnimationResource* animation);
    const Array<StateSwitch>& GetSwitches() const { return mSwitches; }
    Array<AnimationEvent>& GetEvents() { return mEvents; }
    Array<AnimationSoundEvent>& GetSounds() { return mSounds; }
    const String& GetEnterMessage() const { return mEnterMessage; }
    const String& GetLeaveMessage() const { return mLeaveMessage; }
    const String& GetAbortMessage() const { return mAbortMessage; }
    void SetMessages(const String& enter, const String& leave, const String& abort);

private:
    void OnPostLoad(MsgPostLoad& message);
    void SetSwitchesAttribute(const Array<StateSwitch>& switches, int reason);
    // The seconds of the animation as the owner plays it for this state (one question to the owner), else its length
    // for the track.
    float GetDurationFor(AnimationStateManager* manager, AnimationStateInstance* track);

    Counted<AnimationResource> mAnimation;
    Array<StateSwitch> mSwitches;
    Array<AnimationEvent> mEvents;
    Array<AnimationSoundEvent> mSounds;
    String mEnterMessage;
    String mLeaveMessage;
    String mAbortMessage;
    // Counted by the reference list attribute that writes it; the destructor gives the references back through
    // CountedLists.h.
    Array<AnimationState*> mSubstates;
};
