#pragma once

#include "base/containers/Array.h"

class KdTreeObject;

// The result buffer of one kd-tree query: 1,024 object pointers taken from the scratchpad stack
// (base/system/ScratchpadStack.h) when the buffer is made and given back when it is destroyed, so buffers of nested
// queries must be destroyed in the reverse order of their making, as locals are. Results reach the caller's output list
// in blocks: the buffer is flushed when it is full and when it is destroyed, so they arrive in the order they were
// added.
//
// A buffer made without an output list (the holders of KdTreeQuery.h) flushes into a list of its own instead of
// dropping what does not fit: a dense part of the world can give more than 1,024 candidates, and a line query that
// lost some would let a shot pass through a wall. Up to 1,024 results it never touches the heap.
//
// Main thread only.
class KdTreeResultBuffer
{
public:
    static constexpr int kCapacity = 1024;

    explicit KdTreeResultBuffer(Array<KdTreeObject*>* output);
    ~KdTreeResultBuffer();
    KdTreeResultBuffer(const KdTreeResultBuffer&) = delete;
    KdTreeResultBuffer& operator=(const KdTreeResultBuffer&) = delete;

    void Add(KdTreeObject* object)
    {
        if (mBuffered == kCapacity)
        {
            Flush();
        }
        mBuffer[mBuffered++] = object;
    }
    // Appends the buffered pointers to the output list, in order, and empties the buffer.
    void Flush();

    // Pointers still in the buffer (not yet flushed).
    int GetBuffered() const { return mBuffered; }

protected:
    // The holders read their results: first what was flushed into their own list, then what is still buffered.
    int GetResultCount() const { return mOverflow.GetCount() + mBuffered; }
    KdTreeObject* GetResult(int index) const
    {
        int flushed = mOverflow.GetCount();
        return index < flushed ? mOverflow[index] : mBuffer[index - flushed];
    }

private:
    Array<KdTreeObject*>* mOutput;
    KdTreeObject** mBuffer;
    int mBuffered = 0;
    Array<KdTreeObject*> mOverflow; // the output of a buffer made without one
};
