/*
 * Fills a square table that holds, for pairs of zones, the shortest distance found through portals
 * and a depth that counts how often the line of sight had to start afresh. Init numbers the zones
 * and walks from each with BuildFrom; Visit goes depth first from zone to zone, lays rays between
 * portals with PortalRays and thins them with FilterRays. Results go into both halves of the
 * table. The walk keeps its state in the zones' mIndex and mOnPath, so only one table can use a
 * zone at a time.
 */
#include "lighting/zones/ZoneDistanceTable.h"

#include "base/system/Report.h"
#include "lighting/zones/Occluder.h"
#include "lighting/zones/Portal.h"
#include "lighting/zones/Zone.h"
#include "lighting/zones/ZoneManager.h"

#include <cmath>

namespace
{

// Rays closer to parallel with the first portal than this are left out.
constexpr float kParallelLimit = 0.01f;
constexpr float kMinimumDirectionSquared = 1e-12f;
// Ray against polygon: the least exponent of |n . direction| that still counts as crossing the plane.
constexpr int kRayExponentLimit = -80;
constexpr float kMaxDistance = 65535.0f;
constexpr const char* kReportCategory = "Zones";

Vector3 Centroid(const Array<Vector3>& points)
{
    Vector3 sum;
    for (const Vector3& p : points)
    {
        sum += p;
    }
    if (!points.IsEmpty())
    {
        sum *= 1.0f / static_cast<float>(points.GetCount());
    }
    return sum;
}

bool HitsPolygon(SimplePolygon& polygon, const ZoneDistanceTable::PortalRay& ray)
{
    // Too few points to enclose anything, so such a portal lets no ray through and such an
    // occluder blocks none.
    if (polygon.mPoints.GetCount() < 3)
    {
        return false;
    }
    Vector3 hit;
    return polygon.IntersectRay(Ray(ray.mOrigin, ray.mDirection), hit, kRayExponentLimit);
}

// Removes the ray at `i`; the last ray takes its slot.
void RemoveRay(Array<ZoneDistanceTable::PortalRay>& rays, int i)
{
    rays[i] = rays.GetLast();
    rays.SetCount(rays.GetCount() - 1);
}

} // namespace

ZoneDistanceTable::~ZoneDistanceTable()
{
    Clear();
}

void ZoneDistanceTable::Clear()
{
    mCells.Clear(false);
    for (const Counted<Zone>& zone : mZones)
    {
        zone->mIndex = -1;
    }
    mZones.Clear(false);
    mManager = nullptr;
}

void ZoneDistanceTable::Init(ZoneManager* manager)
{
    Clear();
    mCut = false;
    if (manager == nullptr)
    {
        return;
    }
    mManager = manager;
    mZones.Assign(manager->GetZones());
    const int count = mZones.GetCount();
    for (int i = 0; i < count; ++i)
    {
        mZones[i]->mIndex = i;
    }
    mCells = Array<Cell>(count * count, Cell());
    for (int i = 0; i < count; ++i)
    {
        mCells[i * count + i] = Cell{0, 0};
    }
    // Cells are written for both directions, so a later walk starts with what earlier ones found
    // and can prune sooner.
    for (const Counted<Zone>& zone : mZones)
    {
        BuildFrom(zone.Get());
    }
}

void ZoneDistanceTable::SetDepth(int i, int j, uint8_t depth)
{
    const int count = mZones.GetCount();
    mCells[i * count + j].mDepth = depth;
    mCells[j * count + i].mDepth = depth;
}

void ZoneDistanceTable::SetDistance(int i, int j, float distance)
{
    // NaN fails both comparisons and is stored as 0.
    float clamped = distance > 0.0f ? distance : 0.0f;
    // The cell keeps whole units up to the 16-bit limit: 12.9 is stored as 12 and 70000 as 65535.
    clamped = clamped < kMaxDistance ? clamped : kMaxDistance;
    const auto value = static_cast<uint16_t>(clamped);
    const int count = mZones.GetCount();
    mCells[i * count + j].mDistance = value;
    mCells[j * count + i].mDistance = value;
}

