#include "level/use/UseHandsAnimation.h"

#include "anim/statemachine/AnimationResource.h"
#include "anim/statemachine/AnimationState.h"
#include "anim/statemachine/AnimationStateMachine.h"
#include "anim/statemachine/AnimationStateManager.h"
#include "base/containers/String.h"
#include "entity/actor/Actor.h"
#include "entity/animated/ModelSet.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/core/EntityFlags.h"
#include "entity/view/FirstPerson.h"

namespace
{

class BindingAnswers : public UseHandsAnimation
{
public:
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
        ModelSetBinding* binding = view != nullptr ? view->GetBinding() : actor.GetBinding();
        return binding != nullptr && binding->HasModelSet(name, mustBeLoaded);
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
    gInstalled = answers;
}

bool FindUseHandsAnimation(Actor& actor, int kind, String& name, int& weaponIndex)
{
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
