/*
 * Runs A* between two waypoints, and a bounded flood along the links, on one shared open list and
 * node store. A search checks its arguments, picks a direct or a virtual version of the same loop,
 * then pops the lowest key and lets the cost function fill in the nodes its links reach. The path
 * is read back afterwards through the parents, so BuildPath needs a search that has just found
 * that goal. SetSize must come first and match the neighbour table's count.
 */
#include "ai/squads/navigation/AIAStarSearch.h"

#include "ai/squads/navigation/AIAStarConstraint.h"
#include "ai/squads/navigation/AIAStarCostFn.h"
#include "ai/squads/navigation/AIWaypointNeighbors.h"
#include "ai/squads/navigation/AIWaypointRef.h"

#include <type_traits>
#include <typeinfo>

void AIAStarOpenList::SiftUp(int index)
{
    uint32_t* keys = mKeys.GetData();
    const uint32_t key = keys[index];
    while (index > 0)
    {
        const int parent = (index - 1) / 2;
        if (keys[parent] <= key)
        {
            break;
        }
        keys[index] = keys[parent];
        index = parent;
    }
    keys[index] = key;
}

void AIAStarOpenList::SiftDown(int index)
{
    uint32_t* keys = mKeys.GetData();
    const int count = mKeys.GetCount();
    const uint32_t key = keys[index];
    for (;;)
    {
        int child = 2 * index + 1;
        if (child >= count)
        {
            break;
        }
        if (child + 1 < count && keys[child + 1] < keys[child])
        {
            ++child;
        }
        if (key <= keys[child])
        {
            break;
        }
        keys[index] = keys[child];
        index = child;
    }
    keys[index] = key;
}

void AIAStarOpenList::Push(uint32_t key)
{
    mKeys.Add(key);
    SiftUp(mKeys.GetCount() - 1);
}

// The list must not be empty, since the first key is read without a check. From [1, 3, 2, 7, 4]
// the hole moves from index 0 to 2, the last key 4 is written there, and [2, 3, 4, 7] is left.
uint32_t AIAStarOpenList::Pop()
{
    uint32_t* keys = mKeys.GetData();
    const uint32_t top = keys[0];
    const int last = mKeys.GetCount() - 1;
    // The hole goes down to a leaf by the smaller child, then the last key rises from there.
    int hole = 0;
    for (;;)
    {
        int child = 2 * hole + 1;
        if (child >= last)
        {
            break;
        }
        // Without a branch: which child is smaller is a coin toss the predictor cannot learn.
        child += static_cast<int>(child + 1 < last && keys[child + 1] < keys[child]);
        keys[hole] = keys[child];
        hole = child;
    }
    keys[hole] = keys[last];
    mKeys.SetCount(last);
    // False only when the popped key was the last one and the list is now empty.
    if (hole < last)
    {
        SiftUp(hole);
    }
    return top;
}

void AIAStarOpenList::UpdateKey(uint16_t waypoint, uint16_t f)
{
    const int count = mKeys.GetCount();
    for (int i = 0; i < count; ++i)
    {
        if ((mKeys[i] & 0xFFFFu) == waypoint)
        {
            // The keys are unique (the id is in them), so any heap of them pops in one order: the changed key only
            // has to move up or down to its place.
            const uint32_t key = uint32_t(f) << 16 | waypoint;
            const bool lower = key < mKeys[i];
            mKeys[i] = key;
            if (lower)
            {
                SiftUp(i);
            }
            else
            {
                SiftDown(i);
            }
            return;
        }
    }
}

// The extra state word holds the remainder: for 40 waypoints the last id 39 falls in word 39 >> 4
// = 2, and (40 >> 4) + 1 makes 3 words.
void AIAStarNodeStore::SetSize(int count)
{
    mNodes.Clear(false);
    mNodes.Resize(count);
    mStates.Clear(false);
    mStates.Resize((count >> 4) + 1);
}

// Zero is kNew for all sixteen waypoints of a word. The nodes keep their old fields, so a new node
// must be reset or written before it is read.
void AIAStarNodeStore::ClearStates()
{
    for (uint32_t& word : mStates)
    {
        word = 0;
    }
}

