#pragma once

#include "base/math/ConvexVolume.h"
#include "base/math/ViewFrustum.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"
#include "core/object/ObjectDatabase.h"
#include "lighting/zones/Occluder.h"
#include "lighting/zones/Portal.h"
#include "lighting/zones/Zone.h"
#include "lighting/zones/ZoneManager.h"
#include "mesh/drawable/DrawableObject.h"
#include "mesh/drawable/RenderView.h"
#include "render/material/DrawableRenderState.h"

#include <algorithm>
#include <string>
#include <vector>

// A static mesh of a zone: an object of the database that is also a drawable of fixed bounds.
class ZoneMesh : public CoreObject, public DrawableObject
{
    DROVMARK_DECLARE_CLASS(ZoneMesh)

public:
    ZoneMesh() = default;
    ZoneMesh(std::string name, const Box& bounds) : mLabel(std::move(name)), mBox(bounds) {}

    void Draw(RenderView*) override {}
    void GetBounds(Box& bounds) override { bounds.Extend(mBox); }
    bool IsVisible() const override { return mShown; }
    const DrawableRenderState* GetRenderState() const override { return &mState; }
    bool SetRenderState(const DrawableRenderState& state) override
    {
        mState = state;
        return true;
    }

    std::string mLabel;
    Box mBox;
    bool mShown = true;
    DrawableRenderState mState;
};

// The portal polygon of the rectangle x0..x1 by z0..z1 in the plane y = `y`, its normal along -y: the zone at lower y
// is its front zone.
inline SimplePolygon DoorAtY(float y, float x0, float x1, float z0, float z1)
{
    SimplePolygon polygon;
    polygon.mPoints.Add(Vector3(x0, y, z0));
    polygon.mPoints.Add(Vector3(x1, y, z0));
    polygon.mPoints.Add(Vector3(x1, y, z1));
    polygon.mPoints.Add(Vector3(x0, y, z1));
    return polygon;
}

// The rectangle y0..y1 by z0..z1 in the plane x = `x`, its normal along -x: the zone at lower x is its front zone.
inline SimplePolygon DoorAtX(float x, float y0, float y1, float z0, float z1)
{
    SimplePolygon polygon;
    polygon.mPoints.Add(Vector3(x, y0, z0));
    polygon.mPoints.Add(Vector3(x, y0, z1));
    polygon.mPoints.Add(Vector3(x, y1, z1));
    polygon.mPoints.Add(Vector3(x, y1, z0));
    return polygon;
}

// The view volume of an eye looking along `forward` (z up), near 0.1, 90 degrees at aspect 4/3.
inline ConvexVolume ViewVolume(const Vector3& eye, const Vector3& forward, float farDistance = 1000.0f)
{
    ViewFrustum frustum;
    frustum.Set(eye, forward, Vector3(0, 0, 1), ViewPerspective, 0.1f, farDistance, 90.0f, 4.0f / 3.0f);
    ConvexVolume volume;
    ConvexVolume::Build(volume, frustum);
    volume.BuildCornerTests();
    return volume;
}

// A level made in code: its zones, portals, occluders and meshes live in the fixture's database, each held once by
// the level and released at its end.
class ZoneLevel
{
public:
    ZoneLevel() = default;
    ZoneLevel(const ZoneLevel&) = delete;
    ZoneLevel& operator=(const ZoneLevel&) = delete;
    ~ZoneLevel()
    {
        mDatabase.RemoveAllObjects();
        for (CoreObject* object : mHeld)
        {
            object->Release();
        }
    }

    template <typename T>
    T* Hold(T* object)
    {
        object->AddRef();
        mHeld.push_back(object);
        return object;
    }

    ZoneMesh* AddMesh(const std::string& name, const Box& bounds) { return Hold(new ZoneMesh(name, bounds)); }

    Zone* AddZone(int id, const std::vector<ZoneMesh*>& meshes)
    {
        Zone* zone = Hold(new Zone());
        zone->mZoneId = id;
        Array<CoreObject*> list;
        for (ZoneMesh* mesh : meshes)
        {
            list.Add(mesh);
        }
        zone->SetStaticMeshes(list, 1);
        mDatabase.AddObject(zone);
        return zone;
    }

    Portal* AddPortal(int frontId, int backId, const SimplePolygon& polygon)
    {
        Portal* portal = Hold(new Portal());
        portal->mFrontZoneId = frontId;
        portal->mBackZoneId = backId;
        portal->mPolygon.mPolygon = polygon;
        mDatabase.AddObject(portal);
        return portal;
    }

    Occluder* AddOccluder(const SimplePolygon& polygon)
    {
        Occluder* occluder = Hold(new Occluder());
        occluder->mPolygon = polygon;
        mDatabase.AddObject(occluder);
        return occluder;
    }

    ObjectDatabase mDatabase;

private:
    std::vector<CoreObject*> mHeld;
};

// The labels of the drawables in the manager's visible set, sorted.
inline std::vector<std::string> VisibleLabels(const ZoneManager& manager)
{
    std::vector<std::string> labels;
    for (const auto& entry : manager.GetVisibleSet())
    {
        labels.push_back(static_cast<ZoneMesh*>(entry.GetKey())->mLabel);
    }
    std::sort(labels.begin(), labels.end());
    return labels;
}
