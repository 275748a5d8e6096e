/*
 * Gives resources their default behaviour and loads them from object files. The streaming
 * questions answer false or 0 here, so a resource class takes part in streaming only by overriding
 * them. CreateInstance finds its instance class by rewriting the class name and looking it up in
 * the registry. LoadObject reads into a temporary database while the global context points at it,
 * and merges the contents into a lasting database only when the wanted object was found.
 */
#include "core/streaming/Resource.h"

#include "core/object/ClassRegistry.h"
#include "core/object/CountedLists.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/objectfile/BinaryObjectFile.h"

#include <memory>

DROVMARK_DEFINE_ABSTRACT_CLASS(BaseResource, CoreObject) {}

DROVMARK_DEFINE_ABSTRACT_CLASS(Resource, BaseResource)
{
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_ATTRIBUTE(BoolAttribute, "No streaming", DROVMARK_ACCESSORS(GetNoStreaming, SetNoStreaming), false);
}

DROVMARK_DEFINE_CLASS(ResourceManager, ObjectManager) {}

namespace
{

CoreObject* CreateByName(const String& name, ObjectDatabase* database)
{
    // No report for a missing instance class: resources without instances are normal.
    ClassDescriptor* descriptor = ClassRegistry::FindClass(name);
    if (descriptor == nullptr)
    {
        return nullptr;
    }
    SendCreateCallback callback(database);
    return ClassRegistry::CreateObject(descriptor, callback);
}

} // namespace

BaseResource::~BaseResource() = default;

// The name is tried whole first: LodTreeResource looks for LodTreeInstance, and only when that
// yields nothing for TreeInstance. A class name without "Resource" passes through unchanged and is
// looked up as it stands.
CoreObject* BaseResource::CreateInstance(ObjectDatabase* database, bool addToDatabase)
{
    String name = GetClassDescriptor()->GetName();
    name.ReplaceAll(String("Resource"), String("Instance"));
    CoreObject* object = CreateByName(name, database);
    if (object == nullptr && name.GetLength() >= 3 && name.Left(3) == String("Lod"))
    {
        object = CreateByName(name.Mid(3), database);
    }
    if (addToDatabase && object != nullptr && database != nullptr)
    {
        database->AddObject(object);
    }
    return object;
}

// The block has to go in this body: once it ends, mExtraBlock is destroyed and the object no
// longer answers with Resource's GetExtraBlock.
Resource::~Resource()
{
    StaticClassDescriptor.FreeExtraBlock(this);
}

String Resource::GetName() const
{
    return mName.GetLength() != 0 ? mName : GetClassDescriptor()->GetName();
}

bool Resource::SetName(const String& name)
{
    mName = name;
    return true;
}

bool Resource::HasOwnName() const
{
    return true;
}

bool Resource::IsStreamable()
{
    return false;
}

bool Resource::IsDataLoaded()
{
    return false;
}

bool Resource::HasReadyCheck()
{
    return false;
}

bool Resource::IsReady(StreamingManager*)
{
    return false;
}

bool Resource::StreamStep(int, Array<ReadChunk>*, uint32_t)
{
    return false;
}

int32_t Resource::Relocate(const MemoryMove&)
{
    return 0;
}

ResourceManager::ResourceManager() : ObjectManager(&BaseResource::StaticClassDescriptor) {}

CoreObject* ResourceManager::LoadObject(ObjectDatabase* database, ClassDescriptor* objectClass, const String& name,
                                        const String& file, bool sendInit)
{
    GlobalContext saved(gGlobalContext);
    std::unique_ptr<ObjectDatabase> temporary(ClassRegistry::CreateObjectDatabase());
    gGlobalContext.mDatabase = temporary.get();

    ObjectIdentifierTable identifiers(2, 80);
    Array<CoreObject*> loaded;
    CoreObject* result = nullptr;
    if (LoadBinaryFile(file, temporary.get(), &identifiers, &loaded, nullptr, nullptr))
    {
        MsgInit init(this, temporary.get());
        // Every loaded object is flagged and, if asked, initialised, not just the match, because a
        // match brings the whole file into the target database. The loop doesn't stop at a match,
        // so a later one replaces an earlier one. GetName is compared, so a Resource without a
        // name of its own matches its class name.
        for (CoreObject* object : loaded)
        {
            object->SetFlagged(true);
            if (sendInit)
            {
                object->SendMessage(init);
            }
            if (object->GetClassDescriptor()->IsKindOf(objectClass) && object->GetName() == name)
            {
                result = object;
            }
        }
    }
    if (result != nullptr)
    {
        // The database that was current before the call wins over the argument, which serves only
        // when there was none. At least one of the two must be set when a match is found.
        ObjectDatabase* target = saved.mDatabase != nullptr ? saved.mDatabase : database;
        target->MergeFrom(*temporary);
    }
    temporary->RemoveAllObjects();
    temporary.reset();
    gGlobalContext = saved;
    // The loader's references on what it loaded.
    ReleaseCounted(loaded);
    return result;
}

// The end is exclusive and the offset into the block is kept. With a move of [0x1000, 0x1800) to
// 0x4000, a pointer 0x1234 becomes 0x4234, while 0x1800 stays as it is.
void RelocatePointer(const MemoryMove& move, void** slot)
{
    uint8_t* pointer = static_cast<uint8_t*>(*slot);
    uint8_t* oldStart = static_cast<uint8_t*>(move.mOldStart);
    uint8_t* oldEnd = static_cast<uint8_t*>(move.mOldEnd);
    if (pointer != nullptr && pointer >= oldStart && pointer < oldEnd)
    {
        *slot = static_cast<uint8_t*>(move.mNewStart) + (pointer - oldStart);
    }
}
