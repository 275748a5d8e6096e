/*
 * Keeps 16-bit indices in heap memory behind counted locks. Create makes and sizes an array, and
 * CopyFrom refills it from a list, resizing only when the counts differ. Lock maps on the first
 * lock and Unlock unmaps on the last.
 */
#include "render/vertex/IndexArray.h"

#include "base/system/Heap.h"
#include "base/system/Report.h"
#include "render/vertex/UtilIndexArray.h"
#include "render/vertex/VertexArray.h"

#include <algorithm>
#include <cstring>

DROVMARK_DEFINE_TYPE_RECORD(IndexArray, true) {}

// A count of -1 differs from every valid size, so even a first Resize to 0 allocates.
IndexArray::IndexArray(uint32_t indexKind) : mIndexKind(indexKind), mIndexCount(-1), mIndices(nullptr), mLock{0, 0, 0}
{
}

IndexArray::~IndexArray() = default;

IndexArray* IndexArray::Create(int32_t indexCount, uint32_t indexKind)
{
    MemoryIndexArray* array = new MemoryIndexArray(indexKind);
    // A refused count still returns an array, with count -1 and no indices.
    array->Resize(indexCount);
    return array;
}

void IndexArray::Lock(uint32_t flags)
{
    if (mLock.Lock(flags))
    {
        Map(flags);
    }
}

void IndexArray::Unlock(uint32_t flags)
{
    if (mLock.Unlock(flags))
    {
        Unmap(flags);
    }
}

void IndexArray::CopyFrom(const UtilIndexArray& list)
{
    if (mIndexCount != list.GetCount())
    {
        Resize(list.GetCount());
    }
    // Resize may refuse the count and keep the old block, so copying then could overrun it.
    if (list.GetCount() == 0 || mIndexCount != list.GetCount())
    {
        return;
    }
    Lock(kVertexLockWrite);
    std::memcpy(mIndices, list.GetData(), size_t(list.GetCount()) * sizeof(uint16_t));
    Unlock(kVertexLockWrite);
}

MemoryIndexArray::MemoryIndexArray(uint32_t indexKind) : IndexArray(indexKind)
{
    mLock.mFlags = kVertexLockInitial;
}

MemoryIndexArray::~MemoryIndexArray()
{
    Heap::Free(mIndices);
}

void MemoryIndexArray::Resize(int32_t indexCount)
{
    if (indexCount == mIndexCount)
    {
        return;
    }
    // Refused before anything changes, so the old indices and count stay valid.
    if (indexCount < 0 || indexCount > kIndexArrayMaxIndices)
    {
        ReportUnder("Renderer", "An index array of %d indices is refused: it holds 0 to %d", indexCount,
                    kIndexArrayMaxIndices);
        return;
    }
    // A block of at least one index, so that an empty array still has one to reallocate.
    size_t bytes = std::max<size_t>(size_t(indexCount), 1) * sizeof(uint16_t);
    mIndices = static_cast<uint16_t*>(Heap::Reallocate(mIndices, bytes));
    mIndexCount = indexCount;
}
