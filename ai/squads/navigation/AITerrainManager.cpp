/*
 * Checks a level's navigation blocks against each other when the level starts, builds the lookup
 * data from them and hands both out. Start resets the state, asks FindFault for a reason to refuse
 * the data, and either leaves mUsable false or derives everything and sets it true. The block
 * getters test that flag, so callers get null until a start has succeeded. FixPathStart tests it
 * too, while the two corridor helpers read mGrid directly and count on their caller for a present
 * grid and valid ids.
 */
#include "ai/squads/navigation/AITerrainManager.h"

#include "ai/squads/navigation/AIAStarSearch.h"
#include "ai/squads/navigation/AIAreaGraph.h"
#include "ai/squads/navigation/AINavigationFault.h"
#include "ai/squads/navigation/AINearestWaypoint.h"
#include "ai/squads/navigation/AIWaypointBufferManager.h"
#include "ai/squads/navigation/AIWaypointClaims.h"
#include "ai/squads/navigation/AIWaypointGrid.h"
#include "ai/squads/navigation/AIWaypointNeighbors.h"
#include "ai/squads/navigation/AIWaypointTacticalValues.h"
#include "ai/squads/navigation/AIWaypointVisibility.h"
#include "base/system/Report.h"
#include "core/object/MsgBase.h"
#include "core/objectfile/CoreStreamReader.h"

#include <cmath>
#include <cstdio>

DROVMARK_DEFINE_CLASS(AITerrainManager, CoreObject)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("Terrain");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Grid", AIWaypointGrid, DROVMARK_MEMBER(mGrid));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Outgoing Neighbors", AIWaypointNeighbors, DROVMARK_MEMBER(mNeighbors));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Nearest Waypoints", AINearestWaypoint, DROVMARK_MEMBER(mNearest));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Visibility", AIWaypointVisibility, DROVMARK_MEMBER(mVisibility));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Buffer Manager", AIWaypointBufferManager, DROVMARK_MEMBER(mBuffers));
    DROVMARK_ATTRIBUTE_CATEGORY("Areas");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Area Graph", AIAreaGraph, DROVMARK_MEMBER(mAreaGraph));
    DROVMARK_ATTRIBUTE_CATEGORY("Tactical");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Tactical Values Faction 1", AIWaypointTacticalValuesGeneral,
                                          DROVMARK_MEMBER(mTactical1));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Tactical Values Faction 2", AIWaypointTacticalValuesGeneral,
                                          DROVMARK_MEMBER(mTactical2));
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
}

AITerrainManager::AITerrainManager() = default;

AITerrainManager::~AITerrainManager()
{
    // A manager that started later may have taken the slot, so it is cleared only while it still
    // points here.
    if (sCurrent == this)
    {
        sCurrent = nullptr;
    }
    // Compared while mAreaGraph still holds its reference; the handle lets go only after this
    // body, so the static pointer is gone before that.
    if (mAreaGraph && AIAreaGraph::GetCurrent() == mAreaGraph.Get())
    {
        AIAreaGraph::SetCurrent(nullptr);
    }
}

void AITerrainManager::ReadBinary(CoreStreamReader& reader)
{
    mLevel = reader.GetPath();
}

void AITerrainManager::OnInit(MsgInit&)
{
    Start();
}

