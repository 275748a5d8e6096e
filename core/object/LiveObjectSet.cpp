#include "core/object/LiveObjectSet.h"

#include "base/containers/HashMap.h"

#include <cstdint>

namespace
{
using ObjectTable = HashMap<const CoreObject*, uint8_t>;

// Made on first use and never destroyed: objects may be destroyed during static destruction, after any static table
// of this file would be gone.
ObjectTable* sObjects = nullptr;

ObjectTable& GetObjects()
{
    if (sObjects == nullptr)
    {
        sObjects = new ObjectTable(64, 80);
    }
    return *sObjects;
}
} // namespace

void LiveObjectSet::Add(const CoreObject* object)
{
    GetObjects().FindOrInsert(object, 1);
}

void LiveObjectSet::Remove(const CoreObject* object)
{
    if (sObjects != nullptr)
    {
        sObjects->Remove(object);
    }
}

bool LiveObjectSet::Contains(const CoreObject* object)
{
    return object != nullptr && sObjects != nullptr && sObjects->Contains(object);
}

int LiveObjectSet::GetCount()
{
    return sObjects != nullptr ? sObjects->GetCount() : 0;
}
