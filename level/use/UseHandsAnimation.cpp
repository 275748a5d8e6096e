/*
 * Answers the use actions' questions about a player's hands by looking them up in the model-set
 * binding of the first-person view. Callers reach the answers through UseHandsAnimation::Get,
 * which prefers an installed object and otherwise returns the one built in here.
 * FindUseHandsAnimation goes the same way, so an installed object also decides which hands sets
 * exist. The lookups walk from view to binding to state machine or state manager, and a missing
 * link gives a neutral answer such as false, 0 or the identity.
 */
#include "level/use/UseHandsAnimation.h"

#include "anim/statemachine/AnimationResource.h"
#include "anim/statemachine/AnimationState.h"
#include "anim/statemachine/AnimationStateMachine.h"
#include "anim/statemachine/AnimationStateManager.h"
#include "base/containers/String.h"
#include "base/math/Matrix.h"
#include "entity/actor/Actor.h"
#include "entity/animated/ModelSet.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/core/EntityFlags.h"
#include "entity/view/FirstPerson.h"

namespace
{

// Holds no state: each call fetches the binding again, so an answer follows the model set and the
// pose of that moment.
class BindingAnswers : public UseHandsAnimation
{
public:
    // On false, length and displacement keep what the caller had in them, so they may be read only
    // after true. A state without an animation still counts as found, with length 0 and no
    // displacement.
    bool MeasureState(FirstPerson& view, const String& state, float& length, Vector3& displacement) override
    {
        ModelSetBinding* hands = view.GetBinding();
        AnimationStateManager* manager = hands != nullptr ? hands->GetCurrentSet().mAnimationManager.Get() : nullptr;
        if (manager == nullptr)
        {
            return false;
        }
        for (AnimationState* candidate : manager->GetStates())
        {
            if (candidate == nullptr || candidate->GetName() != state)
            {
                continue;
            }
            AnimationResource* animation = candidate->GetAnimation();
            length = animation != nullptr ? animation->GetLength() : 0.0f;
            displacement = Vector3::Zero;
            // The motion query writes into locals, so a failed query leaves the displacement at
            // zero. Its measured length is dropped; the length handed back is the animation
            // resource's own.
            float measured = 0.0f;
            Vector3 travel;
            if (animation != nullptr &&
                hands->GetAnimationMotion(animation->GetName(), measured, travel, String(), -1.0f))
            {
                displacement = travel;
            }
            return true;
        }
        return false;
    }

    String GetCurrentStateName(FirstPerson& view) override
    {
        ModelSetBinding* hands = view.GetBinding();
        AnimationStateMachine* machine = hands != nullptr ? hands->GetStateMachine() : nullptr;
        AnimationState* state = machine != nullptr ? machine->GetCurrentState() : nullptr;
        return state != nullptr ? state->GetName() : String();
    }

    bool HasModelSet(Actor& actor, const String& name, bool mustBeLoaded) override
    {
        FirstPerson* view = FirstPerson::FindForActor(&actor);
        // The actor's own binding is used only when there is no view. A view without a binding
        // answers false and does not fall back to the actor.
        ModelSetBinding* binding = view != nullptr ? view->GetBinding() : actor.GetBinding();
        return binding != nullptr && binding->HasModelSet(name, mustBeLoaded);
    }

    float GetCurrentLength(FirstPerson& view) override { return CurrentLengthOf(view.GetBinding()); }
    float GetOwnCurrentLength(Actor& actor) override { return CurrentLengthOf(actor.GetBinding()); }

