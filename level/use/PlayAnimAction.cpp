/*
 * Carries one use from glide to finish as a small state machine stepped by Update. The order run
 * through is kApproaching, kLoading, kPlaying, kEnding, kEnded, which is not the numeric order of
 * the enum. Update makes each step but one: the animation's end event sets kEnding through
 * HandleAnimationEvent. The area's own use state is written along the way, since AI agents read
 * it, and Stop puts it back to idle from any point.
 */
#include "level/use/PlayAnimAction.h"

#include "anim/statemachine/AnimationStateMachine.h"
#include "anim/statemachine/AnimationStateManager.h"
#include "base/math/Quaternion.h"
#include "base/system/Report.h"
#include "core/script/ScriptMessage.h"
#include "entity/actor/Actor.h"
#include "entity/animated/EntityResource.h"
#include "entity/animated/ModelSet.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/services/GameSystemService.h"
#include "level/use/PlayAnimAreaInstance.h"
#include "level/use/PlayAnimAreaResource.h"

PlayAnimAction::PlayAnimAction(Actor* actor, PlayAnimAreaInstance* area, const Matrix4x4& target)
    : mArea(area), mActor(actor)
{
    mApproach.mFrom = mApproach.mTo = mApproach.mValue = Matrix4x4::Identity;
    mWeaponIndex = actor != nullptr ? actor->GetCurrentWeaponIndex() : -1;
    PlayAnimAreaResource* resource = area != nullptr ? area->GetResource() : nullptr;
    // A refused use is left in kEnded, so the first Update falls through to its default case and
    // returns false. No script message is posted for it.
    if (actor == nullptr || resource == nullptr || resource->GetAnimationManager() == nullptr)
    {
        mRunning = false;
        mSequenceState = kEnded;
        return;
    }
    actor->ResetWeaponFunctions();
    mApproach.Start(actor->GetWorldTransform(), target, kGlideSeconds);
    // With a resource named "Lever" and a current set "Pistol", the prefix is "Sequence.Lever."
    // and the model set "Sequence.Lever.Pistol".
    mModelSetPrefix = String("Sequence.") + resource->GetName() + String(".");
    ModelSetBinding* binding = actor->GetBinding();
    mModelSetName = mModelSetPrefix + (binding != nullptr ? binding->GetCurrentSet().mName : String());
    if (!MakeModelSet())
    {
        mRunning = false;
        mSequenceState = kEnded;
    }
}

PlayAnimAction::~PlayAnimAction()
{
    Stop();
}

// Copies the set the actor wears now and changes just its name and animation manager, so
// everything else in the set carries over. The copy goes into the entity resource and is not
// removed here, so a later use with the same name finds it and returns early.
bool PlayAnimAction::MakeModelSet()
{
    ModelSetBinding* binding = mActor->GetBinding();
    if (binding == nullptr)
    {
        return false;
    }
    if (binding->IndexOfModelSet(mModelSetName) >= 0)
    {
        return true;
    }
    EntityResource* resource = binding->GetResource();
    if (resource == nullptr)
    {
        return false;
    }
    ModelSet copy = binding->GetCurrentSet();
    copy.mName = mModelSetName;
    copy.mAnimationManager.Reset(mArea->GetResource()->GetAnimationManager());
    // Adding to the resource is not enough: the binding must also find the new set by name, as
    // Update asks the binding for it.
    return resource->AddModelSet(copy) && binding->IndexOfModelSet(mModelSetName) >= 0;
}

bool PlayAnimAction::WearsModelSet() const
{
    ModelSetBinding* binding = mActor->GetBinding();
    return binding != nullptr && binding->GetCurrentSet().mName == mModelSetName;
}

// Gives the prefix, not the full set name, and only while playing. Once the state is kEnding the
// answer is empty again, and Update waits for the actor to be out of the sequence's set.
String PlayAnimAction::GetAnimationSetName()
{
    return mSequenceState == kPlaying ? mModelSetPrefix : String();
}

bool PlayAnimAction::HandleAnimationEvent(const String& name, bool)
{
    if (!(name == "Animation End"))
    {
        return false;
    }
    // Only marks the end. The area is freed and the script told later, by Finish.
    mSequenceState = kEnding;
    return true;
}