void AIAStarSearch::SetSize(int waypointCount)
{
    mCount = waypointCount;
    mOpen.Clear();
    mOpen.Reserve(waypointCount);
    mNodes.SetSize(waypointCount);
}

namespace
{

// The cost function's and the constraint's steps, called straight to the class's own when the search knows it
// exactly (the compiler can then inline them), through the table otherwise.
template <typename C>
struct CostCalls
{
    // A qualified call skips virtual dispatch. The base declares its edge cost and heuristic pure
    // virtual, so with C as the base the calls must go through the table.
    static constexpr bool kDirect = !std::is_same_v<C, AIAStarCostFn>;

    static uint16_t Edge(C& cost, uint16_t from, uint16_t to, uint16_t link, const AIAStarNode& node)
    {
        if constexpr (kDirect)
        {
            return cost.C::GetEdgeCost(from, to, link, node);
        }
        return cost.GetEdgeCost(from, to, link, node);
    }
    static uint16_t Heuristic(C& cost, uint16_t waypoint, uint16_t goal)
    {
        if constexpr (kDirect)
        {
            return cost.C::GetHeuristic(waypoint, goal);
        }
        return cost.GetHeuristic(waypoint, goal);
    }
    static void Init(C& cost, uint16_t parent, uint16_t waypoint, uint16_t goal, uint16_t g, uint16_t link,
                     const AIAStarNode& parentNode, AIAStarNode& node)
    {
        if constexpr (kDirect)
        {
            cost.C::InitNode(parent, waypoint, goal, g, link, parentNode, node);
        }
        else
        {
            cost.InitNode(parent, waypoint, goal, g, link, parentNode, node);
        }
    }
    static void Update(C& cost, uint16_t parent, uint16_t waypoint, uint16_t goal, uint16_t g, uint16_t link,
                       const AIAStarNode& parentNode, AIAStarNode& node)
    {
        if constexpr (kDirect)
        {
            cost.C::UpdateNode(parent, waypoint, goal, g, link, parentNode, node);
        }
        else
        {
            cost.UpdateNode(parent, waypoint, goal, g, link, parentNode, node);
        }
    }
};

// Only the constraint that allows everything is known exactly: it costs nothing and refuses nothing.
template <bool kFree>
struct ConstraintCalls
{
    static int32_t Penalty(AIAStarConstraint& constraint, uint16_t waypoint, int32_t length)
    {
        return kFree ? 0 : constraint.GetPenalty(waypoint, length);
    }
    static bool Allowed(AIAStarConstraint& constraint, uint16_t from, uint16_t to, uint16_t length, uint16_t g)
    {
        return kFree || constraint.IsAllowed(from, to, length, g);
    }
};

} // namespace

// False stands for bad arguments as well as for no path, and also for a start that is the goal, so
// callers treat that case first.
bool AIAStarSearch::Search(uint16_t start, uint16_t goal, AIAStarCostFn& cost, AIAStarConstraint& constraint,
                           const AIWaypointNeighbors& neighbours)
{
    if (start == goal || start >= mCount || goal >= mCount || neighbours.GetCount() != mCount)
    {
        return false;
    }
    // The common cases run with their steps called directly; any other class, a class derived from one of them
    // included, through its table. Both run the same steps in the same order.
    const bool free = typeid(constraint) == typeid(AIAStarConstraint);
    // typeid gives the object's real class, so a derived class fails the equality. A dynamic_cast
    // would let it through, and the qualified calls would then bypass its overrides.
    if (mDirectCalls && free && typeid(cost) == typeid(AIAStarShortestPathCostFn))
    {
        return SearchWith<AIAStarShortestPathCostFn, true>(start, goal, static_cast<AIAStarShortestPathCostFn&>(cost),
                                                           constraint, neighbours);
    }
    if (mDirectCalls && free && typeid(cost) == typeid(AIAStarCoverPathCostFn))
    {
        return SearchWith<AIAStarCoverPathCostFn, true>(start, goal, static_cast<AIAStarCoverPathCostFn&>(cost),
                                                        constraint, neighbours);
    }
    return SearchWith<AIAStarCostFn, false>(start, goal, cost, constraint, neighbours);
}

