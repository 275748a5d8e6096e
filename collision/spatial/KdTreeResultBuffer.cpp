/*
 * Collects result pointers in a scratchpad block and moves them on to an Array, either the
 * caller's list or the buffer's own mOverflow. The constructor picks the target once.
 */
#include "collision/spatial/KdTreeResultBuffer.h"

#include "base/system/ScratchpadStack.h"

#include <cstring>

namespace
{
constexpr uint32_t kBufferBytes = KdTreeResultBuffer::kCapacity * sizeof(KdTreeObject*);
}

KdTreeResultBuffer::KdTreeResultBuffer(Array<KdTreeObject*>* output)
    : mOutput(output != nullptr ? output : &mOverflow),
      mBuffer(static_cast<KdTreeObject**>(ScratchpadStack::Allocate(kBufferBytes)))
{
}

KdTreeResultBuffer::~KdTreeResultBuffer()
{
    // mOverflow dies with this object, so a last flush into it would only copy pointers that
    // nobody can read.
    if (mOutput != &mOverflow)
    {
        Flush();
    }
    ScratchpadStack::Free(mBuffer, kBufferBytes);
    mBuffer = nullptr;
}

void KdTreeResultBuffer::Flush()
{
    if (mBuffered == 0)
    {
        return;
    }
    int old = mOutput->GetCount();
    mOutput->SetCount(old + mBuffered);
    std::memcpy(mOutput->GetData() + old, mBuffer, sizeof(KdTreeObject*) * static_cast<size_t>(mBuffered));
    mBuffered = 0;
}