// Tests run from missing, to refused when read, to a differing count, and stop at the first hit.
// The block is written on the way even when nothing is wrong, so it means something only with a
// true result.
bool AITerrainManager::FindFault(const char*& block, String& why) const
{
    char text[160];
    struct Part
    {
        const char* mBlock;
        const CoreObject* mObject;
        const AINavigationFault* mFault;
        int mCount;
    };
    // The grid's count is the yardstick for the other blocks. Without a grid it is 0, but the
    // grid's own entry comes first and ends the loop.
    const int n = mGrid ? mGrid->GetCount() : 0;
    const Part required[] = {
        {"AIWaypointGrid", mGrid.Get(), mGrid ? &mGrid->GetFault() : nullptr, n},
        {"AIWaypointNeighbors", mNeighbors.Get(), mNeighbors ? &mNeighbors->GetFault() : nullptr,
         mNeighbors ? mNeighbors->GetCount() : 0},
        {"AIWaypointVisibility", mVisibility.Get(), mVisibility ? &mVisibility->GetFault() : nullptr,
         mVisibility ? mVisibility->GetCount() : 0},
        {"AINearestWaypoint", mNearest.Get(), nullptr, n},
        {"AIWaypointBufferManager", mBuffers.Get(), nullptr, n},
        {"AIAreaGraph", mAreaGraph.Get(), nullptr, n},
    };
    for (const Part& part : required)
    {
        block = part.mBlock;
        if (part.mObject == nullptr)
        {
            why = String("the terrain manager has none");
            return true;
        }
        if (part.mFault != nullptr && part.mFault->IsSet())
        {
            why = part.mFault->GetText();
            return true;
        }
        if (part.mCount != n)
        {
            std::snprintf(text, sizeof(text), "%d waypoints, the grid has %d", part.mCount, n);
            why = String(text);
            return true;
        }
    }
    const AIWaypointTacticalValues* tactical[] = {mTactical1.Get(), mTactical2.Get()};
    for (const AIWaypointTacticalValues* values : tactical)
    {
        block = "AIWaypointTacticalValuesGeneral";
        if (values == nullptr)
        {
            // Tactical values are optional, so a missing table is no fault and GetTacticalValues
            // may return null even with navigation.
            continue;
        }
        if (values->GetFault().IsSet())
        {
            why = values->GetFault().GetText();
            return true;
        }
        if (values->GetCount() != n)
        {
            std::snprintf(text, sizeof(text), "\"%s\" has %d waypoints, the grid has %d", values->GetName().GetText(),
                          values->GetCount(), n);
            why = String(text);
            return true;
        }
    }
    return false;
}

void AITerrainManager::Start()
{
    // Cleared first so that a repeated start which fails does not leave the getters answering from
    // the earlier one.
    mUsable = false;
    mWaypointCount = 0;
    mFault = String();
    const char* block = nullptr;
    String why;
    if (FindFault(block, why))
    {
        // Reported once here; a fault found while a block was read was reported then too, naming the file.
        mFault = why;
        ReportNavigationFault(mLevel, block, why);
        // The fault may be that one of these very blocks is missing, hence the null tests.
        // Emptying them drops what an earlier start derived.
        if (mNearest)
        {
            mNearest->Clear();
        }
        if (mBuffers)
        {
            mBuffers->Init(0);
        }
        // An empty claims object rather than null, because GetClaims does not test mUsable.
        mClaims = std::make_unique<AIWaypointClaims>(0);
        mSearch.reset();
        // Becomes current even when refused: callers then find a manager whose getters answer
        // null.
        sCurrent = this;
        return;
    }
    const int n = mGrid->GetCount();
    // Faults of the area graph make the entries they touch count as no area; the rest of the data stays usable.
    const String areaFault = mAreaGraph->Validate(n);
    if (areaFault.GetLength() > 0)
    {
        ReportUnder("AI", "%s: navigation block AIAreaGraph: %s; those entries count as no area", mLevel.GetText(),
                    areaFault.GetText());
    }
    mWaypointCount = n;
    mSearch = std::make_unique<AIAStarSearch>();
    mSearch->SetSize(n);
    mNearest->Build(*mGrid, mAreaGraph.Get());
    mBuffers->Init(n);
    mAreaGraph->ComputeBounds(*mGrid);
    AIAreaGraph::SetCurrent(mAreaGraph.Get());
    mClaims = std::make_unique<AIWaypointClaims>(n);
    mUsable = true;
    sCurrent = this;
}

