#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/HashMap.h"
#include "base/math/ConvexVolume.h"
#include "collision/spatial/KdTree.h"
#include "lighting/visibility/KdTreeVisibility.h"
#include "lighting/zones/OccluderBsp.h"
#include "mesh/drawable/DrawableObject.h"

#include <cstdint>

class Occluder;
class Portal;
class Zone;

// The visibility system of a level divided into zones joined by portals. A view is drawn from the zones whose box
// holds the eye: each zone adds its static meshes and the free drawables inside its box, and every active portal
// that faces the eye, lies in the current volume and is not hidden behind an occluder narrows the volume to what is
// seen through it and leads into the zone behind it. The walk never crosses a portal it is already inside and stops
// 19 zones deep, so cycles of portals end. Everything reached enters the visible set once, with clip flags 63 while
// it crosses a plane of a volume it was seen through and 0 once one holds it wholly; the set is then lit and queued
// in the order the walk reached its drawables, never in the set's own order, which follows their addresses.
// Drawables that are not static meshes of a zone stay in the base kd-tree. A level without zones is drawn from the
// base tree with occluder culling. Portals and occluders whose polygon is unusable (fewer than three points, no area,
// not planar) are left out at the rebuild with a report. Main thread only; a query must not run inside a Draw.
class ZoneManager : public KdTreeVisibility
{
public:
    // The walk starts with this budget and stops when it reaches 0, so it goes at most 19 zones deep.
    static constexpr int kDepthBudget = 20;
    // An eye this close to a portal's plane stands in the portal.
    static constexpr float kPortalTolerance = 0.01f;
    // Points a portal may keep after clipping.
    static constexpr int kMaxClippedPoints = 31;
    // Clip flags of a drawable crossing a plane of its volume, and of one wholly inside.
    static constexpr uint32_t kCrossing = DrawRecord::kAllClipPlanes;
    static constexpr uint32_t kInside = 0;
    static constexpr int kInitialVisibleSlots = 2;
    static constexpr uint16_t kVisibleSetLoadPercent = 80;

    ZoneManager();
    ~ZoneManager() override;

    void Draw(RenderView& view, RenderQueue& queue) override;
    // Also drops the drawable from the zones' object lists and the visible set.
    void Remove(DrawableObject* drawable) override;
    void QueryVolume(const ConvexVolume& volume, Array<DrawableObject*>& out) override;
    void QuerySphere(const Sphere& sphere, Array<DrawableObject*>& out) override;
    void QueryBox(const Box& box, Array<DrawableObject*>& out) override;
    void QueryBoxCallback(const Box& box, Callback callback, void* context) override;
    void Rebuild(ObjectDatabase& database) override;

    // The zones whose box holds the point (edges included).
    void FindZonesAt(const Vector3& point, Array<Zone*>& out);
    // The zones whose box meets the box (edges included).
    void FindZonesInBox(const Box& box, Array<Zone*>& out);
    // The free drawables whose box meets the box.
    void FindFreeObjects(const Box& box, Array<DrawableObject*>& out);

    const Array<Counted<Zone>>& GetZones() const { return mZones; }
    const Array<Counted<Portal>>& GetPortals() const { return mPortals; }
    const Array<Counted<Occluder>>& GetOccluders() const { return mOccluders; }
    const Array<ConvexVolume>& GetOccluderVolumes() const { return mOccluderVolumes; }
    const OccluderBspTree& GetOccluderBsp() const { return mOccluderBsp; }
    // The visible set of the last Draw or volume query, with the clip flags.
    const HashMap<DrawableObject*, uint32_t>& GetVisibleSet() const { return mVisibleSet; }
    // The deepest zone the last walk entered, counted from 1 for the eye's zone.
    int GetDeepestVisit() const { return mDeepestVisit; }

    // Builds the occluder volumes for the view and eye without drawing (Draw does this first).
    void UpdateOccluderVolumes(const ConvexVolume& view, const Vector3& direction);

    // One step of clipping a polygon to the side n . p + d >= 0; false when fewer than three points remain or more
    // than kMaxClippedPoints would. `out` must hold kMaxClippedPoints + 1 points.
    static bool ClipPolygonByPlane(const Vector4& plane, const Vector3* points, int count, Vector3* out, int& outCount);
    // The volume seen through the portal from the volume's origin: false when the volume cannot be narrowed (fewer
    // than five planes) or the portal clips away.
    static bool ClipPortal(const ConvexVolume& volume, Portal* portal, int winding, ConvexVolume& out);

private:
    void VisitZone(const ConvexVolume& volume, Zone* zone, int depth, float nearCarry);
    // The portal walk's step through one list of portals of a zone; `front` for the zone's front portals.
    void VisitPortals(const ConvexVolume& volume, Zone* zone, bool front, int depth, float& nearCarry);
    bool IsHiddenByOccluder(const Array<Vector3>& points) const;
    void AddVisible(const ConvexVolume& volume, DrawableObject* object);
    void RemoveVisible(DrawableObject* object);
    void ResetVisibleSet();
    void RefreshZoneObjects(Zone* zone);
    void ReleaseAll();
    void CollectPortals(ObjectDatabase& database);
    void CollectOccluders(ObjectDatabase& database);
    void CollectZones(ObjectDatabase& database);
    void LinkPortals();

    Array<Counted<Portal>> mPortals;
    Array<Counted<Zone>> mZones;
    Array<Counted<Occluder>> mOccluders;
    Array<ConvexVolume> mOccluderVolumes;
    RenderView* mCurrentView = nullptr;
    HashMap<DrawableObject*, uint32_t> mVisibleSet;
    // The visible set's drawables in the order they entered it.
    Array<DrawableObject*> mVisibleOrder;
    OccluderBspTree mOccluderBsp;
    KdTree mZoneTree;
    Array<KdTreeObject*> mZoneHits;
    int mDeepestVisit = 0;
};
