#pragma once

// STAND-IN: the part of the resource classes that streaming uses, until the resource classes with instance creation,
// the "No streaming" attribute and the resource manager are merged from the object-file work; that version replaces
// this file and Resource.cpp whole.

#include "base/Array.h"
#include "base/String.h"
#include "core/CoreObject.h"

#include <cstdint>

class StreamingManager;

// Reference-word bits of resources.
constexpr uint32_t ObjectFlagStreamed = 0x10000000u;
constexpr uint32_t ObjectFlagNoStreaming = 0x20000000u;

// One contiguous read into memory.
struct ReadChunk
{
    void* mDestination = nullptr;
    uint32_t mSize = 0;
};

// A data block that a memory pool moves: [old start, old end) goes to new start. Old end and new start both null ask
// whether the block that begins at old start may move.
struct MemoryMove
{
    void* mOldStart = nullptr;
    void* mOldEnd = nullptr;
    void* mNewStart = nullptr;
};

enum StreamPhase : int
{
    StreamBegin = 0,
    StreamAbort = 1,
    StreamComplete = 2,
    StreamUnload = 3,
};

// A pointer into the moved block follows it; anything else (null, the old end) stays.
void RelocatePointer(const MemoryMove& move, void** slot);

// The root of every resource.
class BaseResource : public CoreObject
{
    DROVMARK_DECLARE_CLASS(BaseResource)

public:
    // The bytes this resource occupies, with the data it owns.
    virtual uint32_t GetMemorySize() const = 0;
};

// A named resource that can take part in streaming.
class Resource : public BaseResource
{
    DROVMARK_DECLARE_CLASS(Resource)

public:
    Resource() = default;
    ~Resource() override;

    String GetName() const override;
    bool SetName(const String& name) override;
    bool HasOwnName() const override { return true; }
    void** GetExtraBlock() override { return &mExtraBlock; }

    virtual bool IsStreamable() { return false; }
    virtual bool IsDataLoaded() { return false; }
    virtual bool HasReadyCheck() { return false; }
    virtual bool IsReady(StreamingManager*) { return false; }
    virtual bool StreamStep(int, Array<ReadChunk>*, uint32_t) { return false; }
    virtual int32_t Relocate(const MemoryMove&) { return 0; }

    bool HasResourceFlag(uint32_t flag) const { return (mReferenceWord & flag) != 0; }
    void SetResourceFlag(uint32_t flag, bool on)
    {
        mReferenceWord = on ? (mReferenceWord | flag) : (mReferenceWord & ~flag);
    }

    String mName;
    void* mExtraBlock = nullptr;
    // The node's offset in the streaming graph; -1 not yet examined, -2 kept out of streaming.
    int32_t mStreamNode = -1;
};
