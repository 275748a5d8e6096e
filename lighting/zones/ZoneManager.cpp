/*
 * Works out what a view or a query can see in a level of zones and portals. Rebuild collects the
 * usable portals, occluders and meshed zones and ties them together with plain pointers, while the
 * counted arrays keep them alive. Draw prepares the occluder volumes, then VisitZone and
 * VisitPortals call each other from the eye's zones outwards and gather drawables in mVisibleSet
 * and mVisibleOrder, which must change together. The result is then lit and queued. Sphere and box
 * queries do without the walk and join the zones' static meshes to the base tree's answer.
 */
#include "lighting/zones/ZoneManager.h"

#include "base/system/Report.h"
#include "core/object/ObjectDatabase.h"
#include "lighting/queue/RenderQueue.h"
#include "lighting/zones/Occluder.h"
#include "lighting/zones/Portal.h"
#include "lighting/zones/Zone.h"
#include "mesh/drawable/DrawableObject.h"
#include "mesh/drawable/RenderView.h"

namespace
{

// Every test of a volume uses all of its planes.
constexpr uint32_t kAllPlanes = 0xffffffffu;
// Planes 0 and 1 are the near and far planes; side planes follow.
constexpr int kFirstSidePlane = 2;
// A volume needs the near and far slots and three side planes to be narrowed.
constexpr int kMinimumNarrowablePlanes = 5;
constexpr int kClipBufferPoints = ZoneManager::kMaxClippedPoints + 1;
// Report category of the level's zone data.
constexpr const char* kReportCategory = "Zones";

float Distance(const Vector4& plane, const Vector3& p)
{
    return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w;
}

bool BoxesOverlap(const Box& a, const Box& b)
{
    return a.mMin.x <= b.mMax.x && b.mMin.x <= a.mMax.x && a.mMin.y <= b.mMax.y && b.mMin.y <= a.mMax.y &&
           a.mMin.z <= b.mMax.z && b.mMin.z <= a.mMax.z;
}

bool CollectVisited(void* context, KdTreeObject* object)
{
    static_cast<Array<KdTreeObject*>*>(context)->Add(object);
    return true;
}

// Every object of the class in the database whose polygon can bound a portal or an occluder, each with a reference
// taken; the others are reported and left out.
template <typename T, typename PolygonOf>
void CollectUsable(ObjectDatabase& database, const char* kind, PolygonOf polygonOf, Array<Counted<T>>& out)
{
    Array<CoreObject*> found;
    database.FindAllObjectsOfClass(&T::StaticClassDescriptor, found);
    for (CoreObject* object : found)
    {
        T* item = static_cast<T*>(object);
        if (const char* fault = FindPolygonFault(polygonOf(item)))
        {
            ReportUnder(kReportCategory, "%s %s left out: its polygon has %s", kind, item->GetName().GetText(), fault);
            continue;
        }
        out.Add(Counted<T>(item));
    }
}

} // namespace

ZoneManager::ZoneManager() : mVisibleSet(kInitialVisibleSlots, kVisibleSetLoadPercent) {}

ZoneManager::~ZoneManager()
{
    ReleaseAll();
}

// Undoes a Rebuild, also for zones that live on because others hold a reference. Plain pointers go
// before the references behind them: the zone tree before mZones, the zones' portal lists before
// mPortals, and the occluder tree, rebuilt over nothing, before mOccluders.
void ZoneManager::ReleaseAll()
{
    mZoneTree.Clear();
    for (const Counted<Zone>& zone : mZones)
    {
        zone->mFrontPortals.Clear(false);
        zone->mBackPortals.Clear(false);
        zone->mObjects.Clear(false);
    }
    mOccluderBsp.Build(Array<Occluder*>());
    mOccluderVolumes.Clear(false);
    mPortals.Clear(false);
    mOccluders.Clear(false);
    mZones.Clear(false);
    mVisibleSet.Clear();
    mVisibleOrder.Clear(false);
}

