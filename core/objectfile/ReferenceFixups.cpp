#include "core/objectfile/ReferenceFixups.h"

#include "core/object/AttributeRecord.h"
#include "core/object/ClassDescriptor.h"
#include "core/object/CoreObject.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/SerializableObject.h"
#include "core/objectfile/BinaryObjectFile.h"

ReferenceFixups::ReferenceFixups(bool denseIndexes) : mDenseIndexes(denseIndexes), mIndexMap(2, 80)
{
    mLocalBlocks.SetCount(1);
}

ReferenceFixups::~ReferenceFixups() = default;

uint32_t ReferenceFixups::HashIndex(uint32_t fileIndex)
{
    return HashObjectAddress(&fileIndex);
}

void ReferenceFixups::MapIndex(uint32_t fileIndex, CoreObject* object)
{
    // No object maps nothing: a null slot of the dense array stands for an index not mapped.
    if (object == nullptr)
    {
        return;
    }
    uint64_t bound = 2 * static_cast<uint64_t>(mMappedCount) + kDenseSlack;
    if (!mDenseIndexes || fileIndex >= bound)
    {
        bool inserted = false;
        mIndexMap.FindOrInsert(fileIndex, object, &inserted);
        mMappedCount += inserted ? 1 : 0;
        return;
    }
    // The bound only grows, so a dense index was dense when it was mapped; one mapped while it lay beyond the bound
    // is in the hash map.
    if (fileIndex >= static_cast<uint32_t>(mDenseIndex.GetCount()))
    {
        uint64_t doubled = 2 * static_cast<uint64_t>(mDenseIndex.GetCount());
        uint64_t count = fileIndex + uint64_t(1) > doubled ? fileIndex + uint64_t(1) : doubled;
        mDenseIndex.Resize(static_cast<int>(count < bound ? count : bound));
    }
    CoreObject*& slot = mDenseIndex[static_cast<int>(fileIndex)];
    if (slot != nullptr || (mIndexMap.GetCount() > 0 && mIndexMap.Contains(fileIndex)))
    {
        return;
    }
    slot = object;
    ++mMappedCount;
}

CoreObject* ReferenceFixups::FindIndex(uint32_t fileIndex) const
{
    if (fileIndex < static_cast<uint32_t>(mDenseIndex.GetCount()) &&
        mDenseIndex[static_cast<int>(fileIndex)] != nullptr)
    {
        return mDenseIndex[static_cast<int>(fileIndex)];
    }
    if (mIndexMap.GetCount() == 0)
    {
        return nullptr;
    }
    CoreObject* const* found = mIndexMap.Find(fileIndex);
    return found != nullptr ? *found : nullptr;
}

void ReferenceFixups::BeginObject()
{
    // Room for the fix-ups of a usual object is made now, so that its fix-ups are not what fills the block: one that
    // queues more grows it, a copy this avoids for the others.
    Array<LocalReferenceFixup>& block = mLocalBlocks.GetLast();
    if (block.GetCapacity() - block.GetCount() >= kObjectRoom)
    {
        return;
    }
    if (block.GetCount() + kObjectRoom > kLocalBlockSize)
    {
        mLocalBlocks.Add(Array<LocalReferenceFixup>());
        mLocalBlocks.GetLast().Reserve(kLocalBlockSize);
        return;
    }
    int grown = 2 * block.GetCapacity() + kObjectRoom;
    block.Reserve(grown < kLocalBlockSize ? grown : kLocalBlockSize);
}

void ReferenceFixups::ClearLocal()
{
    mLocalBlocks.SetCount(1);
    mLocalBlocks[0].Clear(false);
    mLocalCount = 0;
}

void ReferenceFixups::Clear()
{
    ClearLocal();
    mExternalFixups.Clear(false);
}

