#pragma once

#include "base/containers/Array.h"
#include "base/containers/HashMap.h"
#include "base/containers/String.h"
#include "core/objectfile/CoreStreamReader.h"

#include <cstdint>

class AttributeRecord;
class ClassDescriptor;
class CoreObject;
class ObjectDatabase;

// A reference to an object of the same file, stored once the whole file has been read. A large load queues hundreds
// of thousands: the words come before the narrower fields, so that no padding lies between them.
struct LocalReferenceFixup
{
    CoreObject* mOwner = nullptr;
    const ClassDescriptor* mReferencedClass = nullptr;
    // Through the attribute's StoreReference when there is one, else into the destination.
    AttributeRecord* mAttribute = nullptr;
    void** mDestination = nullptr;
    // When given, the destination is the array's element at the index, taken when the fix-up is resolved.
    Array<CoreObject*>* mDestinationArray = nullptr;
    int32_t mElementIndex = -1;
    int32_t mArrayIndex = -1;
    uint32_t mFileIndex = 0;
    uint8_t mCounted = 0;
};

// A reference to an object of another file, by file and object name.
struct ExternalReferenceFixup
{
    CoreObject* mOwner = nullptr;
    const ClassDescriptor* mReferencedClass = nullptr;
    AttributeRecord* mAttribute = nullptr;
    int32_t mElementIndex = -1;
    void** mDestination = nullptr;
    uint8_t mCounted = 0;
    String mObjectName;
    String mFileName;
};

// The references of one load, resolved after all of its objects have been read: the local ones through the file
// indexes of the objects, the external ones in the database, loading the files they name (each once per load).
//
// Writers number a file's objects from 1 up, so most indexes are dense: those below a bound that grows with the
// number of objects mapped are kept in a plain array, the others in a hash map. Constructed without the dense array,
// every index goes to the hash map, the general form that the array must answer as.
class ReferenceFixups
{
public:
    explicit ReferenceFixups(bool denseIndexes = true);
    ~ReferenceFixups();

    ReferenceFixups(const ReferenceFixups&) = delete;
    ReferenceFixups& operator=(const ReferenceFixups&) = delete;

    // An index mapped already keeps its first object; a null object maps nothing.
    void MapIndex(uint32_t fileIndex, CoreObject* object);
    CoreObject* FindIndex(uint32_t fileIndex) const;
    void AddLocal(const LocalReferenceFixup& fixup)
    {
        Array<LocalReferenceFixup>& block = mLocalBlocks.GetLast();
        if (block.GetCount() == block.GetCapacity())
        {
            block.Reserve(2 * block.GetCount() + kFirstCapacity);
        }
        block.Add(fixup);
        ++mLocalCount;
    }
    // Said by the reader before each object's values: once the block taking local fix-ups is full, the next object's
    // go to a new one. A large load queues a few hundred thousand; in blocks they are never copied, where one growing
    // list would be copied again and again, and held twice while it moves.
    void BeginObject();
    int GetLocalCount() const { return mLocalCount; }
    void AddExternal(const ExternalReferenceFixup& fixup) { mExternalFixups.Add(fixup); }

    // The local fix-ups, then the external ones; true when every reference found its object.
    [[nodiscard]] bool Resolve(ObjectDatabase* database, ObjectIdentifierTable* identifiers, Array<CoreObject*>* loaded,
                               const String& path);
    // Every local fix-up in order, also after one that finds nothing; the list is empty afterwards.
    [[nodiscard]] bool ResolveLocal();
    // Drops every fix-up without storing anything.
    void Clear();

    // The block that takes the local fix-ups queued now. Blocks begin only between objects, so it holds every fix-up
    // queued since the object being read began, in order, behind the ones it held then.
    const Array<LocalReferenceFixup>& GetLocalFixups() const { return mLocalBlocks.GetLast(); }
    const Array<ExternalReferenceFixup>& GetExternalFixups() const { return mExternalFixups; }
    const Array<String>& GetLoadedFiles() const { return mLoadedFiles; }

    static uint32_t HashIndex(uint32_t fileIndex);

private:
    static constexpr int kFirstCapacity = 64;
    static constexpr int kLocalBlockSize = 4096;
    static constexpr int kObjectRoom = 256;
    // Indexes below twice the objects mapped, plus this, are dense: the array stays within a few words per object
    // whatever indexes a file names.
    static constexpr uint32_t kDenseSlack = 1024;

    // Stores the target into the fix-up's attribute or destination.
    static void Store(CoreObject* owner, const ClassDescriptor* referencedClass, AttributeRecord* attribute,
                      int32_t elementIndex, void** destination, bool counted, CoreObject* target);

    // Stores one local fix-up's target; false when its file index names no object.
    bool ResolveOne(const LocalReferenceFixup& fixup);
    // Back to one empty block.
    void ClearLocal();

    // Never empty: the last block takes what is queued.
    Array<Array<LocalReferenceFixup>> mLocalBlocks;
    int mLocalCount = 0;
    Array<ExternalReferenceFixup> mExternalFixups;
    Array<String> mLoadedFiles;
    bool mDenseIndexes;
    uint32_t mMappedCount = 0;
    // The object of each dense index, null where none is mapped.
    Array<CoreObject*> mDenseIndex;
    HashMap<uint32_t, CoreObject*, HashKeyFunction<&ReferenceFixups::HashIndex>> mIndexMap;
};