void ZoneManager::CollectPortals(ObjectDatabase& database)
{
    CollectUsable(
        database, "portal", [](Portal* portal) -> SimplePolygon& { return portal->GetPolygon(); }, mPortals);
    for (const Counted<Portal>& portal : mPortals)
    {
        // Links from an earlier level may name zones that are gone; only this rebuild's scan may set them.
        portal->mFrontZone = nullptr;
        portal->mBackZone = nullptr;
        portal->mVisiting = 0;
    }
}

void ZoneManager::CollectOccluders(ObjectDatabase& database)
{
    CollectUsable(
        database, "occluder", [](Occluder* occluder) -> SimplePolygon& { return occluder->mPolygon; }, mOccluders);
}

// Keeps the zones that have static meshes and gives each a box around its drawables. A zone
// without meshes still loses its old links and objects, but it does not enter mZones, so
// LinkPortals never matches a portal to it.
void ZoneManager::CollectZones(ObjectDatabase& database)
{
    Array<CoreObject*> found;
    database.FindAllObjectsOfClass(&Zone::StaticClassDescriptor, found);
    for (CoreObject* object : found)
    {
        Zone* zone = static_cast<Zone*>(object);
        zone->mFrontPortals.Clear(false);
        zone->mBackPortals.Clear(false);
        zone->mObjects.Clear(false);
        zone->mFrameStamp = -1;
        if (zone->GetStaticMeshes().IsEmpty())
        {
            continue;
        }
        mZones.Add(Counted<Zone>(zone));
        Box bounds = Box::Empty;
        for (int i = 0; i < zone->GetStaticMeshes().GetCount(); ++i)
        {
            DrawableObject* drawable = zone->GetMeshDrawable(i);
            if (drawable == nullptr)
            {
                continue;
            }
            // A zone's meshes are drawn through the zone only.
            KdTreeVisibility::Remove(drawable);
            bounds.Extend(GetDrawableBounds(drawable));
        }
        zone->mBounds = bounds;
        mZoneTree.Insert(zone, bounds);
    }
}

// Resolves each portal's two zone ids by a scan over all zones; where several zones share an id,
// the last in mZones gets the link. A matched zone's box grows to hold the portal, so an eye
// standing in the opening is within the boxes of both zones.
void ZoneManager::LinkPortals()
{
    for (int i = 0; i < mPortals.GetCount();)
    {
        Portal* portal = mPortals[i].Get();
        for (const Counted<Zone>& held : mZones)
        {
            Zone* zone = held.Get();
            const bool front = portal->mFrontZoneId == zone->mZoneId;
            const bool back = portal->mBackZoneId == zone->mZoneId;
            if (front)
            {
                portal->mFrontZone = zone;
            }
            if (back)
            {
                portal->mBackZone = zone;
            }
            if (front || back)
            {
                zone->mBounds.Extend(portal->GetBounds());
                mZoneTree.Update(zone, zone->mBounds);
            }
        }
        if (portal->mFrontZone != nullptr && portal->mBackZone != nullptr)
        {
            portal->mFrontZone->mFrontPortals.Add(portal);
            portal->mBackZone->mBackPortals.Add(portal);
            ++i;
            continue;
        }
        // One side found no zone. A half-made link must not stay on a portal that may live on
        // outside mPortals, and i does not advance because the removal brings the next unseen
        // portal, if there is one, into this slot.
        portal->mFrontZone = nullptr;
        portal->mBackZone = nullptr;
        mPortals.RemoveAt(i);
    }
}

// The order matters. The base tree is filled first, because CollectZones takes the zones' meshes
// out of it again; LinkPortals needs both mPortals and mZones; the zone tree is rebuilt last, once
// portals have finished enlarging the zone boxes.
void ZoneManager::Rebuild(ObjectDatabase& database)
{
    KdTreeVisibility::Rebuild(database);
    ReleaseAll();
    CollectPortals(database);
    CollectOccluders(database);
    Array<Occluder*> occluders;
    occluders.Reserve(mOccluders.GetCount());
    for (const Counted<Occluder>& occluder : mOccluders)
    {
        occluders.Add(occluder.Get());
    }
    mOccluderBsp.Build(occluders);
    CollectZones(database);
    LinkPortals();
    mZoneTree.Rebuild();
}

