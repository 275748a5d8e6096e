#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/math/Box.h"
#include "base/math/Vector.h"

#include <cstdint>

class DrawableObject;
class Portal;
class Zone;
class ZoneManager;

// How far apart every two zones of a level are through its portals, for ranking resource streaming: a depth (how
// many times a line of sight through the chain of portals has to restart: 0 for zones that see each other, 255 for
// unreachable ones) and a distance (the smallest sum of the distances between the centres of consecutive portals
// along an explored path: 0 for neighbours, 65535 for unreachable zones). Lines of sight are sampled between the
// corners and centres of two portals and cut by the next portal and by the level's occluders.
//
// The build explores every simple portal path from each zone, pruned where a zone was already reached with a smaller
// depth; that grows exponentially with dense portal graphs, so each zone's walk has a step budget (a setting, taken
// at the next Init) and a bound on the path length, and a walk cut short is reported with the limit it reached. The
// table holds a reference on each zone and numbers them (Zone index) while it lives. Built once per level start; main
// thread only.
class ZoneDistanceTable
{
public:
    static constexpr uint8_t kUnreachableDepth = 255;
    static constexpr uint8_t kMaxDepth = 254;
    static constexpr uint16_t kUnreachableDistance = 65535;
    // Portal steps one zone's walk may take before it is cut, unless set otherwise.
    static constexpr int kDefaultStepBudget = 1 << 16;
    // Portals a path may hold before the walk stops extending it.
    static constexpr int kMaxPathLength = 256;

    struct Cell
    {
        uint16_t mDistance = kUnreachableDistance;
        uint8_t mDepth = kUnreachableDepth;
    };

    // A sampled line of sight.
    struct PortalRay
    {
        Vector3 mOrigin;
        Vector3 mDirection;
    };

    ZoneDistanceTable() = default;
    ZoneDistanceTable(const ZoneDistanceTable&) = delete;
    ZoneDistanceTable& operator=(const ZoneDistanceTable&) = delete;
    ~ZoneDistanceTable();

    // Builds the table over the manager's zones; a null manager leaves it empty.
    void Init(ZoneManager* manager);
    void Clear();

    int GetZoneCount() const { return mZones.GetCount(); }
    uint8_t GetDepth(int i, int j) const { return mCells[i * mZones.GetCount() + j].mDepth; }
    // Both writes are symmetric.
    void SetDepth(int i, int j, uint8_t depth);
    float GetDistance(int i, int j) const { return mCells[i * mZones.GetCount() + j].mDistance; }
    // Clamped to 0..65535 and truncated.
    void SetDistance(int i, int j, float distance);
    // -1 for a null zone or one outside the table.
    float ZoneDistance(const Zone* a, const Zone* b) const;
    // Appends the zones whose box meets the sphere's box.
    void FindZones(const Sphere& sphere, Array<Zone*>& out);
    // The free drawables whose box meets the sphere's box (the list emptied first).
    void FindObjects(const Sphere& sphere, Array<DrawableObject*>& out);

    // Lines of sight from portal `a` to portal `b`: from its centre and each point (last first) to the centre and
    // each point of `b`, leaving out those nearly parallel to `a`.
    static void PortalRays(Portal* a, Portal* b, Array<PortalRay>& out);
    // Keeps the rays that pass through the portal and hit none of the occluders; true when any remain.
    bool FilterRays(Portal* portal, Array<PortalRay>& rays) const;
    // True when the last Init had to cut a walk short.
    bool WasCut() const { return mCut; }
    // The portal steps each zone's walk may take from the next Init on; a negative budget is stored as 0.
    void SetStepBudget(int steps) { mStepBudget = steps > 0 ? steps : 0; }
    int GetStepBudget() const { return mStepBudget; }

private:
    void BuildFrom(Zone* source);
    void Visit(int from, Zone* current, int depth, const Array<PortalRay>& rays, Array<Portal*>& path, int start,
               float distance);

    Array<Cell> mCells;
    ZoneManager* mManager = nullptr;
    Array<Counted<Zone>> mZones;
    int mStepBudget = kDefaultStepBudget;
    // The current walk's steps, and whether it ran out of them or reached a path too long to extend.
    int mSteps = 0;
    bool mBudgetHit = false;
    bool mTooDeep = false;
    bool mCut = false;
};
