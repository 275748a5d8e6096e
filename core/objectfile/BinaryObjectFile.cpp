#include "core/objectfile/BinaryObjectFile.h"

#include "base/containers/Counted.h"
#include "base/files/File.h"
#include "core/object/CoreObject.h"
#include "core/object/CountedLists.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "core/object/ResourceLocator.h"
#include "core/objectfile/LoadProgress.h"
#include "core/objectfile/ReferenceFixups.h"

#include <memory>

namespace
{

RegisterStreamLocationFunction gRegisterStreamLocation = nullptr;

// The files being read, outermost first: an external link back into one of them is not followed again, so files
// that name each other cannot load each other for ever.
Array<String>& FilesBeingRead()
{
    static Array<String> files;
    return files;
}

bool IsBeingRead(const String& path)
{
    for (const String& file : FilesBeingRead())
    {
        if (file.EqualsNoCase(path))
        {
            return true;
        }
    }
    return false;
}

// In a pass over a load's objects, starts fetching the object a few places past `index`: their memory lies scattered,
// and each object's first touch (its class, through its table of virtual functions) would be waited for.
void PrefetchObjectAhead(const Array<CoreObject*>& objects, int index)
{
    constexpr int kAhead = 8;
    if (index + kAhead < objects.GetCount())
    {
        __builtin_prefetch(objects[index + kAhead]);
    }
}

// Last first, each taken out of the list before its reference goes.
void ReleaseFrom(Array<CoreObject*>& objects, int from)
{
    for (int i = objects.GetCount() - 1; i >= from; --i)
    {
        Counted<CoreObject> released = AdoptCounted(objects[i]);
        objects.RemoveAt(i);
    }
}

using ObjectSet = HashMap<const CoreObject*, uint8_t, HashKeyFunction<&ObjectReferenceTracker::HashObject>>;

// Takes out of the identifier table every entry that leads to one of the objects.
void ForgetIdentifiersOf(ObjectIdentifierTable* identifiers, const ObjectSet& objects)
{
    if (identifiers == nullptr || objects.GetCount() == 0)
    {
        return;
    }
    Array<ObjectIdentifier> forgotten;
    for (const auto& entry : *identifiers)
    {
        if (objects.Contains(entry.GetValue()))
        {
            forgotten.Add(entry.GetKey());
        }
    }
    for (const ObjectIdentifier& identifier : forgotten)
    {
        identifiers->Remove(identifier);
    }
}

// A load whose references did not all resolve takes back what it put into the database: its own objects, and those
// of the files its external links loaded (they came only for this load, and may refer back to its objects). They leave
// the database (told as any removed object is), their identifiers leave the table, and the load's references on them
// are given back, which destroys them unless something else holds them.
void TakeBack(ObjectDatabase* database, ObjectIdentifierTable* identifiers, Array<CoreObject*>& created,
              Array<CoreObject*>& linked)
{
    ObjectSet leaving(created.GetCount() + linked.GetCount(), 80);
    for (const Array<CoreObject*>* objects : {&created, &linked})
    {
        for (CoreObject* object : *objects)
        {
            leaving.FindOrInsert(object, 1);
        }
    }
    ForgetIdentifiersOf(identifiers, leaving);
    for (const Array<CoreObject*>* objects : {&created, &linked})
    {
        for (CoreObject* object : *objects)
        {
            // What a MsgPostLoad handler made may never have entered the database; nothing is told of a removal then.
            if (database->Contains(object))
            {
                database->RemoveObject(object);
            }
        }
    }
    ReleaseFrom(linked, 0);
    ReleaseFrom(created, 0);
}

} // namespace

RegisterStreamLocationFunction SetRegisterStreamLocationFunction(RegisterStreamLocationFunction function)
{
    RegisterStreamLocationFunction previous = gRegisterStreamLocation;
    gRegisterStreamLocation = function;
    return previous;
}

void RegisterStreamLocation(StreamingManager* manager, CoreObject* object, const String& streamPath, uint32_t offset,
                            uint32_t size)
{
    if (gRegisterStreamLocation != nullptr)
    {
        gRegisterStreamLocation(manager, object, streamPath, offset, size);
    }
}