void ZoneManager::Remove(DrawableObject* drawable)
{
    KdTreeVisibility::Remove(drawable);
    for (const Counted<Zone>& zone : mZones)
    {
        const int at = zone->mObjects.Find(drawable);
        if (at >= 0)
        {
            zone->mObjects.RemoveAt(at);
        }
    }
    RemoveVisible(drawable);
}

void ZoneManager::FindZonesAt(const Vector3& point, Array<Zone*>& out)
{
    out.Clear(true);
    mZoneHits.Clear(true);
    mZoneTree.VisitPoint(point, &CollectVisited, &mZoneHits);
    for (KdTreeObject* hit : mZoneHits)
    {
        out.Add(static_cast<Zone*>(hit));
    }
}

void ZoneManager::FindZonesInBox(const Box& box, Array<Zone*>& out)
{
    out.Clear(true);
    mZoneTree.QueryBox(box, mZoneHits);
    for (KdTreeObject* hit : mZoneHits)
    {
        out.Add(static_cast<Zone*>(hit));
    }
}

void ZoneManager::FindFreeObjects(const Box& box, Array<DrawableObject*>& out)
{
    mTree.QueryBox(box, mFound);
    ToDrawables(out);
}

void ZoneManager::UpdateOccluderVolumes(const ConvexVolume& view, const Vector3& direction)
{
    Vector3 axis = direction;
    float threshold = 1.0f;
    if (!axis.IsShorterThan(1e-12f))
    {
        axis.Normalise();
        threshold = OccluderBspTree::ComputeViewThreshold(view, axis);
    }
    mOccluderBsp.UpdateVolumes(view.mOrigin, axis, threshold, view, mOccluderVolumes);
}

void ZoneManager::ResetVisibleSet()
{
    // The blocks keep their size: a view sees about as many drawables as the one before it.
    mVisibleSet.Clear();
    mVisibleOrder.Clear(true);
}

// A view without a volume or a far plane draws nothing and leaves the last visible set in place.
// The occluder volumes must be ready before the walk, which tests portals and free drawables
// against them. In a level with zones, an eye outside all their boxes starts no walk.
void ZoneManager::Draw(RenderView& view, RenderQueue& queue)
{
    if (view.mViewVolume == nullptr || view.mViewVolume->mUseFarPlane == 0)
    {
        return;
    }
    const ConvexVolume& volume = *view.mViewVolume;
    mCurrentView = &view;
    UpdateOccluderVolumes(volume, view.mDepthAxis);
    ResetVisibleSet();
    mDeepestVisit = 0;
    if (!mZones.IsEmpty())
    {
        Array<Zone*> start;
        FindZonesAt(volume.mOrigin, start);
        // Zone boxes can overlap. Each zone holding the eye starts a walk with the full budget,
        // and AddVisible keeps a drawable reached by several walks from entering twice.
        for (Zone* zone : start)
        {
            VisitZone(volume, zone, kDepthBudget, 0.0f);
        }
    }
    else
    {
        mTree.QueryVolumeOccluded(volume, mOccluderVolumes, mFound);
        Array<DrawableObject*> found;
        ToDrawables(found);
        for (DrawableObject* drawable : found)
        {
            AddVisible(volume, drawable);
        }
    }
    for (DrawableObject* drawable : mVisibleOrder)
    {
        LightDrawable(view, drawable);
    }
    queue.Begin(view);
    // The flags are read only now, since a late step of the walk may still turn a crossing
    // drawable into an inside one.
    for (DrawableObject* drawable : mVisibleOrder)
    {
        queue.Add(drawable, nullptr, *mVisibleSet.Find(drawable));
    }
    queue.End(view);
    mCurrentView = nullptr;
}

