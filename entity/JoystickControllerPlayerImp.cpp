/*
 * Holds the control state of the pad controllers and tracks what they drive. SetControlled decides
 * whether the object counts as a view, Configure sets the port, and TakeOver carries input across
 * from another controller.
 */
#include "entity/JoystickControllerPlayerImp.h"

#include "core/object/ClassRegistration.h"
#include "core/object/ClassRegistry.h"
#include "entity/DummyControllerImp.h"

DROVMARK_DEFINE_CLASS(JoystickControllerPlayerImp, ActorControllerImp) {}

DROVMARK_DEFINE_CLASS(JoystickControllerAIActorImp, JoystickControllerPlayerImp) {}

DROVMARK_DEFINE_CLASS(JoystickControllerSpectatorImp, JoystickControllerPlayerImp) {}

JoystickControllerPlayerImp::JoystickControllerPlayerImp()
{
    mControlState.ClearButtons();
}

JoystickControllerPlayerImp::~JoystickControllerPlayerImp() = default;

void JoystickControllerPlayerImp::SetControlled(CoreObject* object)
{
    // The base class records the object first; mView is then rewritten on every call, so a view
    // from an earlier object never lingers.
    ActorControllerImp::SetControlled(object);
    // The view's class is compared exactly, by its name hash; no view class registered means no view.
    const ClassDescriptor* viewClass = ClassRegistry::FindClass(String("FirstPerson"));
    const bool isView = object != nullptr && viewClass != nullptr &&
                        object->GetClassDescriptor()->GetNameHash() == viewClass->GetNameHash();
    mView = isView ? object : nullptr;
}

void JoystickControllerPlayerImp::ResetControlState()
{
    mControlState.Reset();
}

ActorControllerImp* JoystickControllerPlayerImp::Configure(int32_t kind, int32_t index, const String& name)
{
    ActorControllerImp::Configure(kind, index, name);
    // The port is stored before the kind is looked at, so it is known even when a dummy is
    // answered.
    mPort = index;
    if (kind == kKindDummy)
    {
        return CreateInLevel(&DummyControllerImp::StaticClassDescriptor);
    }
    return nullptr;
}

void JoystickControllerPlayerImp::TakeOver(const ControlState& previous)
{
    // Copies the whole state, so input held at the change of controller carries on.
    mControlState = previous;
}
