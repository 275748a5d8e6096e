/*
 * Ties scratch slices of the current terrain manager to a scope: constructors acquire, destructors
 * release. Scopes must nest, since the manager takes slices back in stack order.
 */
#include "ai/squads/navigation/AIWaypointBuffer.h"

#include "ai/squads/navigation/AITerrainManager.h"
#include "ai/squads/navigation/AIWaypointBufferManager.h"
#include "ai/squads/navigation/AIWaypointRef.h"

namespace
{

AIWaypointBufferManager* CurrentBuffers()
{
    const AITerrainManager* terrain = AITerrainManager::GetCurrent();
    return terrain != nullptr ? terrain->GetBufferManager() : nullptr;
}

} // namespace

AIWaypointBuffer::AIWaypointBuffer() : mManager(CurrentBuffers())
{
    if (mManager != nullptr)
    {
        uint16_t* first = mManager->Acquire();
        (void)mManager->Acquire();
        static_assert(sizeof(AIWaypointScore) == 4, "a pair of ids fills two buffers' entries");
        mScores = reinterpret_cast<AIWaypointScore*>(first);
        mCapacity = mManager->GetLength();
    }
}

AIWaypointBuffer::~AIWaypointBuffer()
{
    // The manager remembered at construction gets the slices back, whichever is current by now.
    if (mManager != nullptr)
    {
        mManager->ReleaseBuffer();
        mManager->ReleaseBuffer();
    }
}

AIWaypointPathBuffer::AIWaypointPathBuffer() : mManager(CurrentBuffers())
{
    if (mManager != nullptr)
    {
        mIds = mManager->Acquire();
        mCapacity = mManager->GetLength();
    }
}

AIWaypointPathBuffer::~AIWaypointPathBuffer()
{
    if (mManager != nullptr)
    {
        mManager->ReleaseBuffer();
    }
}
