/*
 * Drives state machines through a frame and sends their owners the messages that follow from it.
 * Update enters the default state if needed, then cuts the frame into sub-steps that end where a
 * root transition falls; each starts concurrent tracks, advances them, fires the root state's
 * events and then changes the root state. These steps share the machine's track list and give
 * delays from the frame's start. Initialise must run before variables are looked up, since it
 * sorts the names. Load and Unload move sounds between the events and the shared sound table.
 */
#include "anim/statemachine/AnimationStateManager.h"

#include "anim/statemachine/AnimationCollectionResource.h"
#include "anim/statemachine/AnimationMessages.h"
#include "anim/statemachine/AnimationResource.h"
#include "anim/statemachine/AnimationSoundTable.h"
#include "anim/statemachine/AnimationState.h"
#include "anim/statemachine/AnimationStateInterface.h"
#include "anim/statemachine/AnimationStateMachine.h"
#include "base/system/Report.h"
#include "core/object/CountedLists.h"
#include "core/object/ListAttributes.h"
#include "core/object/MsgBase.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

DROVMARK_DEFINE_CLASS(AnimationStateManager, Resource)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
    DROVMARK_RELATION(MsgInit, AnimationState);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("AllAnims", AnimationCollectionResource, DROVMARK_MEMBER(mAllAnims));
    DROVMARK_ATTRIBUTE_CATEGORY("Animation");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("DefaultState", AnimationState, DROVMARK_MEMBER(mDefaultState));
    DROVMARK_RESOURCE_REFERENCE_LIST_ATTRIBUTE("States", AnimationState, DROVMARK_MEMBER(mStates));
    DROVMARK_LIST_ATTRIBUTE(StringListAttribute, "Expression Names", DROVMARK_MEMBER(mExpressionNames));
    DROVMARK_LIST_ATTRIBUTE(StringListAttribute, "Variable Names", DROVMARK_MEMBER(mVariableNames));
    // Both event lists are only a staging place: Initialise hands their entries to the animations
    // and empties them.
    DROVMARK_RECORD_ARRAY_ATTRIBUTE("Sound Events", ExternalAnimationSoundEvent,
                                    ExternalAnimationSoundEvent::kFileWidth, DROVMARK_MEMBER(mSoundEvents));
    DROVMARK_RECORD_ARRAY_ATTRIBUTE("Text Events", ExternalAnimationEvent, ExternalAnimationEvent::kFileWidth,
                                    DROVMARK_MEMBER(mTextEvents));
    DROVMARK_ATTRIBUTE_CATEGORY("Sounds");
    DROVMARK_BOOL_ATTRIBUTE("Do 3D Sound", mDo3DSound, false);
}

namespace
{
constexpr const char* kReportCategory = "Animation";

bool ByText(const String& a, const String& b)
{
    return std::strcmp(a.GetText(), b.GetText()) < 0;
}

// An event offset kept inside the part of the step it belongs to: data whose condition reports an offset outside it
// must neither move a track's time backward nor past the frame.
float ClampOffset(float offset, float span)
{
    // With a span of 0.03, an offset of 0.05 becomes 0.03 and -0.01 becomes 0; NaN fails the
    // comparison and becomes 0 too.
    return offset >= 0.0f ? std::min(offset, span) : 0.0f;
}

// A negative start offset begins the animation part way in: -0.2 gives a start time of 0.2. A
// positive one gives 0 here and lengthens the start's delay in StartTracks and RootTransition
// instead.
float StartTimeOf(const BlendInfo& blend)
{
    return blend.mStartOffset < 0.0f ? -blend.mStartOffset : 0.0f;
}

// The start record fields every switch-driven start takes from its switch.
void FillFromSwitch(AnimationStartRecord& record, const StateSwitch& entry)
{
    // The target is used unchecked, so callers rule out a null one first. They also fill in the
    // track, the delay and the concurrent flag themselves.
    record.mAnimation = entry.GetTarget()->GetAnimation();
    record.mTargetState = entry.GetTarget();
    record.mStartTime = StartTimeOf(entry.mBlend);
    record.mBlendTime = entry.mBlend.mBlendTime;
    record.mAtBlendStart = entry.mBlend.mAtBlendStart;
    record.mStartFlags = entry.mBlend.mStartFlags;
    record.mBlendMode = entry.mBlend.mBlendMode;
    record.mTrackDescription = entry.mTrackDescription;
}

// A concurrent track that survives a root transition, rebuilt under the new root state.
struct CarryOver
{
    // Index of the matching switch in the new root state, not the old one, so that StartTracks
    // later recognises the track as already begun.
    int32_t mSwitchIndex = -1;
    // Not always the switch at that index: for a track that had moved on, it can be the follow-up
    // switch, whose target is the state to resume.
    StateSwitch mSwitch;
    float mTime = 0.0f;
    AnimationState* mState = nullptr;
};

// Ends the track at index k unless the owner's handlers moved it. It leaves the list before its reference goes: its
// destructor must not find itself still listed.
void RemoveTrack(Array<Counted<AnimationStateInstance>>& tracks, int k, const AnimationStateInstance* track)
{
    if (k < tracks.GetCount() && tracks[k] == track)
    {
        Counted<AnimationStateInstance> ended = std::move(tracks[k]);
        tracks.RemoveAt(k);
    }
}
} // namespace

