#include "core/SerializableObject.h"

#include "base/GuestMemory.h"
#include "base/Heap.h"
#include "base/Timer.h"

#include <cinttypes>

// Abstract in its type record, yet creatable: its create function makes a bare object. Nothing is copied from its
// parent, which has no attributes.
DROVMARK_DEFINE_CLASS_WITH(SerializableObject, RuntimeTypeInfoObject, true,
                           ([]() -> RuntimeTypeInfoObject* { return new SerializableObject(); }))
{
}

SerializableObject::~SerializableObject() = default;

void SerializableObject::ReadBinary(CoreStreamReader&) {}

void** SerializableObject::GetExtraBlock()
{
    return nullptr;
}

String MakeUniqueObjectName(const void* object)
{
    // Engine objects live in the heap and have a guest address; anything else is named by its host address's low
    // bits, which still tell live objects apart.
    uint32_t address =
        Heap::Contains(object) ? GuestAddr(object) : static_cast<uint32_t>(reinterpret_cast<uintptr_t>(object));
    String name;
    name.Format("%" PRIX64 "%08X", GetTimeMs(), address);
    return name;
}

uint32_t HashObjectAddress(const uint32_t* key)
{
    uint32_t k = *key;
    k += ~(k << 16);
    k ^= k >> 5;
    k *= 9;
    k ^= k >> 13;
    k += ~(k << 9);
    k ^= k >> 17;
    return k;
}