bool LoadBinaryFile(const PathString& name, ObjectDatabase* database, ObjectIdentifierTable* identifiers,
                    Array<CoreObject*>* loaded, Array<CoreObject*>* existing, LoadProgress* progress)
{
    ResourceLocator* locator = database != nullptr && database->GetLocator() != nullptr ? database->GetLocator()
                                                                                        : &ResourceLocator::GetGlobal();
    PathString path = locator->MakeFullPath(name);
    path += locator->GetExtension(nullptr);
    if (progress != nullptr)
    {
        progress->PushStage("Loading Binary file", 0.5f);
    }
    bool result = ReadBinaryFile(path, database, identifiers, loaded, existing, progress);
    if (progress != nullptr)
    {
        progress->PopStage();
    }
    return result;
}

bool ReadBinaryFile(const String& path, ObjectDatabase* database, ObjectIdentifierTable* identifiers,
                    Array<CoreObject*>* loaded, Array<CoreObject*>* existing, LoadProgress* progress)
{
    if (database == nullptr)
    {
        ReportObjectFileError("Object file '%s': no object database to load into", path.GetText());
        return false;
    }
    if (IsBeingRead(path))
    {
        ReportObjectFileError("Object file '%s' is being read already: a link back into it is not followed",
                              path.GetText());
        return false;
    }
    File file;
    if (!file.Open(path, 1))
    {
        ReportObjectFileError("Object file '%s' cannot be opened: %s", path.GetText(), file.GetLastError().GetText());
        return false;
    }

    ReferenceFixups fixups;
    Array<CoreObject*> created;
    auto reader = std::make_unique<CoreStreamReader>(database, &fixups, identifiers, &created, existing, path);
    if (!reader->ReadHeader(&file))
    {
        reader.reset();
        file.Close();
        return false;
    }

    MsgPreLoad preLoad(nullptr, database);
    database->BroadcastMessage(preLoad);

    FilesBeingRead().Add(path);
    int existingStart = existing != nullptr ? existing->GetCount() : 0;
    if (!reader->ReadObjects(progress))
    {
        // Nothing of a faulty file stays: its objects never entered the database, and the identifiers and found
        // objects it handed out are taken back.
        reader->ForgetIdentifiers();
        reader.reset();
        fixups.Clear();
        ReleaseFrom(created, 0);
        if (existing != nullptr)
        {
            ReleaseFrom(*existing, existingStart);
        }
        FilesBeingRead().RemoveAt(FilesBeingRead().GetCount() - 1);
        file.Close();
        return false;
    }

    PathString fileName = PathString::GetWithoutExtension(path);
    ResourceLocator* locator =
        database->GetLocator() != nullptr ? database->GetLocator() : &ResourceLocator::GetGlobal();
    locator->StripRoot(fileName);
    ObjectReferenceTracker::SetFiles(created.GetData(), created.GetCount(), fileName);
    reader.reset();

    // The objects of the files that external links load are the load's own until it has succeeded.
    Array<CoreObject*> linked;
    bool resolved = fixups.Resolve(database, identifiers, &linked, path);
    FilesBeingRead().RemoveAt(FilesBeingRead().GetCount() - 1);
    if (!resolved)
    {
        ReportObjectFileError("Object file '%s' is not loaded: %d objects of it and %d of the files it links to leave "
                              "the database again",
                              path.GetText(), created.GetCount(), linked.GetCount());
        TakeBack(database, identifiers, created, linked);
        if (existing != nullptr)
        {
            ReleaseFrom(*existing, existingStart);
        }
        file.Close();
        return false;
    }

    for (CoreObject* object : created)
    {
        object->ReapplyAttributes();
    }

    {
        MsgPostLoad postLoad(nullptr, database);
        Array<CoreObject*> ordered(created);
        database->OrderByHandlingClass(ordered, postLoad);
        for (int i = 0; i < ordered.GetCount(); ++i)
        {
            PrefetchObjectAhead(ordered, i);
            ordered[i]->SendMessage(postLoad);
        }
        if (loaded != nullptr)
        {
            // The linked files' objects hand their references over.
            loaded->Append(linked);
            linked.Clear(false);
            for (CoreObject* object : created)
            {
                AddCounted(*loaded, object);
            }
            for (const Counted<CoreObject>& object : postLoad.mObjects)
            {
                AddCounted(*loaded, object.Get());
            }
        }
    }

    ReleaseFrom(linked, 0);
    ReleaseFrom(created, 0);
    file.Close();
    return true;
}