// Out of line, where the held classes are complete.
AnimationStateManager::AnimationStateManager() = default;

AnimationStateManager::~AnimationStateManager()
{
    // Must come first: it finds the sound events by walking the references that the lines below
    // give up.
    Unload();
    mExpressionNames.Clear(false);
    mVariableNames.Clear(false);
    mAllAnims = nullptr;
    mHeldSlots.Clear(false);
    ReleaseAll(mStates);
    mDefaultState = nullptr;
    mTextEvents.Clear(false);
    mSoundEvents.Clear(false);
}

uint32_t AnimationStateManager::GetMemorySize()
{
    // Counts capacity, not entries in use, at one pointer per name or state: capacities of 4, 2
    // and 10 add 16 pointers, which is 128 bytes on a 64-bit build.
    size_t handles = static_cast<size_t>(mExpressionNames.GetCapacity()) +
                     static_cast<size_t>(mVariableNames.GetCapacity()) + static_cast<size_t>(mStates.GetCapacity());
    return static_cast<uint32_t>(
        sizeof(*this) + static_cast<size_t>(mSoundEvents.GetCapacity()) * sizeof(ExternalAnimationSoundEvent) +
        static_cast<size_t>(mTextEvents.GetCapacity()) * sizeof(ExternalAnimationEvent) + handles * sizeof(void*));
}

void AnimationStateManager::ReplaceReferences(CoreObject* oldObject, CoreObject* newObject)
{
    // The sound table's slots keep their sounds: a replaced sound reaches the table when the events take it back.
    Resource::ReplaceReferences(oldObject, newObject);
}

void AnimationStateManager::CollectReferences(Array<CoreObject*>& objects)
{
    Resource::CollectReferences(objects);
    // Once Load has run, the events no longer point at their sounds, so the manager reports them
    // through its slots.
    for (int32_t slot : mHeldSlots)
    {
        Resource* sound = AnimationSoundTable::IsSlotUsed(slot) ? AnimationSoundTable::Get(slot) : nullptr;
        if (sound != nullptr)
        {
            objects.Add(sound);
        }
    }
}

void AnimationStateManager::SetDefaultState(AnimationState* state)
{
    mDefaultState.Reset(state);
}

void AnimationStateManager::AddState(AnimationState* state)
{
    AddCounted(mStates, state);
}

void AnimationStateManager::OnInit(MsgInit&)
{
    Initialise();
}

