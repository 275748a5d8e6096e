/*
 * Registers the abstract resource classes, names resources and adjusts pointers after a block
 * moves.
 */
#include "core/Resource.h"

// STAND-IN: see Resource.h.

DROVMARK_DEFINE_ABSTRACT_CLASS(BaseResource, CoreObject) {}

DROVMARK_DEFINE_ABSTRACT_CLASS(Resource, BaseResource) {}

void RelocatePointer(const MemoryMove& move, void** slot)
{
    auto* pointer = static_cast<uint8_t*>(*slot);
    auto* start = static_cast<uint8_t*>(move.mOldStart);
    auto* end = static_cast<uint8_t*>(move.mOldEnd);
    // The end is exclusive. For a block moved from 0x1000 to 0x400, a pointer to 0x1010 becomes
    // 0x410.
    if (pointer && pointer >= start && pointer < end)
    {
        *slot = static_cast<uint8_t*>(move.mNewStart) + (pointer - start);
    }
}

Resource::~Resource() = default;

String Resource::GetName() const
{
    // An unnamed resource answers with its class's name.
    if (mName.GetLength() != 0)
    {
        return mName;
    }
    return GetClassDescriptor()->GetName();
}

bool Resource::SetName(const String& name)
{
    mName = name;
    return true;
}