// Gathers the free drawables in the zone's box once per draw stamp, however many portals lead
// there. Without a current view, as in QueryVolume, the list stays as the last refresh left it.
void ZoneManager::RefreshZoneObjects(Zone* zone)
{
    if (mCurrentView == nullptr || zone->mFrameStamp == mCurrentView->mDrawStamp)
    {
        return;
    }
    mTree.QueryBoxOccluded(zone->mBounds, mOccluderVolumes, mFound);
    ToDrawables(zone->mObjects);
    zone->mFrameStamp = mCurrentView->mDrawStamp;
}

// The budget drops on entry: the eye's zone gets 20, goes on with 19 and records depth 1; the
// nineteenth zone goes on with 1, and a twentieth reaches 0 and adds nothing. nearCarry is a copy
// here but a reference in VisitPortals, so a change made in the front list reaches the back list,
// not the zone the walk came from.
void ZoneManager::VisitZone(const ConvexVolume& volume, Zone* zone, int depth, float nearCarry)
{
    --depth;
    if (depth <= 0)
    {
        return;
    }
    if (kDepthBudget - depth > mDeepestVisit)
    {
        mDeepestVisit = kDepthBudget - depth;
    }
    RefreshZoneObjects(zone);
    for (int i = 0; i < zone->GetStaticMeshes().GetCount(); ++i)
    {
        if (DrawableObject* mesh = zone->GetMeshDrawable(i))
        {
            AddVisible(volume, mesh);
        }
    }
    for (DrawableObject* object : zone->mObjects)
    {
        AddVisible(volume, object);
    }
    VisitPortals(volume, zone, true, depth, nearCarry);
    VisitPortals(volume, zone, false, depth, nearCarry);
}

// One occluder volume must hold all the points by itself; a portal covered half by one and half by
// another still counts as seen.
bool ZoneManager::IsHiddenByOccluder(const Array<Vector3>& points) const
{
    for (int i = mOccluderVolumes.GetCount() - 1; i >= 0; --i)
    {
        if (mOccluderVolumes[i].ContainsPoints(points, kAllPlanes))
        {
            return true;
        }
    }
    return false;
}

void ZoneManager::VisitPortals(const ConvexVolume& volume, Zone* zone, bool front, int depth, float& nearCarry)
{
    const Array<Portal*>& portals = front ? zone->mFrontPortals : zone->mBackPortals;
    for (int i = 0; i < portals.GetCount(); ++i)
    {
        Portal* portal = portals[i];
        if (portal->mVisiting != 0 || !portal->mActive)
        {
            continue;
        }
        const Vector4& plane = portal->GetPlane();
        // Seen from the side the walk leaves by, the eye's distance is positive.
        const float dist = front ? Distance(plane, volume.mOrigin) : -Distance(plane, volume.mOrigin);
        // With the plane (0, 0, 1, -5) and the eye at z = 7, a front portal gives 2 and is taken.
        // From z = 4 it gives -1 and is skipped, while a back portal with that plane gives 1.
        if (dist < -kPortalTolerance)
        {
            continue;
        }
        const Array<Vector3>& points = portal->GetPolygon().mPoints;
        if (volume.mUseFarPlane != 0)
        {
            bool allOutside = true;
            for (const Vector3& p : points)
            {
                if (Distance(volume.mPlanes[1], p) >= 0.0f)
                {
                    allOutside = false;
                    break;
                }
            }
            if (allOutside)
            {
                continue;
            }
        }
        const bool standingIn = dist < kPortalTolerance;
        if (standingIn)
        {
            // nearCarry holds the distance of the last portal the eye stood in. After -0.004,
            // further portals of this kind are refused in the rest of this zone and in the zones
            // beyond; after 0 or 0.004 the next one is let through.
            if (nearCarry < 0.0f)
            {
                continue;
            }
            nearCarry = dist;
        }
        if (IsHiddenByOccluder(points))
        {
            continue;
        }
        Zone* next = front ? portal->mBackZone : portal->mFrontZone;
        // Set only while the walk is beyond this portal, so another path may use it afterwards.
        // Leaving the loop body before the reset below would keep the portal closed to later
        // walks.
        portal->mVisiting = 1;
        if (standingIn)
        {
            // The eye lies practically in the portal's plane, where planes through the eye and the
            // portal's edges enclose no useful space, so the volume goes on unnarrowed.
            VisitZone(volume, next, depth, nearCarry);
        }
        else
        {
            ConvexVolume narrow;
            if (ClipPortal(volume, portal, front ? 1 : 0, narrow))
            {
                VisitZone(narrow, next, depth, nearCarry);
            }
        }
        portal->mVisiting = 0;
    }
}

