/*
 * Calls a script method of an object by name, with the result dropped, handed back whole or read
 * as a bool. Each call looks the name up in the class's method list; false means it was not found
 * and nothing ran, not that the method failed.
 */
#include "entity/vehicles/ScriptMethodCall.h"

#include "core/object/CoreObject.h"

#include <cstring>

namespace
{

// Searches from the end, so of two records with the same name the later one wins. The comparison
// is case-sensitive.
const ScriptMethodRecord* FindMethod(CoreObject* object, const char* name)
{
    if (object == nullptr)
    {
        return nullptr;
    }
    const Array<ScriptMethodRecord>& methods = object->GetClassDescriptor()->GetScriptMethods();
    for (int i = methods.GetCount() - 1; i >= 0; --i)
    {
        if (std::strcmp(methods[i].mName, name) == 0)
        {
            return &methods[i];
        }
    }
    return nullptr;
}

} // namespace

bool CallScriptMethod(CoreObject* object, const char* name, const ScriptValue* arguments)
{
    const ScriptMethodRecord* method = FindMethod(object, name);
    if (method == nullptr)
    {
        return false;
    }
    // Stands in for null arguments, so the method can read up to kMaxScriptMethodArguments default
    // values.
    ScriptValue none[kMaxScriptMethodArguments];
    ScriptValue result;
    method->mMethod(object, arguments != nullptr ? arguments : none, result);
    return true;
}

bool CallScriptMethodForResult(CoreObject* object, const char* name, const ScriptValue* arguments, ScriptValue& result)
{
    const ScriptMethodRecord* method = FindMethod(object, name);
    if (method == nullptr)
    {
        return false;
    }
    ScriptValue none[kMaxScriptMethodArguments];
    method->mMethod(object, arguments != nullptr ? arguments : none, result);
    return true;
}

bool CallScriptMethodForBool(CoreObject* object, const char* name, bool& result)
{
    const ScriptMethodRecord* method = FindMethod(object, name);
    if (method == nullptr)
    {
        return false;
    }
    ScriptValue none[kMaxScriptMethodArguments];
    ScriptValue answer;
    method->mMethod(object, none, answer);
    // Written only when the method was found; otherwise the caller's value stays.
    result = answer.mBool;
    return true;
}
