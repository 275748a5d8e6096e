#pragma once

#include "base/containers/Array.h"
#include "base/containers/String.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"
#include "core/object/StateObject.h"

#include <cstdint>

class Entity;
class MsgInit;
class Trigger;

// An action of a level that triggers set off (send an event, start particles, ...). It lists the triggers that set it
// off ("InputTriggers"); at MsgInit it becomes an output of each, once per entry, so a trigger listed twice sets it off
// twice. It joins the trigger manager when it enters an object database and leaves it when it goes; leaving also takes
// it out of its triggers' outputs, which hold it by plain pointer.
class TriggeredFunction : public CoreObject, public StateObject
{
    DROVMARK_DECLARE_CLASS(TriggeredFunction)

public:
    static constexpr float kNeverDue = 3.4028235e38f;

    TriggeredFunction() = default;
    ~TriggeredFunction() override;

    String GetName() const override;
    bool SetName(const String& name) override;
    bool HasOwnName() const override { return true; }

    void OnAddedToDatabase(ObjectDatabase* database) override;
    void OnRemovedFromDatabase(ObjectDatabase* database) override;

    virtual void Update(float dt);
    // What the function does when one of its triggers fires (flank 1 up, 2 down).
    virtual void OnTriggered(Entity* instigator, Trigger* trigger, int flank);
    // Seconds until the function next needs an update; the manager updates the soonest first.
    virtual float GetUpdateDelay();
    // The MsgInit handler: the attributes, then the connection to the input triggers (empty entries dropped).
    virtual void OnInit(MsgInit& message);
    virtual bool IsActive();

    // Appends the trigger (once) and becomes its output; null does nothing.
    void AddInputTrigger(Trigger* trigger);
    // Takes the trigger's first entry out (the rest keep their order) and leaves its outputs.
    void RemoveInputTrigger(Trigger* trigger);
    // Takes every entry naming the trigger out of the inputs without telling the trigger: the trigger is going.
    void ForgetInputTrigger(Trigger* trigger);
    const Array<Trigger*>& GetInputTriggers() const { return mInputTriggers; }

    String mName;
    Array<Trigger*> mInputTriggers;

private:
    // Leaves the outputs of every input trigger and empties the inputs.
    void DisconnectInputs();
};