void AnimationStateManager::Initialise()
{
    // An event without an animation is dropped, since the lists are emptied afterwards.
    for (const ExternalAnimationEvent& event : mTextEvents)
    {
        if (event.GetAnimation() != nullptr)
        {
            event.GetAnimation()->GetEvents().Add(static_cast<const AnimationEvent&>(event));
        }
    }
    for (const ExternalAnimationSoundEvent& event : mSoundEvents)
    {
        if (event.GetAnimation() != nullptr)
        {
            event.GetAnimation()->GetSounds().Add(static_cast<const AnimationSoundEvent&>(event));
        }
    }
    // Emptied, so that a second initialisation adds nothing.
    mTextEvents.Clear(false);
    mSoundEvents.Clear(false);
    for (Array<String>* names : {&mExpressionNames, &mVariableNames})
    {
        // Variable indices are positions in this sorted order: Speed, Aim becomes Aim at 0 and
        // Speed at 1. An index taken before the sort can name another variable afterwards.
        std::sort(names->begin(), names->end(), ByText);
        for (const String& name : *names)
        {
            name.GetHash();
        }
    }
}

AnimationStateMachine* AnimationStateManager::CreateInstance(AnimationStateInterface* owner)
{
    // The number of variables is fixed here. A name added later has no slot, so setting it is
    // ignored and reading it gives 0.
    return new AnimationStateMachine(owner, this, mVariableNames.GetCount());
}

AnimationState* AnimationStateManager::FindByName(const String& name) const
{
    name.GetHash();
    // The first match in list order wins when two states share a name.
    for (AnimationState* state : mStates)
    {
        if (state != nullptr && state->GetName() == name)
        {
            return state;
        }
    }
    return nullptr;
}

// Puts a machine without a state into the default state; false means that there is no state to
// enter.
bool AnimationStateManager::EnterDefaultState(AnimationStateMachine* machine)
{
    if (machine->mCurrentState != nullptr)
    {
        return true;
    }
    if (mDefaultState == nullptr)
    {
        // The first state that is there: a null entry from data cannot be entered.
        AnimationState* const* first =
            std::find_if(mStates.begin(), mStates.end(), [](const AnimationState* state) { return state != nullptr; });
        if (first == mStates.end())
        {
            return false;
        }
        // The pick is stored, so later machines start in the same state.
        SetDefaultState(*first);
    }
    // Entered without notify: the owner gets the start message below but no enter text.
    machine->SetState(mDefaultState.Get(), false, 0.0f);
    machine->ReleaseTracks();
    if (machine->mInterface != nullptr)
    {
        MsgStartAnimation start(this, nullptr);
        start.mStart.mAnimation = mDefaultState->GetAnimation();
        start.mStart.mTrack = machine;
        start.mStart.mTargetState = mDefaultState.Get();
        machine->mInterface->StartAnimation(start);
    }
    return true;
}

void AnimationStateManager::ReleaseTracks(AnimationStateMachine* machine)
{
    machine->ReleaseTracks();
}

// Walks the objects reachable from this manager, breadth first, and gathers the sound events of
// the animations among them. The pointers lead into the animations' own lists, so use them before
// such a list changes.
Array<AnimationSoundEvent*> AnimationStateManager::CollectReachableSoundEvents()
{
    Array<CoreObject*> objects;
    // Seeded with the manager itself; an object already seen is not added again, which is what
    // ends the walk on reference cycles.
    std::unordered_set<CoreObject*> seen{this};
    objects.Add(this);
    Array<CoreObject*> references;
    // The list grows while it is walked, so the count is read afresh on each pass.
    for (int i = 0; i < objects.GetCount(); ++i)
    {
        references.Clear(true);
        objects[i]->CollectReferences(references);
        for (CoreObject* reference : references)
        {
            if (reference != nullptr && seen.insert(reference).second)
            {
                objects.Add(reference);
            }
        }
    }
    Array<AnimationSoundEvent*> events;
    for (CoreObject* object : objects)
    {
        if (AnimationResource* animation = RttiCast<AnimationResource>(object))
        {
            for (AnimationSoundEvent& event : animation->GetSounds())
            {
                events.Add(&event);
            }
        }
    }
    return events;
}

