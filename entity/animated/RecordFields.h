#pragma once

#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "core/object/CoreObject.h"

// The one-line text and the references of the entity records: fields separated by '|', empty fields kept (an unnamed
// model set, a part without a shape).
constexpr char kRecordFieldSeparator = '|';

// Exactly `count` fields, or false (the fields are then unspecified).
inline bool SplitRecordFields(const String& text, String* fields, int count)
{
    String rest = text;
    for (int i = 0; i + 1 < count; ++i)
    {
        String right;
        if (!rest.SplitAtChar(kRecordFieldSeparator, fields[i], right))
        {
            return false;
        }
        rest = right;
    }
    fields[count - 1] = rest;
    return rest.Find(kRecordFieldSeparator) < 0;
}

// The reference replaced where it is the old object; a new object of another class leaves it null.
template <typename T>
void ReplaceRecordReference(Counted<T>& reference, CoreObject* oldObject, CoreObject* newObject)
{
    if (reference.Get() != nullptr && static_cast<CoreObject*>(reference.Get()) == oldObject)
    {
        reference.Reset(newObject != nullptr ? RttiCast<T>(newObject) : nullptr);
    }
}

// The object the text names as an object of the class; an empty text names none.
template <typename T>
bool ResolveRecordReference(const String& text, Counted<T>& out)
{
    if (text.GetLength() == 0)
    {
        out.Reset();
        return true;
    }
    CoreObject* object = nullptr;
    if (!ResolveObjectReference(text, object, &T::StaticClassDescriptor) || object == nullptr)
    {
        return false;
    }
    T* typed = RttiCast<T>(object);
    if (typed == nullptr)
    {
        return false;
    }
    out.Reset(typed);
    return true;
}

inline void AppendRecordReference(const CoreObject* object, String& text)
{
    String name;
    GetObjectPathName(object, name);
    text += name;
}
