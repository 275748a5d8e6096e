#pragma once

#include "base/containers/String.h"
#include "core/object/ClassRegistration.h"
#include "core/object/MsgBase.h"

#include <cstdint>

class CoreObject;
class Entity;

// The message a trigger (or the script function "SendEvent") sends to the objects it names: which flank of the
// trigger fired, the trigger and the entity that set it off (plain pointers: both outlive the message; either may be
// null), and the event's name, which each receiver reacts to as it will. Registered as "MsgTriggerEvent"; it lives
// here, beneath the triggers that send it, because animated entities take it.
class MsgTriggerEvent : public MsgBase
{
    DROVMARK_DECLARE_CLASS(MsgTriggerEvent)

public:
    static constexpr int32_t kDefaultFlank = 3;

    MsgTriggerEvent() = default;
    using MsgBase::MsgBase;

    int32_t mFlank = kDefaultFlank;
    CoreObject* mTrigger = nullptr;
    Entity* mInstigator = nullptr;
    String mEventName;
};
