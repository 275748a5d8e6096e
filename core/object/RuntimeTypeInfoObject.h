#pragma once

#include "base/containers/RttiNode.h"
#include "core/object/ClassDescriptor.h"
#include "core/object/ClassRegistration.h"

// The root of every registered class: an object that names its type record and class descriptor and casts itself.
// Messages derive from it directly; SerializableObject, and through it CoreObject, derive from it.
class RuntimeTypeInfoObject
{
public:
    using ClassDescriptorType = ClassDescriptor;

    DROVMARK_DECLARE_ROOT_CLASS(RuntimeTypeInfoObject)

public:
    RuntimeTypeInfoObject() = default;
    RuntimeTypeInfoObject(const RuntimeTypeInfoObject&) = default;
    RuntimeTypeInfoObject& operator=(const RuntimeTypeInfoObject&) = default;
    virtual ~RuntimeTypeInfoObject();
};