// A waypoint goes from new to open or closed, and a closed one opens again when a cheaper way to
// it turns up. Each repeat needs a strictly lower g, so the loop ends. The goal counts as found
// when popped, not when first reached, since its g may still fall while it is open.
template <typename C, bool kFreeConstraint>
bool AIAStarSearch::SearchWith(uint16_t start, uint16_t goal, C& cost, AIAStarConstraint& constraint,
                               const AIWaypointNeighbors& neighbours)
{
    using Cost = CostCalls<C>;
    using Constraint = ConstraintCalls<kFreeConstraint>;
    mOpen.Clear();
    mNodes.ClearStates();
    AIAStarNode& first = mNodes.Get(start);
    cost.Begin(start, goal, first);
    constraint.Begin(start, goal);
    first.Reset();
    const uint16_t h = Cost::Heuristic(cost, start, goal);
    first.mF = h;
    first.mH = h;
    mOpen.Push(uint32_t(h) << 16 | start);
    mNodes.SetState(start, AIAStarNodeStore::kOpen);
    uint16_t current = 65535;
    while (!mOpen.IsEmpty())
    {
        current = static_cast<uint16_t>(mOpen.Pop() & 0xFFFFu);
        if (current == goal)
        {
            break;
        }
        mNodes.SetState(current, AIAStarNodeStore::kClosed);
        const AIAStarNode& from = mNodes.Get(current);
        const uint16_t* ids = nullptr;
        const int count = neighbours.GetNeighbors(current, ids);
        const uint8_t* costs = neighbours.GetCostRow(current).mCosts;
        for (int k = 0; k < count; ++k)
        {
            const uint16_t n = ids[k];
            const uint8_t byte = costs[k];
            const uint16_t c = byte == 255 ? AIWaypointNeighbors::kNoLinkCost : byte;
            // The sum is taken in 64 bits and only then narrowed: a g of 65000 and an edge of 600
            // make 65600, held at 65535, where 16 bits would wrap to 64.
            const uint64_t full = uint64_t(Cost::Edge(cost, current, n, c, from)) + from.mG +
                                  Constraint::Penalty(constraint, n, static_cast<int32_t>(uint32_t(c) + from.mLength));
            const uint16_t g = SaturatedCost(full);
            AIAStarNode& node = mNodes.Get(n);
            const uint32_t state = mNodes.GetState(n);
            if (state != AIAStarNodeStore::kNew)
            {
                if (full >= node.mG)
                {
                    continue;
                }
                // Update must run before the list is touched, because the new key is built from
                // the mF it leaves in the node. A waypoint still open only gets its new key,
                // without the constraint being asked again.
                Cost::Update(cost, current, n, goal, g, c, from, node);
                if (state == AIAStarNodeStore::kOpen)
                {
                    mOpen.UpdateKey(n, node.mF);
                }
                else if (Constraint::Allowed(constraint, current, n, node.mLength, g))
                {
                    mNodes.SetState(n, AIAStarNodeStore::kOpen);
                    mOpen.Push(uint32_t(node.mF) << 16 | n);
                }
                continue;
            }
            // Reset wipes what an earlier search left, and Init comes before the constraint is
            // asked because node.mLength is passed to it.
            node.Reset();
            Cost::Init(cost, current, n, goal, g, c, from, node);
            if (Constraint::Allowed(constraint, current, n, node.mLength, g))
            {
                mNodes.SetState(n, AIAStarNodeStore::kOpen);
                mOpen.Push(uint32_t(node.mF) << 16 | n);
            }
            else
            {
                // A refused waypoint is closed without being expanded; a cheaper link to it later
                // asks the constraint again.
                mNodes.SetState(n, AIAStarNodeStore::kClosed);
            }
        }
    }
    cost.End();
    // If the list ran dry, current is the last waypoint expanded, which cannot be the goal,
    // because popping the goal leaves the loop.
    return current == goal;
}

