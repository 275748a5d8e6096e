/*
 * Finds the waypoint at or near a position, and the waypoints whose discs reach into a box. Build
 * copies the grid's positions into a table sorted by x, with integer keys beside it. A lookup
 * tries the cached answers, then scans both ways in x from a binary search on the keys, and falls
 * back to the areas when that finds nothing. Build has to run before the lookups and keeps a
 * pointer to the grid, so the grid must stay alive until Clear or the next Build.
 */
#include "ai/squads/navigation/AINearestWaypoint.h"

#include "ai/squads/navigation/AIAreaGraph.h"
#include "ai/squads/navigation/AIWaypointGrid.h"
#include "base/math/Box.h"
#include "base/math/Matrix.h"
#include "base/system/ScratchpadStack.h"
#include "core/object/MsgBase.h"

#include <algorithm>
#include <cmath>

DROVMARK_DEFINE_CLASS(AINearestWaypoint, CoreObject)
{
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_FLOAT_ATTRIBUTE("Min. Match Distance Squared", mMinMatchDistanceSquared, 0.09f);
    DROVMARK_FLOAT_ATTRIBUTE("Max. Match Distance Squared", mMaxMatchDistanceSquared, 6.25f);
    DROVMARK_FLOAT_ATTRIBUTE("Max. Upward Match Distance", mMaxUpwardMatchDistance, 1.5f);
    DROVMARK_FLOAT_ATTRIBUTE("Scale Factor for X Coords", mScaleFactorX, 4.0f);
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
}

void AINearestWaypoint::OnInit(MsgInit&)
{
    ResetCache();
}

// With a positive factor, truncation never reverses the order of two x values, so the keys rise
// with the sorted entries. The factor 4 turns x = 2.6 into 10 and -2.6 into -10. A changed factor
// needs a new Build, or stored and searched keys no longer agree.
int32_t AINearestWaypoint::KeyOf(float x) const
{
    const double key = std::trunc(static_cast<double>(x) * static_cast<double>(mScaleFactorX));
    // Keys beyond 32 bits (or not a number) cannot order anything: they are pinned at the ends.
    if (!(key > -2147483648.0))
    {
        return INT32_MIN;
    }
    return key < 2147483647.0 ? static_cast<int32_t>(key) : INT32_MAX;
}

void AINearestWaypoint::Build(const AIWaypointGrid& grid, const AIAreaGraph* areas)
{
    mGrid = &grid;
    const int n = grid.GetCount();
    mEntries.Resize(n);
    for (int i = 0; i < n; ++i)
    {
        mEntries[i].mPosition = grid.Get(i).GetPosition();
        mEntries[i].mId = static_cast<uint16_t>(i);
    }
    // Equal x and y keep the grid's order.
    std::stable_sort(mEntries.begin(), mEntries.end(),
                     [](const Entry& a, const Entry& b) {
                         return a.mPosition.x < b.mPosition.x ||
                                (a.mPosition.x == b.mPosition.x && a.mPosition.y < b.mPosition.y);
                     });
    mKeys.Resize(n);
    for (int i = 0; i < n; ++i)
    {
        mKeys[i] = KeyOf(mEntries[i].mPosition.x);
    }
    mNoArea.Clear(false);
    if (areas != nullptr)
    {
        for (int i = 0; i < n; ++i)
        {
            if (areas->GetAreaIndex(i) == AIAreaGraph::kNoArea)
            {
                // The searches that go through the area graph would miss these waypoints, so they
                // are listed apart.
                mNoArea.Add(static_cast<uint16_t>(i));
            }
        }
    }
    ResetCache();
}

void AINearestWaypoint::Clear()
{
    mGrid = nullptr;
    mEntries.Clear(false);
    mKeys.Clear(false);
    mNoArea.Clear(false);
    ResetCache();
}

void AINearestWaypoint::ResetCache()
{
    for (Entry& entry : mCache)
    {
        entry.mPosition = Vector3(1e12f, 1e12f, 1e12f);
        entry.mId = kNoWaypoint;
    }
    mNextSlot = 0;
}

// Returns the last entry whose key is below the position's, or 0 when there is none. For the keys
// -4, 0, 8, 8 and the key 8, hi falls to 2, lo rises to 1 and 1 is returned, so the pass towards
// higher x begins at the first 8.
int AINearestWaypoint::GetStartIndex(const Vector3& position) const
{
    const int n = mEntries.GetCount();
    if (n < 2)
    {
        return 0;
    }
    const int32_t key = KeyOf(position.x);
    int lo = 0;
    int hi = n;
    while (lo + 1 < hi)
    {
        const int mid = (lo + hi) / 2;
        if (mKeys[mid] < key)
        {
            lo = mid;
        }
        else
        {
            hi = mid;
        }
    }
    return lo;
}

