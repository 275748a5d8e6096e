// The actor's AI script methods: a script orders a soldier through the actor it holds, and each method passes the
// call on, unchanged, to the script method of the same name of the agent that drives the actor.
#include "entity/actor/Actor.h"

#include "core/object/ScriptMethodRecord.h"
#include "entity/vehicles/ScriptMethodCall.h"

#include <initializer_list>

namespace
{

// Overload resolution on the argument's static type picks the field that gets filled, so a
// forwarder's parameter types decide where the agent's method must look for each argument. Here a
// null pointer becomes empty text, so the agent cannot tell a null script string from "".
ScriptValue Value(const char* text)
{
    ScriptValue value;
    value.mText = String(text != nullptr ? text : "");
    return value;
}

// Fills mFloat alone. The parameter must really be a float: a double would convert equally well to
// float, int or bool, and the call would not compile for ambiguity.
ScriptValue Value(float number)
{
    ScriptValue value;
    value.mFloat = number;
    return value;
}

// Kept apart from the float overload so that whole numbers arrive in mInt. Without it, an int
// argument would have no exact match among the overloads.
ScriptValue Value(int number)
{
    ScriptValue value;
    value.mInt = number;
    return value;
}

ScriptValue Value(bool flag)
{
    ScriptValue value;
    value.mBool = flag;
    return value;
}

// Without this overload an object pointer would still compile, converting silently to bool and
// arriving as a flag in mBool. A null object is passed on as null.
ScriptValue Value(CoreObject* object)
{
    ScriptValue value;
    value.mObject = object;
    return value;
}

// The agent's answer; the neutral one (false, 0, no text) without an agent or without the method. The arguments are
// handed on in a full-sized block, whatever the agent's method reads.
ScriptValue ForwardToAgent(const Actor& actor, const char* name, std::initializer_list<ScriptValue> arguments)
{
    // Slots past the last argument keep their default value. OrderTalk, for example, fills slots 0
    // and 1 and leaves the rest as constructed. The count is not handed to the call, so the
    // agent's method cannot learn from it how many arguments were given.
    ScriptValue values[kMaxScriptMethodArguments];
    int count = 0;
    for (const ScriptValue& argument : arguments)
    {
        // Guards the fixed array: arguments beyond the limit are dropped without notice, while the
        // earlier ones keep their positions.
        if (count < kMaxScriptMethodArguments)
        {
            values[count++] = argument;
        }
    }
    // Constructed before the call because it is returned whether or not the call succeeds. The
    // call's own status is discarded, and the agent is looked up afresh each time, so an order
    // goes to whichever agent the actor has at that moment.
    ScriptValue result;
    (void)CallScriptMethodForResult(actor.FindAIAgent(), name, values, result);
    return result;
}

} // namespace

// The text passed as the name is what finds the agent's method. A misspelling or a one-sided
// rename still compiles, and then the order simply has no effect.
void Actor::StartCommandSequence()
{
    (void)ForwardToAgent(*this, "StartCommandSequence", {});
}

void Actor::EndCommandSequence()
{
    (void)ForwardToAgent(*this, "EndCommandSequence", {});
}

void Actor::StartPrioritizedCommandSequence(const char* first)
{
    (void)ForwardToAgent(*this, "StartPrioritizedCommandSequence", {Value(first)});
}

// Nothing is queued or remembered on the actor: with no agent present the call is lost, not
// delivered later.
void Actor::CancelOrders()
{
    (void)ForwardToAgent(*this, "CancelOrders", {});
}

void Actor::OrderCustom(float first, float second)
{
    (void)ForwardToAgent(*this, "OrderCustom", {Value(first), Value(second)});
}

void Actor::SetStealth()
{
    (void)ForwardToAgent(*this, "SetStealth", {});
}

void Actor::SetEngageAtWill()
{
    (void)ForwardToAgent(*this, "SetEngageAtWill", {});
}