float ZoneDistanceTable::ZoneDistance(const Zone* a, const Zone* b) const
{
    if (a == nullptr || b == nullptr)
    {
        return -1.0f;
    }
    const int count = mZones.GetCount();
    if (a->mIndex < 0 || a->mIndex >= count || b->mIndex < 0 || b->mIndex >= count)
    {
        return -1.0f;
    }
    return GetDistance(a->mIndex, b->mIndex);
}

void ZoneDistanceTable::FindZones(const Sphere& sphere, Array<Zone*>& out)
{
    if (mManager == nullptr)
    {
        return;
    }
    // The box reaches farther than the sphere, so zones near its corners may be returned that the
    // sphere does not touch. They are gathered apart and appended, which keeps what the caller
    // already had in the list.
    Box around = Box::Empty;
    around.ExtendBySphere(sphere);
    Array<Zone*> found;
    mManager->FindZonesInBox(around, found);
    out.Append(found);
}

void ZoneDistanceTable::FindObjects(const Sphere& sphere, Array<DrawableObject*>& out)
{
    if (mManager == nullptr)
    {
        return;
    }
    Box around = Box::Empty;
    around.ExtendBySphere(sphere);
    mManager->FindFreeObjects(around, out);
}

void ZoneDistanceTable::BuildFrom(Zone* source)
{
    for (const Counted<Zone>& zone : mZones)
    {
        zone->mOnPath = 0;
    }
    source->mOnPath = 1;
    mSteps = 0;
    mBudgetHit = false;
    mTooDeep = false;
    Array<Portal*> path;
    Visit(source->mIndex, source, 0, Array<PortalRay>(), path, 0, 0.0f);
    source->mOnPath = 0;
    if (mBudgetHit)
    {
        ReportUnder(kReportCategory,
                    "zone distance table: the walk from zone %s was cut short by the step budget of %d portal steps",
                    source->GetName().GetText(), mStepBudget);
    }
    else if (mTooDeep)
    {
        ReportUnder(kReportCategory,
                    "zone distance table: the walk from zone %s was cut short at a path %d portals long",
                    source->GetName().GetText(), kMaxPathLength);
    }
    mCut = mCut || mBudgetHit || mTooDeep;
}

void ZoneDistanceTable::PortalRays(Portal* a, Portal* b, Array<PortalRay>& out)
{
    out.Clear(true);
    if (a == nullptr || b == nullptr || a == b)
    {
        return;
    }
    const Array<Vector3>& pointsA = a->GetPolygon().mPoints;
    const Array<Vector3>& pointsB = b->GetPolygon().mPoints;
    const Vector3 normalA = a->GetPlane().GetVector3();
    out.Reserve((pointsA.GetCount() + 1) * (pointsB.GetCount() + 1));
    // Index -1 stands for the centre, then the points from the last down to the first.
    for (int i = -1; i < pointsA.GetCount(); ++i)
    {
        const Vector3 pa = i < 0 ? Centroid(pointsA) : pointsA[pointsA.GetCount() - 1 - i];
        for (int j = -1; j < pointsB.GetCount(); ++j)
        {
            const Vector3 pb = j < 0 ? Centroid(pointsB) : pointsB[pointsB.GetCount() - 1 - j];
            Vector3 v = pb - pa;
            // A vector of almost no length stays as it is; its dot product below is then under the
            // limit and the ray is dropped.
            if (!v.IsShorterThan(kMinimumDirectionSquared))
            {
                v.Normalise();
            }
            if (std::fabs(Vector3::Dot(v, normalA)) > kParallelLimit)
            {
                out.Add(PortalRay{pa, v});
            }
        }
    }
}