// Moves sounds from the reachable events into the shared table, one use per event. When two
// managers reach the same animation, the first takes the sound out of the event, and the second
// finds only the slot and adds its own use.
void AnimationStateManager::Load()
{
    if (!mHeldSlots.IsEmpty())
    {
        return;
    }
    for (AnimationSoundEvent* event : CollectReachableSoundEvents())
    {
        if (event->GetSound() != nullptr)
        {
            // The table takes the sound before the event lets go of it, so one of them refers to
            // it throughout.
            event->mSlot = AnimationSoundTable::Acquire(event->GetSound());
            mHeldSlots.Add(event->mSlot);
            event->SetSound(nullptr);
        }
        else if (AnimationSoundTable::IsSlotUsed(event->mSlot))
        {
            // Another manager holds the slot already: one more use, for this one.
            AnimationSoundTable::AddUse(event->mSlot);
            mHeldSlots.Add(event->mSlot);
        }
    }
}

void AnimationStateManager::Unload()
{
    if (mHeldSlots.IsEmpty())
    {
        return;
    }
    for (AnimationSoundEvent* event : CollectReachableSoundEvents())
    {
        if (!AnimationSoundTable::IsSlotUsed(event->mSlot))
        {
            continue;
        }
        int32_t* held = std::find(mHeldSlots.begin(), mHeldSlots.end(), event->mSlot);
        // Only a use this manager holds is given back: another manager's use is not this one's to drop.
        if (held == mHeldSlots.end())
        {
            continue;
        }
        // One entry goes per event, as Load added one per event, so a slot listed twice can be
        // given back twice.
        mHeldSlots.RemoveAt(static_cast<int>(held - mHeldSlots.begin()));
        // Fetched before the release, which may empty the slot.
        event->SetSound(AnimationSoundTable::Get(event->mSlot));
        if (AnimationSoundTable::Release(event->mSlot))
        {
            event->mSlot = AnimationSoundEvent::kNoSlot;
        }
    }
    mHeldSlots.Clear(false);
}

// Advances the machine by dt. With a dt of 0.033 and a transition due at 0.010, the first pass
// covers 0.010 in the old state and the next has 0.023 left for the new one.
bool AnimationStateManager::Update(AnimationStateMachine* machine, float dt)
{
    if (!EnterDefaultState(machine))
    {
        return false;
    }
    // Switches are found by asking the owner; a machine without one only holds its state.
    if (machine->mInterface == nullptr)
    {
        return true;
    }
    // The negated comparison turns NaN into 0 together with negative steps.
    if (!(dt > 0.0f))
    {
        dt = 0.0f;
    }
    float consumed = 0.0f;
    for (int subStep = 0;; ++subStep)
    {
        float remaining = dt - consumed;
        AnimationState* current = machine->mCurrentState;
        // A state without an animation does not advance: its time stands still and its switches
        // are not tried.
        if (!(remaining >= kMinimumStep) || current->GetAnimation() == nullptr)
        {
            return true;
        }
        // A transition at offset 0 uses up no time, so states that switch to each other at once
        // would keep this loop running without the cap. The flag belongs to the manager, so its
        // machines share one report.
        if (subStep == kMaxSubSteps)
        {
            if (!mReportedSubStepCap)
            {
                mReportedSubStepCap = true;
                ReportUnder(kReportCategory,
                            "State machine %s changed state %d times in one frame in state %s; the rest of the "
                            "frame is dropped",
                            GetName().GetText(), kMaxSubSteps, current->GetName().GetText());
            }
            return true;
        }
        float t0 = machine->mTime;
        AnimationState* target = nullptr;
        int index = -1;
        float offset = 0.0f;
        float span = remaining;
        // No transition switch is tried while one is pending.
        bool pending = machine->IsTransitionPending();
        if (pending)
        {
            target = machine->RunPendingDelay(remaining, span);
        }
        else if ((index = FindTransition(current, machine, t0, remaining, offset)) >= 0)
        {
            target = current->GetSwitches()[index].GetTarget();
            span = offset;
        }
        float t1 = t0 + span;
        // New tracks start first, so UpdateTracks takes them through this same span, and both
        // calls come before a root transition decides which tracks carry on. The root's events
        // fire with its old state and old time.
        StartTracks(machine, t0, t1, consumed);
        UpdateTracks(machine, t0, t1, consumed);
        current->FireEvents(this, machine, t0, t1);
        current->FireSounds(this, machine, t0, t1);
        machine->mTime = t1;
        if (pending)
        {
            if (target != nullptr)
            {
                const Array<StateSwitch>& switches = machine->mCurrentState->GetSwitches();
                // Read before SetState, which clears it. It still counts in the current state's
                // switches, because the root stays in that state while the delay runs.
                int switchIndex = machine->mSwitchIndex;
                bool atBlendStart =
                    switchIndex >= 0 && switchIndex < switches.GetCount() && switches[switchIndex].mBlend.mAtBlendStart;
                machine->SetState(target, true, atBlendStart ? machine->mTime : 0.0f);
            }
        }
        else if (target == nullptr)
        {
            // No switch applied in the rest of the frame, or the one found has no target.
            return true;
        }
        else
        {
            RootTransition(machine, index, offset, consumed);
        }
        // Taken from the local times, because entering a state may have reset the machine's own
        // time.
        consumed += t1 - t0;
    }
}