void Actor::SetRallyPoint(const char* first)
{
    (void)ForwardToAgent(*this, "SetRallyPoint", {Value(first)});
}

void Actor::SetPreferredSquad(CoreObject* first)
{
    (void)ForwardToAgent(*this, "SetPreferredSquad", {Value(first)});
}

// Argument order is slot order: first goes to slot 0 as mText, second to slot 1 as mFloat, third
// to slot 2 as mText.
void Actor::SetAreaOfOperation(const char* first, float second, const char* third)
{
    (void)ForwardToAgent(*this, "SetAreaOfOperation", {Value(first), Value(second), Value(third)});
}

void Actor::ClearAreaRestrictions()
{
    (void)ForwardToAgent(*this, "ClearAreaRestrictions", {});
}

void Actor::OrderDelay(float first)
{
    (void)ForwardToAgent(*this, "OrderDelay", {Value(first)});
}

void Actor::OrderPatrol(const char* first)
{
    (void)ForwardToAgent(*this, "OrderPatrol", {Value(first)});
}

void Actor::OrderSinglePatrol(const char* first)
{
    (void)ForwardToAgent(*this, "OrderSinglePatrol", {Value(first)});
}

void Actor::OrderScan(const char* first)
{
    (void)ForwardToAgent(*this, "OrderScan", {Value(first)});
}

void Actor::OrderScanInHeading(const char* first)
{
    (void)ForwardToAgent(*this, "OrderScanInHeading", {Value(first)});
}

void Actor::OrderScanEntity(const char* first)
{
    (void)ForwardToAgent(*this, "OrderScanEntity", {Value(first)});
}

void Actor::OrderWander(const char* first)
{
    (void)ForwardToAgent(*this, "OrderWander", {Value(first)});
}

void Actor::SetWanderMarkers(const char* first)
{
    (void)ForwardToAgent(*this, "SetWanderMarkers", {Value(first)});
}

void Actor::OrderMoveTo(const char* first)
{
    (void)ForwardToAgent(*this, "OrderMoveTo", {Value(first)});
}

// Looked up under its own name, not as a variant of OrderMoveTo, so the agent needs a separate
// method for the form with two texts.
void Actor::OrderMoveTo2(const char* first, const char* second)
{
    (void)ForwardToAgent(*this, "OrderMoveTo2", {Value(first), Value(second)});
}

void Actor::OrderMoveToEntity(const char* first, const char* second)
{
    (void)ForwardToAgent(*this, "OrderMoveToEntity", {Value(first), Value(second)});
}

void Actor::OrderFlee(const char* first, float second)
{
    (void)ForwardToAgent(*this, "OrderFlee", {Value(first), Value(second)});
}

// The longest argument list here: five texts in slots 0 to 4. kMaxScriptMethodArguments must be at
// least 5, or the last ones would be cut off.
void Actor::OrderAttackMarker(const char* first, const char* second, const char* third, const char* fourth,
                              const char* fifth)
{
    (void)ForwardToAgent(*this, "OrderAttackMarker",
                         {Value(first), Value(second), Value(third), Value(fourth), Value(fifth)});
}

void Actor::OrderAttackEntity(const char* first)
{
    (void)ForwardToAgent(*this, "OrderAttackEntity", {Value(first)});
}

void Actor::OrderCloseCombatAttack(const char* first)
{
    (void)ForwardToAgent(*this, "OrderCloseCombatAttack", {Value(first)});
}

void Actor::OrderTakeCover(const char* first, float second)
{
    (void)ForwardToAgent(*this, "OrderTakeCover", {Value(first), Value(second)});
}

void Actor::OrderUseOrderedObject(const char* first, const char* second)
{
    (void)ForwardToAgent(*this, "OrderUseOrderedObject", {Value(first), Value(second)});
}

void Actor::OrderUseEmplacedWeapon(const char* first)
{
    (void)ForwardToAgent(*this, "OrderUseEmplacedWeapon", {Value(first)});
}

