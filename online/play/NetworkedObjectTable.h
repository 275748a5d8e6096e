#pragma once

#include "base/containers/Array.h"

#include <unordered_map>

class CoreObject;
class ObjectDatabase;

// The level objects the game events name by index, built the same way on every console when a level starts: the
// pickups but those of health and ammunition (which their own network types carry), then the weapon pickups, the
// domination switches, the flags and the home bases. A slot whose object leaves the level turns null and is never
// reused while the level runs. No references are held. Main thread only.
class NetworkedObjectTable
{
public:
    void Build(ObjectDatabase& database);
    void Clear();

    // -1 when the object is not in the table.
    int GetIndex(const CoreObject* object) const;
    // Null for an index outside the table or a slot whose object left.
    CoreObject* GetObject(int index) const;
    // Clears the object's slot; nothing when it is not in the table.
    void Remove(const CoreObject* object);

    int GetCount() const { return mObjects.GetCount(); }
    int GetLiveCount() const { return static_cast<int>(mIndexes.size()); }

private:
    Array<CoreObject*> mObjects;
    std::unordered_map<const CoreObject*, int> mIndexes;
};