// Gives the index of the transition switch that applies in the step, or -1, and brings its offset
// into the range 0 to step.
int AnimationStateManager::FindTransition(AnimationState* state, AnimationStateMachine* machine, float start,
                                          float step, float& offset)
{
    int index = state->FindSwitch(this, machine, StateSwitch::kKindTransition, offset, start, start + step);
    offset = index >= 0 ? ClampOffset(offset, step) : 0.0f;
    return index;
}

// Leaves the root state by the given switch, whose target must not be null. Concurrent tracks are
// first divided into those to carry on and those to stop; then the root state changes or is
// scheduled to, its start is sent, and the carried tracks are rebuilt.
void AnimationStateManager::RootTransition(AnimationStateMachine* machine, int switchIndex, float offset,
                                           float consumed)
{
    AnimationState* current = machine->mCurrentState;
    // A copy: the owner's handlers run below and may rewrite the state's switches.
    const StateSwitch entry = current->GetSwitches()[switchIndex];
    AnimationState* target = entry.GetTarget();
    AnimationStateInterface* owner = machine->mInterface;

    MsgStartAnimation start(this, nullptr);
    FillFromSwitch(start.mStart, entry);
    start.mStart.mTrack = machine;
    // With 0.010 consumed, an offset of 0.005 and a start offset of 0.1, the delay is 0.115 from
    // the start of the frame. A negative start offset adds nothing, having become the start time.
    start.mStart.mDelay = consumed + offset + std::max(entry.mBlend.mStartOffset, 0.0f);
    start.mStart.mPreviousState = current;
    start.mStart.mConcurrent = false;

    // The concurrent tracks that the new state continues by an equivalent start switch are rebuilt under it; the
    // others stop.
    const Array<StateSwitch>& targetSwitches = target->GetSwitches();
    Array<CarryOver> carried;
    Array<Counted<AnimationStateInstance>>& tracks = machine->mTracks;
    // Last to first, so removing a track leaves those still to visit at their indices.
    for (int k = tracks.GetCount() - 1; k >= 0; --k)
    {
        AnimationStateInstance* track = tracks[k].Get();
        if (track->mSwitchIndex == AnimationStateInstance::kNoSwitch)
        {
            continue;
        }
        // The track's index counts in the old root state's switches. One outside the list leaves
        // this null, and the track is stopped with a blend time of 0.
        const StateSwitch* began = track->mSwitchIndex >= 0 && track->mSwitchIndex < current->GetSwitches().GetCount()
                                       ? &current->GetSwitches()[track->mSwitchIndex]
                                       : nullptr;
        bool carriedOver = false;
        if (began != nullptr && began->mKind == StateSwitch::kKindStart && began->mDelayFraction == 0.0f)
        {
            for (int m = targetSwitches.GetCount() - 1; m >= 0 && !carriedOver; --m)
            {
                const StateSwitch& match = targetSwitches[m];
                if (!match.IsEquivalent(*began))
                {
                    continue;
                }
                const StateSwitch* with = &match;
                if (began->GetTarget() != track->mCurrentState)
                {
                    // The track moved on from the state its switch started: follow the switch it moved by.
                    AnimationState* started = began->GetTarget();
                    // Say the switch started Aim and the track has since moved on to Fire. The
                    // switch from Aim to Fire is looked up, and the state that the matching switch
                    // leads to is searched for an equivalent one, whose target the track resumes
                    // in. If there is none, the matching switch itself is used.
                    int moved = started != nullptr ? started->FindSwitchTo(track->mCurrentState) : -1;
                    if (moved < 0)
                    {
                        continue;
                    }
                    const StateSwitch& by = started->GetSwitches()[moved];
                    if (AnimationState* next = match.GetTarget(); next != nullptr)
                    {
                        const Array<StateSwitch>& nextSwitches = next->GetSwitches();
                        for (int j = nextSwitches.GetCount() - 1; j >= 0; --j)
                        {
                            if (nextSwitches[j].IsEquivalent(by))
                            {
                                with = &nextSwitches[j];
                                break;
                            }
                        }
                    }
                }
                // Copied in full, since the list's reference to the track is given back before the
                // rebuild.
                carried.Add(CarryOver{m, *with, track->mTime, track->mCurrentState});
                carriedOver = true;
            }
        }
        if (!carriedOver)
        {
            MsgStopAnimation stop(this, nullptr);
            stop.mState = track->mCurrentState;
            // The old track is told to stop when the new root animation starts.
            stop.mDelay = start.mStart.mDelay;
            stop.mBlendTime = began != nullptr ? began->mBlend.mBlendTime : 0.0f;
            owner->StopAnimation(stop);
            if (track->mCurrentState != nullptr && track->mCurrentState->GetAbortMessage().GetLength() > 0)
            {
                MsgAbortAnimState abort(this, nullptr);
                abort.mText = track->mCurrentState->GetAbortMessage();
                owner->AbortAnimState(abort);
            }
            RemoveTrack(tracks, k, track);
        }
    }
    // Drops the carried tracks too; their records are enough to build them anew.
    machine->ReleaseTracks();

    if (entry.mDelayFraction > 0.0f)
    {
        machine->mSwitchIndex = switchIndex;
        // The delay is a share of the blend time: 0.5 of a 0.4 second blend keeps the old state
        // current for another 0.2 seconds. The start message still goes out now; Update enters the
        // target once the delay has run out.
        machine->mPendingDelay = entry.mDelayFraction * entry.mBlend.mBlendTime;
        if (machine->mPendingDelay > 0.0f)
        {
            machine->mPendingState = target;
        }
        else
        {
            machine->mPendingState = nullptr;
            machine->mCurrentState = target;
        }
    }
    else
    {
        // A start offset of 0.1 sets the state's time to -0.1, so it reaches 0 as the delayed
        // animation begins; -0.2 sets it to 0.2, the same as the animation's start time.
        machine->SetState(target, true, entry.mBlend.mAtBlendStart ? machine->mTime : -entry.mBlend.mStartOffset);
        // Set after SetState, which clears it.
        machine->mSwitchIndex = switchIndex;
    }
    owner->StartAnimation(start);

    // The records were gathered last to first, so tracks 0, 1, 2 were stored as 2, 1, 0 and come
    // back here as 0, 1, 2. The order matters because StartTracks takes the last track for the
    // newest.
    for (int r = carried.GetCount() - 1; r >= 0; --r)
    {
        const CarryOver& record = carried[r];
        if (record.mSwitch.GetTarget() == nullptr)
        {
            continue;
        }
        MsgStartAnimation restart(this, nullptr);
        FillFromSwitch(restart.mStart, record.mSwitch);
        restart.mStart.mTrack = machine;
        restart.mStart.mDelay = start.mStart.mDelay;
        // Replaces the start time from the switch, so the animation goes on from the time the old
        // track had reached.
        restart.mStart.mStartTime = record.mTime;
        restart.mStart.mPreviousState = record.mState;
        restart.mStart.mAtBlendStart = true;
        restart.mStart.mStartFlags = 0;
        restart.mStart.mBlendMode = 0;
        restart.mStart.mConcurrent = true;
        restart.mStart.mParentAnimation = target->GetAnimation();
        AnimationStateInstance* track = new AnimationStateInstance(owner, this);
        // Without notify, as the track only continues: the owner hears no enter text.
        track->SetState(record.mSwitch.GetTarget(), false, record.mTime);
        track->mSwitchIndex = record.mSwitchIndex;
        tracks.Add(MakeCounted(track));
        owner->StartAnimation(restart);
    }
}