// Walks the edges, starting with the one from the last point to the first, and writes a crossing
// point before the point that ends its edge. The plane (1, 0, 0, 0) turns the triangle (-1, 0, 0),
// (3, 0, 0), (3, 4, 0) into (0, 1, 0), (0, 0, 0), (3, 0, 0), (3, 4, 0). The input is read
// throughout, so out must be another buffer.
bool ZoneManager::ClipPolygonByPlane(const Vector4& plane, const Vector3* points, int count, Vector3* out,
                                     int& outCount)
{
    outCount = 0;
    if (count <= 0)
    {
        return false;
    }
    Vector3 prev = points[count - 1];
    float dPrev = Distance(plane, prev);
    for (int i = 0; i < count; ++i)
    {
        const Vector3& cur = points[i];
        const float dCur = Distance(plane, cur);
        // A point exactly on the plane is kept by the test below, so an edge that starts or ends
        // there makes no crossing point; otherwise that corner would appear twice.
        if ((dPrev < 0.0f) != (dCur < 0.0f) && dPrev != 0.0f && dCur != 0.0f)
        {
            if (outCount >= kMaxClippedPoints)
            {
                return false;
            }
            const float t = dPrev / (dPrev - dCur);
            out[outCount++] = prev + (cur - prev) * t;
        }
        if (dCur >= 0.0f)
        {
            if (outCount >= kMaxClippedPoints)
            {
                return false;
            }
            out[outCount++] = cur;
        }
        prev = cur;
        dPrev = dCur;
    }
    return outCount >= 3;
}

// Cuts the portal by each side plane in turn, two buffers swapping the roles of input and output,
// and builds the new volume from the eye through what remains. The near and far planes do no
// cutting and are handed on as they are. A convex polygon gains at most one point per plane, so
// four corners and four side planes give eight at most.
bool ZoneManager::ClipPortal(const ConvexVolume& volume, Portal* portal, int winding, ConvexVolume& out)
{
    if (volume.mPlanes.GetCount() < kMinimumNarrowablePlanes)
    {
        return false;
    }
    const Array<Vector3>& points = portal->GetPolygon().mPoints;
    if (points.GetCount() > kMaxClippedPoints)
    {
        return false;
    }
    Vector3 buffers[2][kClipBufferPoints];
    int count = points.GetCount();
    for (int i = 0; i < count; ++i)
    {
        buffers[0][i] = points[i];
    }
    int current = 0;
    for (int p = kFirstSidePlane; p < volume.mPlanes.GetCount(); ++p)
    {
        int clipped = 0;
        if (!ClipPolygonByPlane(volume.mPlanes[p], buffers[current], count, buffers[1 - current], clipped))
        {
            return false;
        }
        current = 1 - current;
        count = clipped;
    }
    if (!out.BuildFromPolygon(volume.mOrigin, buffers[current], count, winding))
    {
        return false;
    }
    if (volume.mUseNearPlane != 0)
    {
        out.SetNearPlane(volume.mPlanes[0]);
    }
    if (volume.mUseFarPlane != 0)
    {
        out.SetFarPlane(volume.mPlanes[1]);
    }
    return true;
}

