#pragma once

#include "anim/statemachine/ExternalAnimationEvent.h"
#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "core/object/ClassRegistration.h"
#include "core/streaming/Resource.h"

#include <cstdint>

class AnimationCollectionResource;
class AnimationState;
class AnimationStateInstance;
class AnimationStateInterface;
class AnimationStateMachine;
class MsgInit;
class StateSwitch;

// The shared definition of one animation state machine: its states, the state entered first, the names of the
// owner's questions and of the machine's variables (both kept in strcmp order once initialised), and events it adds
// to its animations. Every owner that runs the machine gets its own AnimationStateMachine from CreateInstance and
// drives it with Update once per frame; the manager sends the owner, through its AnimationStateInterface, what to
// start, stop and blend, with itself as sender.
//
// While loaded (Load after the level is initialised, Unload when it ends or the manager goes), the sounds of every
// animation the manager reaches live in slots of the shared AnimationSoundTable, one use per manager, so that an
// animation several managers share keeps its sounds until the last of them unloads. Main thread only.
class AnimationStateManager : public Resource
{
    DROVMARK_DECLARE_CLASS(AnimationStateManager)

public:
    static constexpr uint32_t kClassFlags = 0x1014;
    // Sub-steps of one update: the rest of a frame in which more states change is dropped.
    static constexpr int kMaxSubSteps = 11;
    // Less of the frame than this left over is not stepped.
    static constexpr float kMinimumStep = 0.000001f;

    AnimationStateManager();
    ~AnimationStateManager() override;

    uint32_t GetMemorySize() override;
    void ReplaceReferences(CoreObject* oldObject, CoreObject* newObject) override;
    void CollectReferences(Array<CoreObject*>& objects) override;

    // A machine for the owner: no state yet, one variable at 0 per variable name.
    AnimationStateMachine* CreateInstance(AnimationStateInterface* owner);
    using Resource::CreateInstance;
    // The first state whose object name is the name, or null.
    AnimationState* FindByName(const String& name) const;
    // Enters the default state (the first state, kept as the default, when none is set) without messages and tells
    // the owner to start its animation; true at once when the machine has a state. False without any state.
    bool EnterDefaultState(AnimationStateMachine* machine);
    // Takes the sounds of the reachable animations' sound events into the sound table, and back; each only once.
    void Load();
    void Unload();
    bool IsLoaded() const { return !mHeldSlots.IsEmpty(); }
    // Advances the machine by dt seconds, cutting the step wherever its root track changes state. False when the
    // machine has no state and none can be entered.
    bool Update(AnimationStateMachine* machine, float dt);
    // The two steps of one sub-step on the concurrent tracks, in this order.
    void StartTracks(AnimationStateMachine* machine, float t0, float t1, float consumed);
    void UpdateTracks(AnimationStateMachine* machine, float t0, float t1, float consumed);
    // Gives back every concurrent track of the machine without telling its owner: for moving a machine's run over to
    // another definition, which starts its own tracks afresh.
    static void ReleaseTracks(AnimationStateMachine* machine);

    const Array<String>& GetExpressionNames() const { return mExpressionNames; }
    const Array<String>& GetVariableNames() const { return mVariableNames; }
    void SetExpressionNames(const Array<String>& names) { mExpressionNames = names; }
    void SetVariableNames(const Array<String>& names) { mVariableNames = names; }
    AnimationState* GetDefaultState() const { return mDefaultState.Get(); }
    void SetDefaultState(AnimationState* state);
    const Array<AnimationState*>& GetStates() const { return mStates; }
    // Appends a state (counted).
    void AddState(AnimationState* state);
    Array<ExternalAnimationEvent>& GetTextEvents() { return mTextEvents; }
    Array<ExternalAnimationSoundEvent>& GetSoundEvents() { return mSoundEvents; }
    const Array<int32_t>& GetHeldSlots() const { return mHeldSlots; }
    // The collection of every animation the machine plays ("AllAnims"), or null.
    AnimationCollectionResource* GetAllAnims() const { return mAllAnims.Get(); }

    // The initialisation of MsgInit: external events into their animations, name lists sorted.
    void Initialise();

private:
    void OnInit(MsgInit& message);
    // The transition switch of the state that fires in the step from start (-1 for none), its offset held inside the
    // step.
    int FindTransition(AnimationState* state, AnimationStateMachine* machine, float start, float step, float& offset);
    void RootTransition(AnimationStateMachine* machine, int switchIndex, float offset, float consumed);
    // The sound events of every animation the manager reaches through references.
    Array<AnimationSoundEvent*> CollectReachableSoundEvents();

    Array<ExternalAnimationSoundEvent> mSoundEvents;
    Array<ExternalAnimationEvent> mTextEvents;
    Counted<AnimationState> mDefaultState;
    // Counted by the reference list attribute that writes it (and by AddState); the destructor gives the references
    // back through CountedLists.h.
    Array<AnimationState*> mStates;
    bool mDo3DSound = false;
    Array<int32_t> mHeldSlots;
    Counted<AnimationCollectionResource> mAllAnims;
    Array<String> mExpressionNames;
    Array<String> mVariableNames;
    // The sub-step cap was reported once; data that hits it every frame would otherwise flood the report.
    bool mReportedSubStepCap = false;
};
