#pragma once

#include "base/containers/Array.h"
#include "core/object/CoreObject.h"

// The first of the objects a file load gave back that is a T (or derives from one); null when none is.
template <typename T>
T* FindLoaded(const Array<CoreObject*>& loaded)
{
    for (CoreObject* object : loaded)
    {
        if (T* found = RttiCast<T>(object))
        {
            return found;
        }
    }
    return nullptr;
}
