#pragma once

// Replaces the counted reference a slot holds: the new object gains a reference before the old one loses its own
// (the old object may be the last holder of the new one); storing the object already held changes nothing. Either
// may be null. True when the slot changed.
template <typename T>
bool ReplaceCountedReference(T*& slot, T* object)
{
    if (slot == object)
    {
        return false;
    }
    if (object != nullptr)
    {
        object->AddRef();
    }
    if (slot != nullptr)
    {
        slot->Release();
    }
    slot = object;
    return true;
}