// A drawable enters with the first volume that does not exclude it. Later volumes can only turn
// its flags from crossing to inside, never back, or remove it when it is out of visible range;
// lying outside a later volume changes nothing.
void ZoneManager::AddVisible(const ConvexVolume& volume, DrawableObject* object)
{
    if (!object->IsVisible())
    {
        return;
    }
    const Box box = GetDrawableBounds(object);
    if (uint32_t* flags = mVisibleSet.Find(object))
    {
        if (!object->IsInVisibleRange(volume.mOrigin))
        {
            RemoveVisible(object);
        }
        else if (*flags != kInside && volume.ClassifyBox(box, kAllPlanes) == VolumeInside)
        {
            *flags = kInside;
        }
        return;
    }
    const int side = volume.ClassifyBox(box, kAllPlanes);
    if (side == VolumeOutside || !object->IsInVisibleRange(volume.mOrigin))
    {
        return;
    }
    mVisibleSet.Insert(object, side == VolumeInside ? kInside : kCrossing);
    mVisibleOrder.Add(object);
}

// The set and the order name the same drawables, so once Remove has succeeded, Find gives a valid
// index.
void ZoneManager::RemoveVisible(DrawableObject* object)
{
    if (mVisibleSet.Remove(object))
    {
        mVisibleOrder.RemoveAt(mVisibleOrder.Find(object));
    }
}

// With zones, this runs the same walk as Draw and so empties and refills the visible set. Portals
// are tested against the occluder volumes that the last UpdateOccluderVolumes left.
void ZoneManager::QueryVolume(const ConvexVolume& volume, Array<DrawableObject*>& out)
{
    if (mZones.IsEmpty())
    {
        KdTreeVisibility::QueryVolume(volume, out);
        return;
    }
    ResetVisibleSet();
    mDeepestVisit = 0;
    Array<Zone*> start;
    FindZonesAt(volume.mOrigin, start);
    for (Zone* zone : start)
    {
        VisitZone(volume, zone, kDepthBudget, 0.0f);
    }
    out.Assign(mVisibleOrder);
}

// CollectZones took the zones' meshes out of the base tree, so they have to be added here. The box
// around the sphere finds the zones, and each mesh is then tested against the sphere itself.
void ZoneManager::QuerySphere(const Sphere& sphere, Array<DrawableObject*>& out)
{
    KdTreeVisibility::QuerySphere(sphere, out);
    Box around = Box::Empty;
    around.ExtendBySphere(sphere);
    Array<Zone*> zones;
    FindZonesInBox(around, zones);
    for (Zone* zone : zones)
    {
        for (int i = 0; i < zone->GetStaticMeshes().GetCount(); ++i)
        {
            DrawableObject* mesh = zone->GetMeshDrawable(i);
            if (mesh != nullptr && Sphere::IntersectsBox(sphere, GetDrawableBounds(mesh)))
            {
                out.Add(mesh);
            }
        }
    }
}

void ZoneManager::QueryBox(const Box& box, Array<DrawableObject*>& out)
{
    KdTreeVisibility::QueryBox(box, out);
    Array<Zone*> zones;
    FindZonesInBox(box, zones);
    for (Zone* zone : zones)
    {
        for (int i = 0; i < zone->GetStaticMeshes().GetCount(); ++i)
        {
            DrawableObject* mesh = zone->GetMeshDrawable(i);
            if (mesh != nullptr && BoxesOverlap(GetDrawableBounds(mesh), box))
            {
                out.Add(mesh);
            }
        }
    }
}

void ZoneManager::QueryBoxCallback(const Box& box, Callback callback, void* context)
{
    KdTreeVisibility::QueryBoxCallback(box, callback, context);
    Array<Zone*> zones;
    FindZonesInBox(box, zones);
    for (Zone* zone : zones)
    {
        for (int i = 0; i < zone->GetStaticMeshes().GetCount(); ++i)
        {
            DrawableObject* mesh = zone->GetMeshDrawable(i);
            if (mesh != nullptr && BoxesOverlap(GetDrawableBounds(mesh), box))
            {
                callback(context, mesh);
            }
        }
    }
}
