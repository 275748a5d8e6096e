#pragma once

class CoreObject;

// The engine objects that exist at this moment. Scripts hold objects by address without a reference, so an object
// can be destroyed while a script still holds its table; before the script binding calls into an object it asks here
// whether the address still names one. Every CoreObject enters the set when it is constructed and leaves it when it is
// destroyed. Main thread only.
//
// Objects in the heap's arena (all that are made with new on the main thread) are marked in a bitmap of the arena,
// one bit per 8 bytes: the objects of a load are made one after another, so marking them walks the bitmap in order,
// where a hash table would be touched at random, one cache miss per object. Objects elsewhere (on the stack, static,
// at an address the bitmap cannot mark) are kept in a hash table, where all objects go with the bitmap switched off.
class LiveObjectSet
{
public:
    static void Add(const CoreObject* object);
    static void Remove(const CoreObject* object);
    static bool Contains(const CoreObject* object);
    static int GetCount();

    // Whether objects added from now on may go to the bitmap (on at start); answers the previous setting. Objects
    // already in the set stay where they are and are still found and removed.
    static bool SetArenaBitmap(bool on);
};
