#include "online/records/PersistentScriptGlobals.h"

DROVMARK_DEFINE_CLASS(PersistentScriptGlobals, CoreObject)
{
    DROVMARK_CLASS_FLAGS(PersistentScriptGlobals::kClassFlags);
    DROVMARK_SCRIPT_METHOD(GetString, "s", "s");
    DROVMARK_SCRIPT_METHOD(SetString, "ss", "");
    DROVMARK_SCRIPT_METHOD(GetInt, "s", "i");
    DROVMARK_SCRIPT_METHOD(SetInt, "si", "");
    DROVMARK_SCRIPT_METHOD(Remove, "s", "");
}

PersistentScriptGlobals::PersistentScriptGlobals() : mValues(2, 80) {}

String PersistentScriptGlobals::GetString(const String& name) const
{
    const Value* value = mValues.Find(name);
    return value != nullptr && value->mIsText ? value->mText : String();
}

void PersistentScriptGlobals::SetString(const String& name, const String& text)
{
    Value value;
    value.mIsText = true;
    // A copy of the characters of its own, never shared with the caller's text.
    value.mText = String(text.GetText());
    (void)mValues.Remove(name);
    (void)mValues.Insert(name, value);
}

int32_t PersistentScriptGlobals::GetInt(const String& name) const
{
    const Value* value = mValues.Find(name);
    return value != nullptr && !value->mIsText ? value->mInt : 0;
}

void PersistentScriptGlobals::SetInt(const String& name, int32_t number)
{
    Value value;
    value.mInt = number;
    (void)mValues.Remove(name);
    (void)mValues.Insert(name, value);
}

void PersistentScriptGlobals::Remove(const String& name)
{
    (void)mValues.Remove(name);
}