int AINearestWaypoint::TestEntry(const Entry& entry, const Vector3& position, float& best, uint16_t& result) const
{
    const float dx = entry.mPosition.x - position.x;
    const float dy = entry.mPosition.y - position.y;
    const float dz = entry.mPosition.z - position.z;
    const float dx2 = dx * dx;
    const float dxz = dx2 + dz * dz;
    const float d2 = dxz + dy * dy;
    // Within half a unit the entry is taken at once, before the height limit or a closer entry is
    // looked at.
    if (d2 <= 0.25f)
    {
        result = entry.mId;
        return 2;
    }
    // The entries are sorted by x, so once the x distance alone reaches the best squared distance,
    // nothing further on in this direction can win.
    if (dx2 >= best)
    {
        return 1;
    }
    // dz is positive for a waypoint above the position: with the limit at 1.5, one 2 units higher
    // is passed over, while one below has no such limit.
    if (dz <= mMaxUpwardMatchDistance && dxz < best && d2 < best)
    {
        best = d2;
        result = entry.mId;
    }
    return best < mMinMatchDistanceSquared ? 1 : 0;
}

uint16_t AINearestWaypoint::ScanSorted(const Vector3& position, int start, float bound) const
{
    const int n = mEntries.GetCount();
    if (n == 0)
    {
        return kNoWaypoint;
    }
    // The bound acts as a first best distance: entries at or beyond it are taken only by
    // TestEntry's half-unit rule, and the result may stay kNoWaypoint.
    float best = bound;
    uint16_t result = kNoWaypoint;
    for (int i = start + 1; i < n; ++i)
    {
        const int step = TestEntry(mEntries[i], position, best, result);
        if (step == 2)
        {
            return result;
        }
        if (step == 1)
        {
            break;
        }
    }
    if (best <= mMinMatchDistanceSquared)
    {
        return result;
    }
    for (int i = start; i >= 0; --i)
    {
        const int step = TestEntry(mEntries[i], position, best, result);
        if (step == 2)
        {
            return result;
        }
        if (step == 1)
        {
            break;
        }
    }
    return result;
}

uint16_t AINearestWaypoint::ScanAreas(const Vector3& position) const
{
    if (mGrid == nullptr)
    {
        return kNoWaypoint;
    }
    struct AreaKey
    {
        float mKey;
        int mIndex;
    };
    float best = 3.4028235e38f;
    uint16_t result = kNoWaypoint;
    auto test = [&](uint16_t id)
    {
        if (id >= mGrid->GetCount())
        {
            return false;
        }
        const AIWaypoint& waypoint = mGrid->Get(id);
        const float d2 = (position - waypoint.GetPosition()).LengthSquared();
        const float radius = waypoint.GetRadius();
        if (d2 < radius * radius)
        {
            result = id;
            return true;
        }
        if (d2 < best)
        {
            best = d2;
            result = id;
        }
        return false;
    };
    if (const AIAreaGraph* graph = AIAreaGraph::GetCurrent())
    {
        ScratchArray<AreaKey> keys(graph->GetAreaCount());
        for (int i = 0; i < graph->GetAreaCount(); ++i)
        {
            if (const AIArea* area = graph->GetAreaAt(i))
            {
                keys.Add(AreaKey{area->GetBounds().DistanceSquared(position), i});
            }
        }
        std::stable_sort(keys.begin(), keys.end(), [](const AreaKey& a, const AreaKey& b) { return a.mKey < b.mKey; });
        for (const AreaKey& key : keys)
        {
            // The areas come in order of the distance to their bounds. With a best of 9, an area
            // whose bounds lie at a squared distance of 16 cannot improve on it, nor can those
            // after it, as long as the bounds enclose the waypoints' centres.
            if (!(key.mKey < best))
            {
                break;
            }
            for (uint16_t id : graph->GetAreaAt(key.mIndex)->mWaypoints)
            {
                if (test(id))
                {
                    return result;
                }
            }
        }
    }
    for (uint16_t id : mNoArea)
    {
        if (test(id))
        {
            return result;
        }
    }
    return result;
}

uint16_t AINearestWaypoint::FindNearestWaypoint(const Vector3& position)
{
    for (const Entry& entry : mCache)
    {
        // The cache holds the positions asked about, not those of the waypoints: a question within
        // half a unit of an earlier one gets the same answer. Slots that recorded kNoWaypoint are
        // skipped, so a failed search is repeated.
        if (entry.mId != kNoWaypoint && (entry.mPosition - position).LengthSquared() < 0.25f)
        {
            return entry.mId;
        }
    }
    uint16_t result = ScanSorted(position, GetStartIndex(position), mMaxMatchDistanceSquared);
    if (result == kNoWaypoint)
    {
        result = ScanAreas(position);
    }
    mCache[mNextSlot].mPosition = position;
    mCache[mNextSlot].mId = result;
    mNextSlot = static_cast<uint16_t>((mNextSlot + 1) % kCacheSize);
    return result;
}

