/*
 * Builds an entity resource with a single model set and drives it through a binding that this
 * object owns as the entity would. The constructor wires skeleton, manager, resource and binding
 * together, and Frame then relies on that wiring without checking it. While the machine runs, its
 * questions, events and state entries come back through the overridden handlers, which use the
 * answer table, the hook and the counter. The getters read the binding's state.
 */
#include "tools/animview/AnimatedFigure.h"

#include "anim/skeletal/Pose.h"
#include "anim/skeletal/Skeleton.h"
#include "anim/statemachine/AnimationMessages.h"
#include "anim/statemachine/AnimationState.h"
#include "anim/statemachine/AnimationStateMachine.h"
#include "anim/statemachine/AnimationStateManager.h"
#include "core/object/MsgBase.h"
#include "entity/animated/EntityResource.h"
#include "entity/animated/ModelSet.h"
#include "entity/animated/ModelSetBinding.h"
#include "mesh/skinned/SkinnedMeshResource.h"

namespace
{
// The set is added under this name and Frame passes the same name to ApplyPose, so the two must
// stay equal.
constexpr const char* kModelSetName = "Figure";
} // namespace

AnimatedFigure::AnimatedFigure(Skeleton* skeleton, AnimationStateManager* manager)
    : mMesh(new RegularSkinnedMeshResource()), mResource(new EntityResource())
{
    mMesh->SetSkeleton(skeleton);
    ModelSet set;
    set.mName = kModelSetName;
    set.mModel = mMesh;
    set.mSkeleton.Reset(skeleton);
    set.mAnimationManager.Reset(manager);
    mResource->GetModelSets().Add(set);
    // The binding is installed first because the next line reaches it through GetBinding().
    SetBinding(std::make_unique<ModelSetBinding>(this));
    GetBinding()->SetResource(mResource.Get());
}

AnimatedFigure::~AnimatedFigure()
{
    // The binding's machine may still tell its owner as it ends: it goes while the figure is whole.
    SetBinding(nullptr);
}

void AnimatedFigure::Frame(float dt)
{
    ModelSetBinding* binding = GetBinding();
    // Both are locals, so the figure itself carries no root motion from one frame to the next.
    Vector3 rootTranslation;
    Quaternion rootRotation = Quaternion::Identity;
    binding->UpdateAnimation(rootTranslation, dt);
    binding->ApplyPose(rootTranslation, rootRotation, String(kModelSetName), dt);
}

AnimationStateMachine* AnimatedFigure::GetMachine() const
{
    return GetBinding()->GetStateMachine();
}

const Pose& AnimatedFigure::GetPose() const
{
    return GetBinding()->GetMainPose();
}

String AnimatedFigure::GetStateName() const
{
    const AnimationStateMachine* machine = GetMachine();
    const AnimationState* state = machine != nullptr ? machine->GetCurrentState() : nullptr;
    return state != nullptr ? state->GetName() : String();
}

bool AnimatedFigure::TestCondition(CoreObject*, const String& name, int)
{
    // A question without an entry is answered false, and find, unlike operator[], adds no entry
    // for it.
    auto found = mAnswers.find(name.GetText());
    return found != mAnswers.end() && found->second;
}

int AnimatedFigure::OnAnimationEvent(CoreObject*, const String&)
{
    return 0;
}

void AnimatedFigure::HandleEvent(MsgEvent& message)
{
    // Calling an empty std::function throws, so the hook is tested first; the base handler runs
    // with or without one.
    if (mEventHook)
    {
        mEventHook(message.mText);
    }
    AnimationMsgHandler::HandleEvent(message);
}

void AnimatedFigure::OnSound(Resource*) {}

void AnimatedFigure::EnterAnimState(MsgEnterAnimState& message)
{
    ++mStateChanges;
    AnimationMsgHandler::EnterAnimState(message);
}
