#pragma once

#include "base/containers/Array.h"

#include <type_traits>

// Lists of counted object references (anything with AddRef and Release): an entry holds one reference or is null,
// and the loops here skip the null entries. Main thread only.
//
// These count by hand on purpose: they serve the lists the object loader writes by offset or by address (the
// reference-list attributes, the tables of records it resolves once the file is read) and the plain lists a few
// owners hand out to walkers, which are arrays of bare pointers. The two functions below are their only bare AddRef
// and Release; every other list of counted objects is an Array<Counted<T>>.

namespace CountedListDetail
{

template <typename T>
void TakeReference(T* object)
{
    if (object != nullptr)
    {
        object->AddRef();
    }
}

template <typename T>
void GiveBackReference(T* object)
{
    if (object != nullptr)
    {
        object->Release();
    }
}

} // namespace CountedListDetail

// Appends the object (null allowed), taking a reference.
template <typename T>
void AddCounted(Array<T*>& list, T* object)
{
    CountedListDetail::TakeReference(object);
    list.Add(object);
}

// Gives back the reference of every entry; the entries stay as they are.
template <typename T>
void ReleaseCounted(Array<T*>& list)
{
    for (T* object : list)
    {
        CountedListDetail::GiveBackReference(object);
    }
}

// Gives back the reference of every entry and empties the list.
template <typename T>
void ReleaseAll(Array<T*>& list)
{
    ReleaseCounted(list);
    list.Clear(false);
}

// Makes the list a copy of from: from's entries gain their references before the old entries lose theirs (the two may
// share objects, and an old entry may be the last holder of a new one), and the old buffer goes with them.
template <typename T>
void AssignCounted(Array<T*>& list, const Array<T*>& from)
{
    for (T* object : from)
    {
        CountedListDetail::TakeReference(object);
    }
    ReleaseAll(list);
    list.Assign(from);
}

// Every entry that is the old object becomes the new one (null allowed), the new one gaining its reference first.
template <typename T, typename Old>
void ReplaceCountedEntries(Array<T*>& list, const Old* oldObject, std::type_identity_t<T>* newObject)
{
    for (T*& entry : list)
    {
        if (entry != nullptr && entry == oldObject)
        {
            CountedListDetail::TakeReference(newObject);
            CountedListDetail::GiveBackReference(entry);
            entry = newObject;
        }
    }
}

// Gives back the reference of the entry at index and puts the list's last entry in its place (the order is not kept).
template <typename T>
void RemoveCountedAt(Array<T*>& list, int index)
{
    CountedListDetail::GiveBackReference(list[index]);
    list[index] = list[list.GetCount() - 1];
    list.SetCount(list.GetCount() - 1);
}
