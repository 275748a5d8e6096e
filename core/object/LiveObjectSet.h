#pragma once

class CoreObject;

// The engine objects that exist at this moment. Scripts hold objects by address without a reference, so an object
// can be destroyed while a script still holds its table; before the script binding calls into an object it asks here
// whether the address still names one. Every CoreObject enters the set when it is constructed and leaves it when it is
// destroyed.
class LiveObjectSet
{
public:
    static void Add(const CoreObject* object);
    static void Remove(const CoreObject* object);
    static bool Contains(const CoreObject* object);
    static int GetCount();
};