bool ZoneDistanceTable::FilterRays(Portal* portal, Array<PortalRay>& rays) const
{
    SimplePolygon& polygon = portal->GetPolygon();
    // Running downwards, the ray that RemoveRay moves into slot i has already been tested.
    for (int i = rays.GetCount() - 1; i >= 0; --i)
    {
        if (!HitsPolygon(polygon, rays[i]))
        {
            RemoveRay(rays, i);
        }
    }
    if (rays.IsEmpty())
    {
        return false;
    }
    for (int i = rays.GetCount() - 1; i >= 0; --i)
    {
        for (const Counted<Occluder>& occluder : mManager->GetOccluders())
        {
            if (HitsPolygon(occluder->mPolygon, rays[i]))
            {
                RemoveRay(rays, i);
                break;
            }
        }
    }
    return !rays.IsEmpty();
}

// `from` is the table row, `depth` and `distance` are the totals up to `current`, and once the
// path has two portals `rays` holds the lines still open from path[start] through path[start + 1].
// The mOnPath marks keep a zone from appearing twice on one path.
void ZoneDistanceTable::Visit(int from, Zone* current, int depth, const Array<PortalRay>& rays, Array<Portal*>& path,
                              int start, float distance)
{
    if (path.GetCount() >= kMaxPathLength)
    {
        mTooDeep = true;
        return;
    }
    const int exitCount = current->mFrontPortals.GetCount() + current->mBackPortals.GetCount();
    for (int e = 0; e < exitCount; ++e)
    {
        // Once cut, the whole walk unwinds.
        if (mTooDeep || mBudgetHit)
        {
            return;
        }
        if (mSteps == mStepBudget)
        {
            mBudgetHit = true;
            return;
        }
        ++mSteps;
        const bool front = e < current->mFrontPortals.GetCount();
        Portal* portal =
            front ? current->mFrontPortals[e] : current->mBackPortals[e - current->mFrontPortals.GetCount()];
        Zone* neighbour = front ? portal->mBackZone : portal->mFrontZone;
        // A neighbour known at an equal depth is still entered, as this path may be the shorter
        // one. Both zones of a listed portal must be linked, since the neighbour is used right
        // away.
        if (neighbour->mOnPath != 0 || GetDepth(from, neighbour->mIndex) < depth)
        {
            continue;
        }
        path.Add(portal);
        Array<PortalRay> newRays;
        if (path.GetCount() == 2)
        {
            PortalRays(path[0], path[1], newRays);
        }
        int d = depth;
        int k = start;
        if (path.GetCount() >= 3)
        {
            // A copy, because FilterRays removes rays and the zone's other exits start from the
            // same set.
            newRays = rays;
            // If no ray reaches the newest portal, the start moves one portal on at the cost of
            // one depth. For a path of 4 with k = 0 and no ray left, k becomes 1 and rays from
            // path[1] to path[2] are tried on path[3]; if these fail too, k is 2, d has grown by 2
            // unless capped, and the loop ends with rays from path[2] to path[3].
            while (k < path.GetCount() - 2)
            {
                if (FilterRays(portal, newRays))
                {
                    break;
                }
                ++k;
                if (d != kMaxDepth)
                {
                    ++d;
                }
                PortalRays(path[k], path[k + 1], newRays);
            }
        }
        if (d < GetDepth(from, neighbour->mIndex))
        {
            SetDepth(from, neighbour->mIndex, static_cast<uint8_t>(d));
        }
        // Distance runs between portal centroids, so the first portal adds nothing: portals at x =
        // 0, 3 and 7 give 0, 3 and 7.
        float dist = distance;
        if (path.GetCount() >= 2)
        {
            const Vector3 last = Centroid(path[path.GetCount() - 1]->GetPolygon().mPoints);
            const Vector3 before = Centroid(path[path.GetCount() - 2]->GetPolygon().mPoints);
            dist += (last - before).Length();
        }
        if (dist < GetDistance(from, neighbour->mIndex))
        {
            SetDistance(from, neighbour->mIndex, dist);
        }
        // The mark and the path entry are undone after the call even when the walk was cut, so the
        // next exit finds both as they were.
        neighbour->mOnPath = 1;
        Visit(from, neighbour, d, newRays, path, k, dist);
        neighbour->mOnPath = 0;
        path.SetCount(path.GetCount() - 1);
    }
}