void Actor::OrderTalk(const char* first, const char* second)
{
    (void)ForwardToAgent(*this, "OrderTalk", {Value(first), Value(second)});
}

void Actor::OrderTalk2(const char* first, const char* second, const char* third)
{
    (void)ForwardToAgent(*this, "OrderTalk2", {Value(first), Value(second), Value(third)});
}

void Actor::OrderPlayAnimation(const char* first, float second)
{
    (void)ForwardToAgent(*this, "OrderPlayAnimation", {Value(first), Value(second)});
}

// The second argument is an int and travels in mInt, whereas OrderPlayAnimation sends its second
// in mFloat. Changing the parameter type here would move the value to another field than the
// agent's method reads.
void Actor::OrderUseIdleObject(const char* first, int second)
{
    (void)ForwardToAgent(*this, "OrderUseIdleObject", {Value(first), Value(second)});
}

void Actor::ForceAlertLevel(const char* first)
{
    (void)ForwardToAgent(*this, "ForceAlertLevel", {Value(first)});
}

void Actor::AlertFor(const char* first)
{
    (void)ForwardToAgent(*this, "AlertFor", {Value(first)});
}

// Passes the object itself through mObject, while AlertFor and AlertForEntity pass text through
// mText.
void Actor::AlertForSquad(CoreObject* first)
{
    (void)ForwardToAgent(*this, "AlertForSquad", {Value(first)});
}

void Actor::AlertForEntity(const char* first)
{
    (void)ForwardToAgent(*this, "AlertForEntity", {Value(first)});
}

void Actor::Say(const char* first)
{
    (void)ForwardToAgent(*this, "Say", {Value(first)});
}

void Actor::Say2(const char* first, const char* second, const char* third)
{
    (void)ForwardToAgent(*this, "Say2", {Value(first), Value(second), Value(third)});
}

// False is also the answer when no agent or no such method exists, so a script cannot take it as
// proof that an agent was asked.
bool Actor::HasSpotted(const char* first)
{
    return ForwardToAgent(*this, "HasSpotted", {Value(first)}).mBool;
}

bool Actor::IsPerceiving(const char* first)
{
    return ForwardToAgent(*this, "IsPerceiving", {Value(first)}).mBool;
}

// Returned by value because the ScriptValue holding the text is a temporary that ends with this
// statement; a reference or raw pointer into it would dangle.
String Actor::GetAlertLevel()
{
    return ForwardToAgent(*this, "GetAlertLevel", {}).mText;
}

// Reads mInt, not mBool, so the agent's method has to deliver its answer as an int. A 0 may also
// mean that nothing answered.
int Actor::TestAlertLevel(const char* first)
{
    return ForwardToAgent(*this, "TestAlertLevel", {Value(first)}).mInt;
}

void Actor::OrderReportToScript(const char* first)
{
    (void)ForwardToAgent(*this, "OrderReportToScript", {Value(first)});
}

void Actor::SetVoiceID(int first)
{
    (void)ForwardToAgent(*this, "SetVoiceID", {Value(first)});
}

void Actor::SetFallbackVoiceID(int first)
{
    (void)ForwardToAgent(*this, "SetFallbackVoiceID", {Value(first)});
}

void Actor::SetIndividualResource(const char* first)
{
    (void)ForwardToAgent(*this, "SetIndividualResource", {Value(first)});
}

void Actor::SetTalkPartners(const char* first)
{
    (void)ForwardToAgent(*this, "SetTalkPartners", {Value(first)});
}

void Actor::ClearTalkStates()
{
    (void)ForwardToAgent(*this, "ClearTalkStates", {});
}

void Actor::AddTalkState(const char* first)
{
    (void)ForwardToAgent(*this, "AddTalkState", {Value(first)});
}

// The bool parameter selects the flag overload, so the value travels in mBool of slot 0.
void Actor::LookAtTalkPartners(bool first)
{
    (void)ForwardToAgent(*this, "LookAtTalkPartners", {Value(first)});
}