// Starts at most one concurrent track per call, from the root state's start switch that applies
// between t0 and t1. The new track either joins the list or takes over the newest one.
void AnimationStateManager::StartTracks(AnimationStateMachine* machine, float t0, float t1, float consumed)
{
    AnimationState* current = machine->mCurrentState;
    float offset = 0.0f;
    int index = current->FindSwitch(this, machine, StateSwitch::kKindStart, offset, t0, t1);
    if (index < 0)
    {
        return;
    }
    const StateSwitch entry = current->GetSwitches()[index];
    AnimationState* target = entry.GetTarget();
    if (target == nullptr)
    {
        return;
    }
    offset = ClampOffset(offset, t1 - t0);
    Array<Counted<AnimationStateInstance>>& tracks = machine->mTracks;
    for (const Counted<AnimationStateInstance>& track : tracks)
    {
        // The switch may apply again while its track is still running; this keeps it from starting
        // a second one.
        if (track->mSwitchIndex == index)
        {
            return;
        }
    }
    int32_t newestPriority = -1;
    if (!tracks.IsEmpty())
    {
        int32_t newest = tracks.GetLast()->mSwitchIndex;
        if (newest >= 0 && newest < current->GetSwitches().GetCount())
        {
            newestPriority = current->GetSwitches()[newest].mPriority;
        }
    }
    // With a newest priority of 2, a switch of 1 is refused, one of 2 gets in only with
    // mReplaceEqual, and one of 3 starts beside the running tracks.
    if (entry.mPriority < newestPriority || (entry.mPriority == newestPriority && !entry.mReplaceEqual))
    {
        return;
    }
    AnimationStateInterface* owner = machine->mInterface;
    MsgStartAnimation start(this, nullptr);
    FillFromSwitch(start.mStart, entry);
    start.mStart.mTrack = machine;
    start.mStart.mDelay = consumed + offset + std::max(entry.mBlend.mStartOffset, 0.0f);
    start.mStart.mConcurrent = true;
    start.mStart.mParentAnimation = current->GetAnimation();
    // An equal priority replaces the newest track; with no track there is none to replace, and a new one starts.
    if (entry.mPriority == newestPriority && !tracks.IsEmpty())
    {
        AnimationStateInstance* newest = tracks.GetLast().Get();
        MsgStopAnimation stop(this, nullptr);
        stop.mState = newest->mCurrentState;
        // The old animation is told to stop where the switch applies, even if a positive start
        // offset makes the new one begin later.
        stop.mDelay = consumed + offset;
        stop.mBlendTime = entry.mBlend.mBlendTime;
        owner->StopAnimation(stop);
        if (newest->mCurrentState != nullptr && newest->mCurrentState->GetAbortMessage().GetLength() > 0)
        {
            MsgAbortAnimState abort(this, nullptr);
            abort.mText = newest->mCurrentState->GetAbortMessage();
            owner->AbortAnimState(abort);
        }
        // The track object is reused and keeps its place at the end of the list. With notify, the
        // replaced state's leave text follows its abort text, unless the target is that same
        // state.
        newest->SetState(target, true, 0.0f);
        newest->mSwitchIndex = index;
    }
    else
    {
        AnimationStateInstance* track = new AnimationStateInstance(owner, this);
        track->SetState(target, true, 0.0f);
        track->mSwitchIndex = index;
        tracks.Add(MakeCounted(track));
    }
    owner->StartAnimation(start);
}

