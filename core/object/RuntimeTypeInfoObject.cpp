#include "core/object/RuntimeTypeInfoObject.h"

// Abstract in its type record, yet creatable: its create function makes a bare object.
DROVMARK_DEFINE_CLASS_WITH(RuntimeTypeInfoObject, void, true,
                           ([]() -> RuntimeTypeInfoObject* { return new RuntimeTypeInfoObject(); }))
{
}

RuntimeTypeInfoObject::~RuntimeTypeInfoObject() = default;
