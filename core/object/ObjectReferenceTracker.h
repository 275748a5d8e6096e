#pragma once

#include "base/containers/Array.h"
#include "base/containers/HashMap.h"
#include "base/containers/String.h"

#include <cstdint>

class CoreObject;

// Remembers, for objects loaded from object files, the file each came from: lookups by name and file, the text form
// of references and the search for companion files beside an object's file ask it. The loader enters every object it
// reads; an object's destruction takes its entry out. There is one tracker for the whole program, reached through
// the static functions, which do nothing (or answer the empty name) while no tracker exists.
class ObjectReferenceTracker
{
public:
    ObjectReferenceTracker(const ObjectReferenceTracker&) = delete;
    ObjectReferenceTracker& operator=(const ObjectReferenceTracker&) = delete;

    // Makes an empty tracker the program's tracker (one left from before is destroyed first).
    static void Create();
    // Destroys the tracker and every file name it holds.
    static void Destroy();
    // Destroy, then Create: at start-up and whenever a world of its own begins (a level, the menus).
    static void Reset();
    static ObjectReferenceTracker* GetInstance();

    // Enters the object when it is not there yet and sets its file name, replacing an earlier one.
    static void SetFile(const CoreObject* object, const String& file);
    // SetFile for each of the objects of a load, which share one file name: the name is looked up once.
    static void SetFiles(CoreObject* const* objects, int count, const String& file);
    // The object's file name; the empty string when it is not entered or no tracker exists.
    static String Lookup(const CoreObject* object);
    static void Remove(const CoreObject* object);

    int GetCount() const { return mFiles.GetCount(); }

    // The key hash: the integer hash of the object's 32-bit address.
    static uint32_t HashObject(const CoreObject* object);

private:
    ObjectReferenceTracker();
    ~ObjectReferenceTracker();

    // Enters the object (or changes its entry) with the name of that index.
    void Enter(const CoreObject* object, uint32_t name);
    // The index of a file name in the name table, entered with no users when it is new.
    uint32_t FindName(const String& file);
    // One entry fewer uses the name; the last one releases it.
    void ReleaseName(uint32_t index);

    // The objects of a load share one file name, so an entry holds the index of its name in a table of the names in
    // use: entries are then plain words, which the table moves without touching reference counts when it grows.
    HashMap<const CoreObject*, uint32_t, HashKeyFunction<&ObjectReferenceTracker::HashObject>> mFiles;
    Array<String> mNames;
    // Entries using each name; a name without users is released and its index used again.
    Array<int> mNameUses;
    Array<uint32_t> mFreeNames;
    HashMap<String, uint32_t, HashKeyCached> mNameIndexes;
};
