/*
 * Hands out equal slices of one block by counting how many are taken; Init must run before the
 * first Acquire.
 */
#include "ai/squads/navigation/AIWaypointBufferManager.h"

#include "base/system/ConsoleSystem.h"

#include <cstdio>
#include <cstdlib>

DROVMARK_DEFINE_CLASS(AIWaypointBufferManager, CoreObject)
{
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_INT_ATTRIBUTE("Number of Buffers", mBufferCount, 4);
}

void AIWaypointBufferManager::Init(int waypointCount)
{
    // Rounds up to a multiple of 8: 100 becomes 104, 96 stays.
    mLength = (waypointCount + 7) & ~7;
    // Forgets slices still held, whose pointers must not be used after this.
    mInUse = 0;
    const int buffers = mBufferCount > 0 ? mBufferCount : 0;
    mBlock.Clear(false);
    mBlock.Resize(buffers * mLength);
}

uint16_t* AIWaypointBufferManager::Acquire()
{
    if (mInUse >= mBufferCount)
    {
        char text[128];
        std::snprintf(text, sizeof(text), "AIWaypointBufferManager: all %d waypoint buffers are in use",
                      static_cast<int>(mBufferCount));
        if (gSystem != nullptr)
        {
            gSystem->FatalErrorF("%s", text);
        }
        std::fprintf(stderr, "%s\n", text);
        std::exit(EXIT_FAILURE);
    }
    // With length 104, the third slice starts at entry 208.
    return mBlock.GetData() + static_cast<ptrdiff_t>(mInUse++) * mLength;
}

void AIWaypointBufferManager::ReleaseBuffer()
{
    // An extra release at zero is ignored.
    if (mInUse > 0)
    {
        --mInUse;
    }
}