    bool MeasureBoneOffset(FirstPerson& view, const String& modelSet, const String& state, bool lastFrame,
                           Vector3& offset) override
    {
        // Cleared before the first early return, so unlike MeasureState this leaves a defined
        // offset on failure too.
        offset = Vector3::Zero;
        ModelSetBinding* hands = view.GetBinding();
        if (hands == nullptr)
        {
            return false;
        }
        AnimationStateManager* manager = (modelSet.GetLength() == 0) ? hands->GetCurrentSet().mAnimationManager.Get()
                                                                     : hands->GetAnimationManagerOf(modelSet);
        if (manager == nullptr)
        {
            return false;
        }
        // A default state found here wins, since the loop fills the result only while it is null.
        // For a named state the first match in the manager's order is taken.
        AnimationState* found = (state.GetLength() == 0) ? manager->GetDefaultState() : nullptr;
        for (AnimationState* candidate : manager->GetStates())
        {
            if (found == nullptr && candidate != nullptr && candidate->GetName() == state)
            {
                found = candidate;
            }
        }
        AnimationResource* animation = found != nullptr ? found->GetAnimation() : nullptr;
        if (animation == nullptr)
        {
            return false;
        }
        float length = 0.0f;
        Vector3 travel;
        // Offsets are measured from the first frame, so that frame needs no query and answers true
        // with zero. A last frame whose motion cannot be measured also answers true with zero.
        if (lastFrame && hands->GetAnimationMotion(animation->GetName(), length, travel, modelSet, -1.0f))
        {
            offset = travel;
        }
        return true;
    }

    Quaternion GetMotionBoneRotation(FirstPerson& view) override
    {
        ModelSetBinding* hands = view.GetBinding();
        // A negative index stands for both missing hands and a missing bone, so one test covers
        // the two before any bone matrix is read.
        const int bone = hands != nullptr ? hands->FindBone(String("center_of_world_bone")) : -1;
        if (bone < 0)
        {
            return Quaternion::Identity;
        }
        Matrix4x4 rootInverse;
        // Bone 0 serves as the root. Multiplying by its inverse takes the root's own placement out
        // of the bone's: if both matrices are equal, the product is the identity and so is the
        // rotation.
        rootInverse.InverseAffine(hands->GetBoneMatrix(0));
        Quaternion rotation;
        rotation.FromMatrix4x4(hands->GetBoneMatrix(bone) * rootInverse);
        return rotation;
    }

    bool IsUseAnimationCurrent(FirstPerson& view) override { return view.IsHandsModelSetCurrent(); }

    void SetVariable(FirstPerson& view, int id, float value) override
    {
        if (ModelSetBinding* hands = view.GetBinding())
        {
            hands->SetVariable(id, value);
        }
    }

private:
    // Shared by the hands and the actor's own model. A result of 0 can mean a missing binding,
    // machine, state or animation, so callers must not divide by it unchecked.
    static float CurrentLengthOf(ModelSetBinding* binding)
    {
        AnimationStateMachine* machine = binding != nullptr ? binding->GetStateMachine() : nullptr;
        AnimationState* state = machine != nullptr ? machine->GetCurrentState() : nullptr;
        AnimationResource* animation = state != nullptr ? state->GetAnimation() : nullptr;
        return animation != nullptr ? animation->GetLength() : 0.0f;
    }
};

BindingAnswers gBindingAnswers;
UseHandsAnimation* gInstalled = nullptr;

} // namespace

UseHandsAnimation& UseHandsAnimation::Get()
{
    return gInstalled != nullptr ? *gInstalled : gBindingAnswers;
}

void UseHandsAnimation::Install(UseHandsAnimation* answers)
{
    // Only the pointer is stored and nothing is deleted here, so the installed object must outlive
    // its use or be replaced by null first.
    gInstalled = answers;
}

bool FindUseHandsAnimation(Actor& actor, int kind, String& name, int& weaponIndex)
{
    // Both outputs are reset before the tests, so a caller that reuses its variables never sees
    // the previous result after a false.
    name = String();
    weaponIndex = -1;
    // The Part falls back to the actor's own binding without a view; the climbs then drive a view that is not there,
    // so an actor without one finds nothing.
    if ((actor.GetFlags() & kEntityPlayer) == 0 || FirstPerson::FindForActor(&actor) == nullptr)
    {
        return false;
    }
    const String wanted = LookupKindName(kind) + String("Hands");
    if (!UseHandsAnimation::Get().HasModelSet(actor, wanted, false))
    {
        return false;
    }
    name = wanted;
    weaponIndex = actor.GetCurrentWeaponIndex();
    return true;
}
