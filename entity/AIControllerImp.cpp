/*
 * Tracks the driven actor: going straight from one object to another keeps the agent and control
 * state, and only a null object clears them.
 */
#include "entity/AIControllerImp.h"

#include "core/object/ClassRegistration.h"

DROVMARK_DEFINE_CLASS(AIControllerImp, ActorControllerImp) {}

AIControllerImp::AIControllerImp()
{
    mControlState.ClearButtons();
}

AIControllerImp::~AIControllerImp() = default;

void AIControllerImp::SetControlled(CoreObject* object)
{
    ActorControllerImp::SetControlled(object);
    if (object == nullptr)
    {
        mAgent = nullptr;
        mControlState.Reset();
        mActor = nullptr;
        return;
    }
    mActor = object;
}
