#pragma once

#include "core/object/ScriptMethodRecord.h"

class CoreObject;

// Calls the script method of that name (exact comparison; the last one the class registered) on the object with the
// values given, as a script would: the way the vehicles reach the debris and dismount areas, whose classes live in
// the folders above. False when the object is null or its class has no such method; the result is dropped.
bool CallScriptMethod(CoreObject* object, const char* name, const ScriptValue* arguments = nullptr);
// The same with the method's answer in result (left as it was when there is no such method).
bool CallScriptMethodForResult(CoreObject* object, const char* name, const ScriptValue* arguments, ScriptValue& result);
// The same for a method that answers a boolean, in result.
bool CallScriptMethodForBool(CoreObject* object, const char* name, bool& result);
