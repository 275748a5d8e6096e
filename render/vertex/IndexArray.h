#pragma once

#include "base/containers/RttiNode.h"
#include "render/vertex/ArrayLock.h"

#include <cstdint>

class UtilIndexArray;

// 16-bit vertex indices of one primitive. IndexArray is the interface; its storage belongs to a derived form, of
// which the program has one, MemoryIndexArray (the indices in a heap block). Drawing takes the primitive type from
// the draw call, never from the index kind, which is stored for the owner. Main thread only.
//
// Counts may come from files: a count outside 0..kIndexArrayMaxIndices is reported and refused. The indices are not
// checked against any vertex array here; the primitive renderer checks them when it draws.
class IndexArray
{
    DROVMARK_DECLARE_TYPE_RECORD(IndexArray)

public:
    explicit IndexArray(uint32_t indexKind);
    virtual ~IndexArray();
    IndexArray(const IndexArray&) = delete;
    IndexArray& operator=(const IndexArray&) = delete;

    // The renderer's factory: a MemoryIndexArray of indexCount indices.
    static IndexArray* Create(int32_t indexCount, uint32_t indexKind);

    virtual void Resize(int32_t indexCount) = 0;
    virtual void Map(uint32_t flags) = 0;
    virtual void Unmap(uint32_t flags) = 0;
    virtual bool IsReady() const = 0;

    // As VertexArray's: 1 read, 2 write; the first lock maps, the unlock that ends the last unmaps.
    void Lock(uint32_t flags);
    void Unlock(uint32_t flags);
    // Takes the list's indices (resizing to its count first).
    void CopyFrom(const UtilIndexArray& list);

    uint32_t GetIndexKind() const { return mIndexKind; }
    // -1 before any indices were given.
    int32_t GetIndexCount() const { return mIndexCount; }
    const uint16_t* GetIndices() const { return mIndices; }
    uint16_t* GetIndices() { return mIndices; }
    uint32_t GetLockFlags() const { return mLock.mFlags; }

protected:
    uint32_t mIndexKind;
    int32_t mIndexCount;
    uint16_t* mIndices;
    ArrayLock mLock;
};

// The indices in a heap block of its own; mapping costs nothing.
class MemoryIndexArray : public IndexArray
{
public:
    explicit MemoryIndexArray(uint32_t indexKind);
    ~MemoryIndexArray() override;

    void Resize(int32_t indexCount) override;
    void Map(uint32_t) override {}
    void Unmap(uint32_t) override {}
    bool IsReady() const override { return true; }
};

// The most indices an array holds.
constexpr int32_t kIndexArrayMaxIndices = 1 << 20;