// Projects the offset onto the segment's unit direction. Only the returned point is clamped to the
// ends; distance and t describe the endless line. From a (0,0,0) to b (10,0,0), position (4,3,0)
// gives t 0.4 and distance 3, while (-2,0,0) gives t -0.2 and distance 0 yet returns a. Distance
// therefore means little without a look at t.
Vector3 AITerrainManager::ClosestPointOnSegment(uint16_t a, uint16_t b, const Vector3& position, float& distance,
                                                float& t) const
{
    const AIWaypointGrid& grid = *mGrid;
    const Vector3 start = grid.Get(a).GetPosition();
    const Vector3 along = grid.Get(b).GetPosition() - start;
    const Vector3 offset = position - start;
    const float length = along.Length();
    if (length <= 0.0f)
    {
        // A segment of no length: the point is its start, nowhere along it.
        distance = offset.Length();
        t = 0.0f;
        return start;
    }
    const Vector3 unit = along * (1.0f / length);
    const float q = Vector3::Dot(unit, offset);
    t = q / length;
    distance = (offset - unit * q).Length();
    if (q <= 0.0f)
    {
        return start;
    }
    return q >= length ? grid.Get(b).GetPosition() : start + unit * q;
}

bool AITerrainManager::IsInsideCorridor(uint16_t a, uint16_t b, float margin, float distance, float t) const
{
    // Written as a negated range so that a NaN t is rejected as well.
    if (!(t >= 0.0f && t <= 1.0f))
    {
        return false;
    }
    const float ra = mGrid->Get(a).GetRadius();
    const float rb = mGrid->Get(b).GetRadius();
    // The half-width runs linearly from one radius to the other: radii 2 and 4 at t 0.5 give 3,
    // and a margin of 1 leaves 2.
    return distance <= ra + t * (rb - ra) - margin;
}

// Returns early when the position fits the path's first segment, otherwise picks one neighbour of
// the start and puts it in front. Every -1 leaves the path untouched.
int AITerrainManager::FixPathStart(const Vector3& position, uint16_t* path, int count) const
{
    if (!mUsable || count < 1 || path[0] >= mWaypointCount || (count >= 2 && path[1] >= mWaypointCount))
    {
        return -1;
    }
    const uint16_t w0 = path[0];
    const Vector3 start = mGrid->Get(w0).GetPosition();
    float best = 3.4028235e38f;
    Vector3 direction(0.0f, 0.0f, 0.0f);
    float distance = 0.0f;
    float t = 0.0f;
    if (count >= 2)
    {
        (void)ClosestPointOnSegment(w0, path[1], position, distance, t);
        const float dx = position.x - start.x;
        const float dy = position.y - start.y;
        const float radius = mGrid->Get(w0).GetRadius();
        // Behind the start t is negative and the corridor test fails, so the start's own disc is
        // tested separately, in x and y only. With radius 2, a position 1 behind the start still
        // counts as on the path.
        if (IsInsideCorridor(w0, path[1], 0.0f, distance, t) || (t < 0.0f && dx * dx + dy * dy < radius * radius))
        {
            return count;
        }
        // The path's own distance becomes the mark to beat; a path of one id keeps the largest
        // float instead.
        best = distance;
        const Vector3 along = mGrid->Get(path[1]).GetPosition() - start;
        const float length = along.Length();
        direction = length > 0.0f ? along * (1.0f / length) : Vector3(0.0f, 0.0f, 0.0f);
    }
    int candidate = -1;
    const uint16_t* ids = nullptr;
    const int links = mNeighbors->GetNeighbors(w0, ids);
    for (int k = 0; k < links; ++k)
    {
        const uint16_t n = ids[k];
        if (count >= 2)
        {
            if (n == path[1])
            {
                // This segment was already tested above.
                continue;
            }
            const Vector3 towards = mGrid->Get(n).GetPosition() - start;
            const float length = towards.Length();
            // A neighbour on the same spot as the start gets a zero vector, whose dot product of 0
            // passes the angle test below.
            const Vector3 unit = length > 0.0f ? towards * (1.0f / length) : Vector3(0.0f, 0.0f, 0.0f);
            // Only neighbours more than 85 degrees off the path's way.
            if (Vector3::Dot(direction, unit) >= 0.0871557f)
            {
                continue;
            }
        }
        (void)ClosestPointOnSegment(w0, n, position, distance, t);
        // The first neighbour to get here is taken whatever its distance. A later one replaces it
        // if its corridor contains the position, even when its line is farther off, or if its line
        // is nearer.
        if (candidate < 0 || IsInsideCorridor(w0, n, 0.0f, distance, t) || distance < best)
        {
            candidate = n;
            best = distance;
        }
    }
    if (candidate < 0)
    {
        return -1;
    }
    // Shifts from the back so that no id is overwritten before it is moved. With candidate 4, the
    // path 7, 9 becomes 4, 7, 9 and the result is 3.
    for (int i = count; i > 0; --i)
    {
        path[i] = path[i - 1];
    }
    path[0] = static_cast<uint16_t>(candidate);
    return count + 1;
}

