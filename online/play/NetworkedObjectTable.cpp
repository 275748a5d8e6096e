/*
 * Gives a level's pickups and objective objects small index numbers that mean the same object on
 * every console. Build fills a list and a reverse map from the database; lookups then go either
 * way, and a removed object leaves an empty slot so that the other numbers hold.
 */
#include "online/play/NetworkedObjectTable.h"

#include "core/object/ObjectDatabase.h"
#include "weapons/objects/DominationSwitch.h"
#include "weapons/objects/FlagInstance.h"
#include "weapons/objects/HomeBase.h"
#include "weapons/pickups/Pickup.h"
#include "weapons/pickups/WeaponPickup.h"

namespace
{
bool HasOwnNetworkType(CoreObject* object)
{
    return RttiCast<PickupHealth>(object) != nullptr || RttiCast<PickupAmmo>(object) != nullptr;
}
} // namespace

void NetworkedObjectTable::Build(ObjectDatabase& database)
{
    Clear();
    database.FindAllObjectsOfClass(&Pickup::StaticClassDescriptor, mObjects);
    // Every console thins the list the same way, moving the last pickup into a removed one's place, so the order
    // of what remains matches everywhere.
    for (int i = mObjects.GetCount() - 1; i >= 0; --i)
    {
        // Going backwards, the pickup moved in has already been checked. With health pickups H and
        // J, the list A H B J C becomes A H B C and then A C B.
        if (HasOwnNetworkType(mObjects[i]))
        {
            const int last = mObjects.GetCount() - 1;
            mObjects[i] = mObjects[last];
            mObjects.RemoveAt(last);
        }
    }
    // The order of these classes is part of the numbering: after three pickups, the first weapon
    // found gets index 3.
    for (ClassDescriptor* objectClass :
         {static_cast<ClassDescriptor*>(&WeaponPickupInstance::StaticClassDescriptor),
          static_cast<ClassDescriptor*>(&DominationSwitchInstance::StaticClassDescriptor),
          static_cast<ClassDescriptor*>(&FlagInstance::StaticClassDescriptor),
          static_cast<ClassDescriptor*>(&HomeBaseInstance::StaticClassDescriptor)})
    {
        Array<CoreObject*> found;
        database.FindAllObjectsOfClass(objectClass, found);
        for (CoreObject* object : found)
        {
            mObjects.Add(object);
        }
    }
    mIndexes.reserve(size_t(mObjects.GetCount()));
    for (int i = 0; i < mObjects.GetCount(); ++i)
    {
        mIndexes.emplace(mObjects[i], i);
    }
}

void NetworkedObjectTable::Clear()
{
    mObjects.Clear(false);
    mIndexes.clear();
}

// Returns -1 for an unknown or removed object, which GetObject in turn answers with null.
int NetworkedObjectTable::GetIndex(const CoreObject* object) const
{
    const auto found = mIndexes.find(object);
    return found == mIndexes.end() ? -1 : found->second;
}

CoreObject* NetworkedObjectTable::GetObject(int index) const
{
    return index >= 0 && index < mObjects.GetCount() ? mObjects[index] : nullptr;
}

// Removing index 2 of 5 leaves 3 and 4 unchanged; a second removal finds nothing and does nothing.
void NetworkedObjectTable::Remove(const CoreObject* object)
{
    const auto found = mIndexes.find(object);
    if (found != mIndexes.end())
    {
        mObjects[found->second] = nullptr;
        mIndexes.erase(found);
    }
}