uint16_t AINearestWaypoint::FindNearestWaypointFrom(const Vector3& position, uint16_t previous)
{
    if (mGrid == nullptr || previous >= mGrid->GetCount())
    {
        return kNoWaypoint;
    }
    const AIWaypoint& waypoint = mGrid->Get(previous);
    // e is how far the position lies outside the disc: at distance 2 from a waypoint of radius 1
    // it is 1, and the scan below gets the bound 1.005.
    const float e = std::max(0.0f, (position - waypoint.GetPosition()).Length() - waypoint.GetRadius());
    if (e * e < mMinMatchDistanceSquared)
    {
        return previous;
    }
    // The small addition lets a previous waypoint of radius 0, whose squared distance is e * e
    // itself, be found again.
    return ScanSorted(position, GetStartIndex(position), e * e + 0.005f);
}

int AINearestWaypoint::FindWaypointsInBox(const Box& box, const Matrix4x4& worldToLocal, Array<uint16_t>& out) const
{
    out.Clear(true);
    if (mGrid == nullptr)
    {
        return 0;
    }
    // The inverse of the rigid transform: the rotation transposed, the translation rotated back and negated.
    Matrix4x4 localToWorld = Matrix4x4::Identity;
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
        {
            localToWorld(r, c) = worldToLocal(c, r);
        }
    }
    const Vector3 t(worldToLocal(3, 0), worldToLocal(3, 1), worldToLocal(3, 2));
    for (int c = 0; c < 3; ++c)
    {
        // Points are row vectors, with the translation in row 3: a matrix that only shifts x by -5
        // gets the inverse shift 5 here.
        localToWorld(3, c) = -(t.x * localToWorld(0, c) + t.y * localToWorld(1, c) + t.z * localToWorld(2, c));
    }
    Box world = box;
    world.Transform(localToWorld);
    auto test = [&](uint16_t id)
    {
        if (id >= mGrid->GetCount())
        {
            return;
        }
        const AIWaypoint& waypoint = mGrid->Get(id);
        const Vector3 local = worldToLocal.TransformPoint(waypoint.GetPosition());
        const float radius = waypoint.GetRadius();
        // The exact test runs in the box's own space, where its sides follow the axes; the radius
        // can be used there unchanged because the transform is rigid.
        if (box.DistanceSquared(local) <= radius * radius)
        {
            out.Add(id);
        }
    };
    if (const AIAreaGraph* graph = AIAreaGraph::GetCurrent())
    {
        for (int i = 0; i < graph->GetAreaCount(); ++i)
        {
            const AIArea* area = graph->GetAreaAt(i);
            if (area == nullptr)
            {
                continue;
            }
            const Box& bounds = area->GetBounds();
            if (bounds.mMin.x > world.mMax.x || bounds.mMax.x < world.mMin.x || bounds.mMin.y > world.mMax.y ||
                bounds.mMax.y < world.mMin.y || bounds.mMin.z > world.mMax.z || bounds.mMax.z < world.mMin.z)
            {
                continue;
            }
            // A centre may lie outside the world box while its disc reaches in, so the box grows
            // by the area's largest radius. This cheap test spares the remaining waypoints the
            // transform.
            const float grow = area->GetLargestRadius();
            const Vector3 low = world.mMin - Vector3(grow, grow, grow);
            const Vector3 high = world.mMax + Vector3(grow, grow, grow);
            for (uint16_t id : area->mWaypoints)
            {
                if (id >= mGrid->GetCount())
                {
                    continue;
                }
                const Vector3 p = mGrid->Get(id).GetPosition();
                if (p.x >= low.x && p.x <= high.x && p.y >= low.y && p.y <= high.y && p.z >= low.z && p.z <= high.z)
                {
                    test(id);
                }
            }
        }
    }
    for (uint16_t id : mNoArea)
    {
        test(id);
    }
    return out.GetCount();
}

uint32_t AINearestWaypoint::GetMemorySize() const
{
    return static_cast<uint32_t>(sizeof(*this)) + static_cast<uint32_t>(mEntries.GetCapacity()) * sizeof(Entry) +
           static_cast<uint32_t>(mKeys.GetCapacity()) * sizeof(int32_t) +
           static_cast<uint32_t>(mNoArea.GetCapacity()) * sizeof(uint16_t);
}
