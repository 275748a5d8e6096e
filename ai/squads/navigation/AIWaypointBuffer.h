#pragma once

#include <cstdint>

class AIWaypointBufferManager;
struct AIWaypointScore;

// Two adjacent scratch buffers of the terrain manager's buffer manager, held for one scope: one list of (id, value)
// pairs as long as a buffer. Without a buffer manager (a level without navigation) there is no list.
class AIWaypointBuffer
{
public:
    AIWaypointBuffer();
    ~AIWaypointBuffer();
    AIWaypointBuffer(const AIWaypointBuffer&) = delete;
    AIWaypointBuffer& operator=(const AIWaypointBuffer&) = delete;

    AIWaypointScore* GetScores() const { return mScores; }
    int GetCapacity() const { return mCapacity; }

private:
    AIWaypointBufferManager* mManager = nullptr;
    AIWaypointScore* mScores = nullptr;
    int mCapacity = 0;
};

// One scratch buffer held for one scope: a list of waypoint ids (a path).
class AIWaypointPathBuffer
{
public:
    AIWaypointPathBuffer();
    ~AIWaypointPathBuffer();
    AIWaypointPathBuffer(const AIWaypointPathBuffer&) = delete;
    AIWaypointPathBuffer& operator=(const AIWaypointPathBuffer&) = delete;

    uint16_t* GetIds() const { return mIds; }
    int GetCapacity() const { return mCapacity; }

private:
    AIWaypointBufferManager* mManager = nullptr;
    uint16_t* mIds = nullptr;
    int mCapacity = 0;
};