AIWaypointGrid* AITerrainManager::GetGrid() const
{
    return mUsable ? mGrid.Get() : nullptr;
}

AIWaypointNeighbors* AITerrainManager::GetNeighbors() const
{
    return mUsable ? mNeighbors.Get() : nullptr;
}

AINearestWaypoint* AITerrainManager::GetNearestWaypoints() const
{
    return mUsable ? mNearest.Get() : nullptr;
}

AIWaypointVisibility* AITerrainManager::GetVisibility() const
{
    return mUsable ? mVisibility.Get() : nullptr;
}

AIWaypointBufferManager* AITerrainManager::GetBufferManager() const
{
    return mUsable ? mBuffers.Get() : nullptr;
}

AIAreaGraph* AITerrainManager::GetAreaGraph() const
{
    return mUsable ? mAreaGraph.Get() : nullptr;
}

AIWaypointTacticalValues* AITerrainManager::GetTacticalValues(int claimGroup) const
{
    if (!mUsable)
    {
        return nullptr;
    }
    return claimGroup == 0 ? mTactical1.Get() : mTactical2.Get();
}

uint32_t AITerrainManager::GetDataMemorySize() const
{
    // This count is 0 without navigation, which leaves only the area lists in the sum.
    const uint32_t n = static_cast<uint32_t>(mWaypointCount);
    // 16 bytes a waypoint, 32 + 16 for its links and their costs, 16 for its visibility, 1 for its area.
    uint32_t size = n * (16u + 48u + 16u + 1u);
    // Each table of tactical values: 8 octants and the byte no one reads.
    size += mTactical1 ? n * 9u : 0u;
    // Both factions may refer to one table, which is then counted once. For 1000 waypoints the
    // fixed part is 81000 bytes and each distinct table adds 9000.
    size += mTactical2 && mTactical2.Get() != mTactical1.Get() ? n * 9u : 0u;
    if (mAreaGraph)
    {
        for (const AIArea* area : mAreaGraph->mAreas)
        {
            size += area != nullptr ? 2u * static_cast<uint32_t>(area->mWaypoints.GetCount()) : 0u;
        }
    }
    return size;
}

uint32_t AITerrainManager::GetDerivedMemorySize() const
{
    uint32_t size = mNearest ? mNearest->GetMemorySize() : 0u;
    size += mBuffers ? mBuffers->GetMemorySize() : 0u;
    // One 16-bit word for each waypoint.
    size += mClaims ? 2u * static_cast<uint32_t>(mClaims->GetWaypointCount()) : 0u;
    // The links' mutual masks.
    size += 2u * static_cast<uint32_t>(mWaypointCount);
    return size;
}
