#pragma once

#include "weapons/triggers/TriggeredFunction.h"

// Sends a MsgTriggerEvent with its "Event Name" to each of its "Event Receivers" (in list order), and first to the
// instigating entity when "SendEventToInstigator" is set, whenever one of its triggers fires, whatever the flank:
// receivers read the flank from the message. An instigator that is also a receiver gets the event twice.
class SendEventFunction : public TriggeredFunction
{
    DROVMARK_DECLARE_CLASS(SendEventFunction)

public:
    void OnTriggered(Entity* instigator, Trigger* trigger, int flank) override;
    // Drops the empty receiver entries, then connects to the triggers.
    void OnInit(MsgInit& message) override;

    Array<CoreObject*> mReceivers;
    bool mSendEventToInstigator = true;
    String mEventName;
};
