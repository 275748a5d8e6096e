#pragma once

#include "base/containers/Array.h"

// Lists of counted object references (anything with AddRef and Release): an entry holds one reference or is null,
// and the loops here skip the null entries. Main thread only.
//
// These count by hand on purpose: they serve the reference-list attributes, arrays of bare pointers that the object
// loader writes by offset. Every other list of counted objects is an Array<Counted<T>>.

// Appends the object (null allowed), taking a reference.
template <typename T>
void AddCounted(Array<T*>& list, T* object)
{
    if (object != nullptr)
    {
        object->AddRef();
    }
    list.Add(object);
}

// Gives back the reference of every entry; the entries stay as they are.
template <typename T>
void ReleaseCounted(Array<T*>& list)
{
    for (T* object : list)
    {
        if (object != nullptr)
        {
            object->Release();
        }
    }
}

// Gives back the reference of every entry and empties the list.
template <typename T>
void ReleaseAll(Array<T*>& list)
{
    ReleaseCounted(list);
    list.Clear(false);
}

// Gives back the reference of the entry at index and puts the list's last entry in its place (the order is not kept).
template <typename T>
void RemoveCountedAt(Array<T*>& list, int index)
{
    if (list[index] != nullptr)
    {
        list[index]->Release();
    }
    list[index] = list[list.GetCount() - 1];
    list.SetCount(list.GetCount() - 1);
}
