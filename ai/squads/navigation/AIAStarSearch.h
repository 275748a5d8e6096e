#pragma once

#include "base/containers/Array.h"

#include <cstdint>

class AIAStarConstraint;
class AIAStarCostFn;
class AIWaypointNeighbors;
struct AIWaypointScore;

// A waypoint's node in a search. Costs are in cost units; sums are taken in 32 bits and held at 65535 at most, so a
// path over the dearest links reads dear rather than wrapping round to cheap.
struct AIAStarNode
{
    static constexpr uint32_t kMaxCost = 65535;
    // Inside an avoid capsule; exposed to a threat waypoint.
    static constexpr uint16_t kFlagInCapsule = 1;
    static constexpr uint16_t kFlagExposed = 2;

    uint16_t mParent = 65535;
    uint16_t mLength = 0;
    uint16_t mG = 0;
    uint16_t mF = 0;
    uint16_t mH = 0;
    uint16_t mFlags = 0;

    void Reset() { *this = AIAStarNode(); }
};

inline uint16_t SaturatedCost(uint64_t cost)
{
    return static_cast<uint16_t>(cost < AIAStarNode::kMaxCost ? cost : AIAStarNode::kMaxCost);
}

// A binary min-heap of keys (f << 16 | waypoint): one unsigned comparison orders by f, then by the lower id.
class AIAStarOpenList
{
public:
    void Reserve(int count) { mKeys.Reserve(count); }
    // Empties it, keeping the storage for the next search.
    void Clear() { mKeys.Clear(true); }
    bool IsEmpty() const { return mKeys.IsEmpty(); }
    int GetCount() const { return mKeys.GetCount(); }
    void Push(uint32_t key);
    uint32_t Pop();
    // The waypoint's entry takes the new f and the heap is built again; nothing when it is absent.
    void UpdateKey(uint16_t waypoint, uint16_t f);

private:
    void SiftUp(int index);
    void SiftDown(int index);

    Array<uint32_t> mKeys;
};

// The N nodes and their 2-bit states (new, open, closed), sixteen to a word.
class AIAStarNodeStore
{
public:
    static constexpr uint32_t kNew = 0;
    static constexpr uint32_t kOpen = 1;
    static constexpr uint32_t kClosed = 2;

    void SetSize(int count);
    int GetSize() const { return mNodes.GetCount(); }
    void ClearStates();
    uint32_t GetState(int waypoint) const { return (mStates[waypoint >> 4] >> ((waypoint & 15) * 2)) & 3u; }
    void SetState(int waypoint, uint32_t state)
    {
        uint32_t& word = mStates[waypoint >> 4];
        const int shift = (waypoint & 15) * 2;
        word = (word & ~(3u << shift)) | (state << shift);
    }
    AIAStarNode& Get(int waypoint) { return mNodes[waypoint]; }
    const AIAStarNode& Get(int waypoint) const { return mNodes[waypoint]; }

private:
    Array<AIAStarNode> mNodes;
    Array<uint32_t> mStates;
};

// The one search of a level's navigation: A* between two waypoints under a cost function and a constraint, and the
// bounded flood of a region.
class AIAStarSearch
{
public:
    void SetSize(int waypointCount);
    int GetSize() const { return mCount; }

    bool Search(uint16_t start, uint16_t goal, AIAStarCostFn& cost, AIAStarConstraint& constraint,
                const AIWaypointNeighbors& neighbours);
    // The path to the goal of the last search, start first; the count.
    int BuildPath(uint16_t goal, uint16_t* out) const;
    // 0 when start is the goal or no path is found; else the path's waypoint count, written to out.
    int FindPath(uint16_t start, uint16_t goal, AIAStarCostFn& cost, AIAStarConstraint& constraint,
                 const AIWaypointNeighbors& neighbours, uint16_t* out);
    // 0 when start is the goal, 32767 when no path is found, else the sum of the path's link costs.
    uint16_t GetPathCost(uint16_t start, uint16_t goal, AIAStarCostFn& cost, AIAStarConstraint& constraint,
                         const AIWaypointNeighbors& neighbours);
    // The start and every waypoint within the bound along the links, each with its length, in the order reached.
    // With oneWay false a link counts only when its end lists the waypoint back.
    int Flood(uint16_t start, int32_t bound, AIWaypointScore* out, const AIWaypointNeighbors& neighbours, bool oneWay);

    const AIAStarNodeStore& GetNodes() const { return mNodes; }
    AIAStarNodeStore& EditNodes() { return mNodes; }
    // Off: every search calls its cost function and constraint through their tables (the tests compare the two).
    void SetDirectCalls(bool direct) { mDirectCalls = direct; }

private:
    // Under a cost function of the class C (its own steps called directly unless C is the base) and, when the
    // constraint is known to be the base, without asking it.
    template <typename C, bool kFreeConstraint>
    bool SearchWith(uint16_t start, uint16_t goal, C& cost, AIAStarConstraint& constraint,
                    const AIWaypointNeighbors& neighbours);

    bool mDirectCalls = true;
    int mCount = 0;
    AIAStarOpenList mOpen;
    AIAStarNodeStore mNodes;
};