// Follows the parents from the goal back to the start, whose parent Reset left at 65535, then
// reverses in place: 9, 4, 2 becomes 2, 4, 9. The count test stops the walk at mCount entries, so
// out never needs room for more.
int AIAStarSearch::BuildPath(uint16_t goal, uint16_t* out) const
{
    int count = 0;
    for (uint32_t w = goal; w < static_cast<uint32_t>(mCount) && count < mCount; w = mNodes.Get(w).mParent)
    {
        out[count++] = static_cast<uint16_t>(w);
    }
    for (int i = 0, j = count - 1; i < j; ++i, --j)
    {
        const uint16_t swap = out[i];
        out[i] = out[j];
        out[j] = swap;
    }
    return count;
}

int AIAStarSearch::FindPath(uint16_t start, uint16_t goal, AIAStarCostFn& cost, AIAStarConstraint& constraint,
                            const AIWaypointNeighbors& neighbours, uint16_t* out)
{
    if (start == goal || !Search(start, goal, cost, constraint, neighbours))
    {
        return 0;
    }
    return BuildPath(goal, out);
}

// Equal ends are answered before the search, which returns false for them and would turn the
// answer into kNoLinkCost. The result is the goal's mLength rather than its mG, so penalties steer
// the path without counting in the answer.
uint16_t AIAStarSearch::GetPathCost(uint16_t start, uint16_t goal, AIAStarCostFn& cost, AIAStarConstraint& constraint,
                                    const AIWaypointNeighbors& neighbours)
{
    if (start == goal)
    {
        return 0;
    }
    if (!Search(start, goal, cost, constraint, neighbours))
    {
        return AIWaypointNeighbors::kNoLinkCost;
    }
    return mNodes.Get(goal).mLength;
}

// Each waypoint is queued at most once, so out needs no more than mCount entries. The start is
// reported even under a negative bound.
int AIAStarSearch::Flood(uint16_t start, int32_t bound, AIWaypointScore* out, const AIWaypointNeighbors& neighbours,
                         bool oneWay)
{
    if (start >= mCount || neighbours.GetCount() != mCount)
    {
        return 0;
    }
    mOpen.Clear();
    mNodes.ClearStates();
    // Every key's upper half is 0: the smallest id comes first.
    mOpen.Push(start);
    mNodes.SetState(start, AIAStarNodeStore::kOpen);
    mNodes.Get(start).mLength = 0;
    int count = 0;
    while (!mOpen.IsEmpty())
    {
        const uint16_t current = static_cast<uint16_t>(mOpen.Pop());
        mNodes.SetState(current, AIAStarNodeStore::kClosed);
        out[count++].mId = current;
        const uint16_t length = mNodes.Get(current).mLength;
        const uint16_t* ids = nullptr;
        const int links = neighbours.GetNeighbors(current, ids);
        const uint8_t* costs = neighbours.GetCostRow(current).mCosts;
        for (int k = 0; k < links; ++k)
        {
            const uint16_t n = ids[k];
            const uint8_t byte = costs[k];
            const uint32_t d = SaturatedCost(uint64_t(byte == 255 ? AIWaypointNeighbors::kNoLinkCost : byte) + length);
            if (!oneWay && !neighbours.IsMutual(current, k))
            {
                continue;
            }
            AIAStarNode& node = mNodes.Get(n);
            if (mNodes.GetState(n) == AIAStarNodeStore::kNew)
            {
                // The signed 64-bit comparison matters for a negative bound: as unsigned, -1 would
                // read as 4294967295 and admit everything. A waypoint over the bound stays new, so
                // a shorter way found later can still bring it in.
                if (static_cast<int64_t>(d) > bound)
                {
                    continue;
                }
                mNodes.SetState(n, AIAStarNodeStore::kOpen);
                mOpen.Push(n);
                node.mLength = static_cast<uint16_t>(d);
            }
            else if (d < node.mLength)
            {
                node.mLength = static_cast<uint16_t>(d);
            }
        }
    }
    // The lengths are copied only now, because a waypoint already written to out can still have
    // its length lowered by one visited after it.
    for (int i = 0; i < count; ++i)
    {
        out[i].mValue = mNodes.Get(out[i].mId).mLength;
    }
    return count;
}