void ReferenceFixups::Store(CoreObject* owner, const ClassDescriptor* referencedClass, AttributeRecord* attribute,
                            int32_t elementIndex, void** destination, bool counted, CoreObject* target)
{
    if (attribute != nullptr)
    {
        attribute->StoreReference(owner, target, elementIndex, -1);
        return;
    }
    if (destination == nullptr)
    {
        return;
    }
    // A raw destination holds a pointer of the referenced class: an object of another class is not stored there.
    if (target != nullptr && referencedClass != nullptr && !target->GetClassDescriptor()->IsKindOf(referencedClass))
    {
        // A structure value's reference (inside a list of records) names no owner.
        ReportObjectFileError("A reference of %s to %s is not of class %s; it stays empty",
                              owner != nullptr ? owner->GetName().GetText() : "a record", target->GetName().GetText(),
                              referencedClass->GetName().GetText());
        return;
    }
    if (!counted)
    {
        *destination = target;
        return;
    }
    // Counted bare: the destination is a bare slot (or a handle's one pointer) that its owner reads as holding a
    // reference, and the fix-up is what takes it.
    CoreObject* old = static_cast<CoreObject*>(*destination);
    if (old == target)
    {
        return;
    }
    if (old != nullptr)
    {
        old->Release();
    }
    *destination = target;
    if (target != nullptr)
    {
        target->AddRef();
    }
}

bool ReferenceFixups::ResolveLocal()
{
    bool result = true;
    for (const Array<LocalReferenceFixup>& block : mLocalBlocks)
    {
        for (const LocalReferenceFixup& fixup : block)
        {
            result = ResolveOne(fixup) && result;
        }
    }
    ClearLocal();
    return result;
}

bool ReferenceFixups::ResolveOne(const LocalReferenceFixup& fixup)
{
    CoreObject* target = FindIndex(fixup.mFileIndex);
    if (target == nullptr)
    {
        ReportObjectFileError("A reference of %s names object %u, which the file does not hold",
                              fixup.mOwner != nullptr ? fixup.mOwner->GetName().GetText() : "(none)", fixup.mFileIndex);
        return false;
    }
    void** destination = fixup.mDestination;
    if (fixup.mDestinationArray != nullptr)
    {
        // The array may have grown since the fix-up was queued: its element is taken now.
        if (fixup.mArrayIndex < 0 || fixup.mArrayIndex >= fixup.mDestinationArray->GetCount())
        {
            return true;
        }
        destination = reinterpret_cast<void**>(&(*fixup.mDestinationArray)[fixup.mArrayIndex]);
    }
    Store(fixup.mOwner, fixup.mReferencedClass, fixup.mAttribute, fixup.mElementIndex, destination, fixup.mCounted != 0,
          target);
    return true;
}

bool ReferenceFixups::Resolve(ObjectDatabase* database, ObjectIdentifierTable* identifiers, Array<CoreObject*>* loaded,
                              const String& path)
{
    bool result = ResolveLocal();
    while (!mExternalFixups.IsEmpty())
    {
        ExternalReferenceFixup& fixup = mExternalFixups[0];
        ClassDescriptor* objectClass = const_cast<ClassDescriptor*>(fixup.mReferencedClass);
        CoreObject* found = database->FindObject(objectClass, fixup.mObjectName, fixup.mFileName, true);
        if (found == nullptr)
        {
            bool loadedAlready = false;
            for (const String& file : mLoadedFiles)
            {
                loadedAlready = loadedAlready || file.EqualsNoCase(fixup.mFileName);
            }
            if (!loadedAlready)
            {
                mLoadedFiles.Add(fixup.mFileName);
                Array<CoreObject*> objects;
                bool ok = LoadBinaryFile(fixup.mFileName, database, identifiers, &objects, nullptr, nullptr);
                for (CoreObject* object : objects)
                {
                    object->SetFlagged(true);
                    if (loaded != nullptr)
                    {
                        loaded->Add(object);
                    }
                    else
                    {
                        // The load hands each object out with a reference; nobody asked for this one.
                        object->Release();
                    }
                }
                if (ok)
                {
                    found = database->FindObject(objectClass, fixup.mObjectName, fixup.mFileName, true);
                }
            }
        }
        if (found != nullptr)
        {
            Store(fixup.mOwner, fixup.mReferencedClass, fixup.mAttribute, fixup.mElementIndex, fixup.mDestination,
                  fixup.mCounted != 0, found);
        }
        else
        {
            ReportObjectFileError("Error resolving external link. (%s: object \"%s\" of file \"%s\")", path.GetText(),
                                  fixup.mObjectName.GetText(), fixup.mFileName.GetText());
            result = false;
        }
        // The last fix-up takes this one's place and is examined next.
        int last = mExternalFixups.GetCount() - 1;
        if (last > 0)
        {
            mExternalFixups[0] = mExternalFixups[last];
        }
        mExternalFixups.RemoveAt(last);
    }
    return result;
}
