#pragma once

#include "base/containers/Array.h"
#include "base/containers/String.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"
#include "core/object/ObjectManager.h"

#include <cstdint>

class ObjectDatabase;
class StreamingManager;

// One contiguous read of a resource's streamed data into memory.
struct ReadChunk
{
    void* mDestination = nullptr;
    uint32_t mSize = 0;
};

// A data block the memory pool moved from [old start, old end) to new start.
struct MemoryMove
{
    void* mOldStart = nullptr;
    void* mOldEnd = nullptr;
    void* mNewStart = nullptr;
};

// The steps of loading and unloading a resource's streamed data.
enum StreamPhase
{
    StreamBegin = 0,
    StreamAbort = 1,
    StreamComplete = 2,
    StreamUnload = 3,
};

// The root of every resource: shareable level data that runtime objects (its instances) use.
class BaseResource : public CoreObject
{
    DROVMARK_DECLARE_CLASS(BaseResource)

public:
    BaseResource() = default;
    ~BaseResource() override;

    // A new object of the instance class ("...Resource" becomes "...Instance"; a "Lod" class falls back to the name
    // without "Lod"), sent MsgCreate for the database and added to it when asked; null when no such class exists.
    virtual CoreObject* CreateInstance(ObjectDatabase* database, bool addToDatabase);
    // Bytes the resource occupies, with the data it owns.
    virtual uint32_t GetMemorySize() = 0;
};

// A named resource that can take part in streaming.
class Resource : public BaseResource
{
    DROVMARK_DECLARE_CLASS(Resource)

public:
    // Not yet examined by the streaming manager; examined and kept out of streaming.
    static constexpr int32_t kStreamNodeUnexamined = -1;
    static constexpr int32_t kStreamNodeNone = -2;

    Resource() = default;
    // The extra attribute block is released first, then the name.
    ~Resource() override;

    // The own name, or the class name while it is empty.
    String GetName() const override;
    bool SetName(const String& name) override;
    bool HasOwnName() const override;
    void** GetExtraBlock() override { return &mExtraBlock; }

    // The streaming manager's questions; a resource that streams nothing answers 0 to all.
    virtual bool IsStreamable();
    virtual bool IsDataLoaded();
    virtual bool HasReadyCheck();
    virtual bool IsReady(StreamingManager* manager);
    virtual bool StreamStep(int phase, Array<ReadChunk>* chunks, uint32_t size);
    virtual int32_t Relocate(const MemoryMove& move);

    // "No streaming": ObjectFlagNoStreaming of the reference word.
    bool GetNoStreaming() const { return (mReferenceWord & ObjectFlagNoStreaming) != 0; }
    void SetNoStreaming(bool on) { SetReferenceFlags(ObjectFlagNoStreaming, on); }

    int32_t GetStreamNode() const { return mStreamNode; }
    void SetStreamNode(int32_t node) { mStreamNode = node; }

protected:
    String mName;
    void* mExtraBlock = nullptr;
    int32_t mStreamNode = kStreamNodeUnexamined;
};

// The manager of a database's resources; it loads a missing resource from its object file on demand.
class ResourceManager : public ObjectManager
{
    DROVMARK_DECLARE_CLASS(ResourceManager)

public:
    ResourceManager();

    // Reads the file into a database of its own; when it holds an object of the class (or a derived class) with that
    // name, the database that was current takes over everything the file held and that object (the last one of the
    // file that matches) is the answer. Otherwise nothing of the file stays and the answer is null.
    CoreObject* LoadObject(ObjectDatabase* database, ClassDescriptor* objectClass, const String& name,
                           const String& file, bool sendInit) override;
};

// A pointer into the moved block is moved with it; others (and null) stay.
void RelocatePointer(const MemoryMove& move, void** slot);
