#pragma once

// Points a slot that holds a counted reference at another object (or at none): the new object gains a reference
// before the old one loses its own, so that pointing the slot at what it holds already changes nothing.
template <typename T>
void AssignCounted(T*& slot, T* object)
{
    if (object != nullptr)
    {
        object->AddRef();
    }
    if (slot != nullptr)
    {
        slot->Release();
    }
    slot = object;
}