void PlayAnimAction::Post(const char* message)
{
    GameSystemService* game = GameSystemService::Get();
    if (ScriptMessageQueue* queue = game != nullptr ? game->GetScriptMessageQueue() : nullptr)
    {
        queue->PostMessage(String(message), mArea.Get(), mActor.Get(), String());
    }
}

// Called on entering kPlaying and again on each playing update, because the actor may not have
// changed to the sequence's set yet. Until its current set uses the resource's manager, the values
// would go to the state machine of another set.
void PlayAnimAction::ApplyVariables()
{
    ModelSetBinding* binding = mActor->GetBinding();
    AnimationStateManager* manager = mArea->GetResource() ? mArea->GetResource()->GetAnimationManager() : nullptr;
    if (mVariablesApplied || binding == nullptr || manager == nullptr ||
        binding->GetCurrentSet().mAnimationManager.Get() != manager)
    {
        return;
    }
    // Set before the lines are read, so a malformed line is reported once and not on every update.
    mVariablesApplied = true;
    AnimationStateMachine* machine = binding->GetStateMachine();
    const Array<String>& names = manager->GetVariableNames();
    for (const String& line : mArea->GetResource()->mVariableAssignments)
    {
        String name;
        float value = 0.0f;
        if (!ParseVariableAssignment(line, name, value))
        {
            ReportUnder("Level", "Warning: the play-animation area \"%s\" skips the variable line \"%s\"",
                        mArea->GetName().GetText(), line.GetText());
            continue;
        }
        // A variable's position in the manager's name list is also its index in the machine. The
        // count test keeps that index within the machine's own variables.
        for (int index = 0; index < names.GetCount(); ++index)
        {
            if (names[index] == name && machine != nullptr && index < machine->GetVariableCount())
            {
                machine->SetVariable(index, value);
                break;
            }
        }
    }
}

// Also reached when loading times out, so a script can receive "PlayAnimArea_End" without a
// "PlayAnimArea_Start" before it.
void PlayAnimAction::Finish()
{
    mArea->SetUseState(PlayAnimAreaInstance::kIdle);
    mRunning = false;
    mSequenceState = kEnded;
    Post("PlayAnimArea_End");
}

bool PlayAnimAction::Update(float dt)
{
    // Stop clears the actor, so an update after it ends here.
    if (!mActor || !mArea)
    {
        mRunning = false;
        return false;
    }
    switch (mSequenceState)
    {
        case kLoading:
        {
            ModelSetBinding* binding = mActor->GetBinding();
            if (binding != nullptr && binding->HasModelSet(mModelSetName, true))
            {
                mSequenceState = kPlaying;
                Post("PlayAnimArea_Start");
                ApplyVariables();
            }
            else if (mTimeOut.Wait(dt, "A play-animation area's use", "its sequence model set to load"))
            {
                Finish();
            }
            break;
        }
        case kApproaching:
        {
            mArea->SetUseState(PlayAnimAreaInstance::kApproaching);
            const Matrix4x4& placement = mApproach.Step(dt);
            Quaternion rotation;
            rotation.FromMatrix4x4(placement);
            (void)mActor->Teleport(placement.GetTranslation(), rotation, true);
            // Tested after the teleport, so the blend's last placement is applied before the state
            // moves on.
            if (!mApproach.mActive)
            {
                mSequenceState = kLoading;
                // The area counts as in use from here, although the action may still be waiting
                // for its model set.
                mArea->SetUseState(PlayAnimAreaInstance::kPlaying);
            }
            break;
        }
        case kPlaying:
            // The sequence's state machine may only now be the actor's: its variables come with it.
            ApplyVariables();
            break;
        case kEnding:
            mArea->SetUseState(PlayAnimAreaInstance::kEnding);
            // The area stays in kEnding until the actor's current set has another name, so it is
            // not idle while the sequence's set is still worn.
            if (!WearsModelSet())
            {
                Finish();
            }
            break;
        default:
            break;
    }
    return mRunning;
}

// Runs from End and from the destructor. Dropping the actor makes a second call skip that block.
// Unlike Finish it posts nothing and leaves mSequenceState as it was.
void PlayAnimAction::Stop()
{
    if (mArea)
    {
        mArea->SetUseState(PlayAnimAreaInstance::kIdle);
    }
    if (mActor)
    {
        mRunning = false;
        mActor = nullptr;
    }
}
