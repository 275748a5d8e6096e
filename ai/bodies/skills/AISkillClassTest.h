#pragma once

#include "core/object/ClassDescriptor.h"
#include "core/object/CoreObject.h"

// Whether a goal or body is of exactly that class (not a class derived from it): the class-name hashes agree. A
// skill that takes a goal "exactly" must refuse its subclasses, which a kind-of test would let through.
inline bool IsExactClass(const CoreObject* object, const ClassDescriptor& objectClass)
{
    return object != nullptr && object->GetClassDescriptor()->GetNameHash() == objectClass.GetNameHash();
}

template <class T>
bool IsExactly(const CoreObject* object)
{
    return IsExactClass(object, T::StaticClassDescriptor);
}