// Advances the concurrent tracks through the root's span. A transition switch only ends a track,
// at once or after a delay, while a start switch moves it on to another state. Switches and events
// get the machine as context, so they see its variables.
void AnimationStateManager::UpdateTracks(AnimationStateMachine* machine, float t0, float t1, float consumed)
{
    float step = t1 - t0;
    AnimationStateInterface* owner = machine->mInterface;
    Array<Counted<AnimationStateInstance>>& tracks = machine->mTracks;
    // Ends the track at k, with its state's leave text.
    auto endTrack = [&](int k)
    {
        AnimationStateInstance* track = tracks[k].Get();
        if (track->mCurrentState != nullptr && track->mCurrentState->GetLeaveMessage().GetLength() > 0)
        {
            MsgLeaveAnimState leave(this, nullptr);
            leave.mText = track->mCurrentState->GetLeaveMessage();
            owner->LeaveAnimState(leave);
        }
        RemoveTrack(tracks, k, track);
    };
    for (int k = tracks.GetCount() - 1; k >= 0; --k)
    {
        // The owner's handlers may have shortened the list, so the index is checked again on each
        // pass.
        if (k >= tracks.GetCount())
        {
            continue;
        }
        AnimationStateInstance* track = tracks[k].Get();
        AnimationState* state = track->mCurrentState;
        if (state == nullptr)
        {
            continue;
        }
        float oldTime = track->mTime;
        AnimationState* target = nullptr;
        int found = -1;
        float offset = 0.0f;
        float span = step;
        bool pending = track->IsTransitionPending();
        if (pending)
        {
            target = track->RunPendingDelay(step, span);
        }
        else if ((found = FindTransition(state, machine, oldTime, step, offset)) >= 0)
        {
            span = offset;
        }
        // A track that leaves within the step fires events only up to that point: from time 1.00,
        // an offset of 0.01 in a step of 0.03 covers 1.00 to 1.01.
        float newTime = oldTime + span;
        state->FireEvents(this, machine, oldTime, newTime);
        state->FireSounds(this, machine, oldTime, newTime);
        track->mTime = newTime;
        if (pending)
        {
            // Concurrent tracks never enter a transition's target: the pending state only marks their end.
            if (target != nullptr)
            {
                endTrack(k);
            }
            continue;
        }
        if (found >= 0)
        {
            const StateSwitch& entry = state->GetSwitches()[found];
            // Both values are read before the stop is sent: entry is a reference, and the owner's
            // handler may rewrite the switches.
            float delayFraction = entry.mDelayFraction;
            float pendingDelay = entry.mDelayFraction * entry.mBlend.mBlendTime;
            MsgStopAnimation stop(this, nullptr);
            stop.mState = state;
            stop.mDelay = consumed + offset;
            stop.mBlendTime = entry.mBlend.mBlendTime;
            owner->StopAnimation(stop);
            // A delay that comes to nothing (no blend time) ends the track at once, as a delay fraction of 0 does.
            if (delayFraction > 0.0f && pendingDelay > 0.0f)
            {
                track->mPendingDelay = pendingDelay;
                // Serves only as a non-null mark for IsTransitionPending, which also needs the
                // delay and the switch index the track has kept since its start.
                track->mPendingState = machine->mCurrentState;
            }
            else
            {
                endTrack(k);
            }
            continue;
        }
        found = state->FindSwitch(this, machine, StateSwitch::kKindStart, offset, oldTime, newTime);
        if (found < 0)
        {
            continue;
        }
        const StateSwitch entry = state->GetSwitches()[found];
        AnimationState* next = entry.GetTarget();
        // A state that a track already plays, this one included, is not started again.
        if (next == nullptr ||
            std::any_of(tracks.begin(), tracks.end(),
                        [next](const Counted<AnimationStateInstance>& other) { return other->mCurrentState == next; }))
        {
            continue;
        }
        offset = ClampOffset(offset, step);
        MsgStartAnimation start(this, nullptr);
        FillFromSwitch(start.mStart, entry);
        start.mStart.mTrack = machine;
        start.mStart.mDelay = consumed + offset;
        start.mStart.mPreviousState = state;
        start.mStart.mConcurrent = true;
        start.mStart.mParentAnimation = machine->mCurrentState->GetAnimation();
        // SetState clears the index, but it must go on naming the root state's switch that began
        // the track: StartTracks uses it to spot duplicates and compare priorities, RootTransition
        // to decide whether the track carries on.
        int32_t keptIndex = track->mSwitchIndex;
        track->SetState(next, true, 0.0f);
        track->mSwitchIndex = keptIndex;
        owner->StartAnimation(start);
    }
}
