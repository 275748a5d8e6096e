#pragma once

#include "base/containers/Array.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"

#include <cstdint>

// The searches' scratch lists: "Number of Buffers" slices of one block, each as long as the waypoint count rounded up
// to 8, taken and given back as a stack. Slices taken one after the other are adjacent, so two serve as one list of
// (id, value) pairs.
class AIWaypointBufferManager : public CoreObject
{
    DROVMARK_DECLARE_CLASS(AIWaypointBufferManager)

public:
    void Init(int waypointCount);
    // The next slice. With every slice taken the next would overlap memory in use: that is a fault of the calling
    // code, reported as fatal.
    uint16_t* Acquire();
    // Gives back the slice taken last. (Not Release, which would hide the object's own reference release: a counted
    // handle would then give a slice back where it meant to let the manager go.)
    void ReleaseBuffer();

    int GetLength() const { return mLength; }
    int GetInUse() const { return mInUse; }
    int GetBufferCount() const { return mBufferCount; }
    uint32_t GetMemorySize() const
    {
        return static_cast<uint32_t>(sizeof(*this)) + static_cast<uint32_t>(mBlock.GetCapacity()) * 2u;
    }

    int32_t mBufferCount = 4;

private:
    int mLength = 0;
    int mInUse = 0;
    Array<uint16_t> mBlock;
};
