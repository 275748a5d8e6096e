#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "base/math/Box.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"
#include "core/world/KdTreeObject.h"

#include <cstdint>

class DrawableObject;
class Portal;

// A region of the level, given by the static meshes that belong to it. Portals name zones by their Zone ID; the zone
// manager links the portals into the zone's two lists and recomputes its box from the meshes and portals at every
// rebuild, and files the zone in its zone tree under that box. The per-frame list of free drawables and the distance
// table's fields are the manager's and the table's scratch. The zone holds a reference on each of its meshes.
class Zone : public CoreObject, public KdTreeObject
{
    DROVMARK_DECLARE_CLASS(Zone)

public:
    static constexpr uint32_t kClassFlags = 0x1001;

    Zone() = default;
    ~Zone() override;

    String GetName() const override;
    bool SetName(const String& name) override;
    bool HasOwnName() const override { return true; }

    // Takes a reference on each mesh of the list before it lets go of those it held. The list may be the zone's own
    // (an object file fills it in place and then hands it here).
    void SetStaticMeshes(const Array<CoreObject*>& meshes, int reason);
    const Array<CoreObject*>& GetStaticMeshes() const { return mStaticMeshes; }
    // The mesh seen as a drawable; null for an entry that is none.
    DrawableObject* GetMeshDrawable(int index) const;

    // The stamp of the view for which `mObjects` was last gathered.
    int32_t mFrameStamp = -1;
    Array<DrawableObject*> mObjects;
    int32_t mZoneId = -1;
    // Position in the zone distance table; -1 outside one.
    int32_t mIndex = -1;
    int32_t mOnPath = 0;
    // Portals whose front zone (back zone) this is; no references.
    Array<Portal*> mFrontPortals;
    Array<Portal*> mBackPortals;
    Box mBounds = Box::Empty;
    String mFileName;

private:
    String mOwnName;
    Array<CoreObject*> mStaticMeshes;
    // The meshes the zone holds a reference on: the list as the setter last saw it.
    Array<Counted<CoreObject>> mHeldMeshes;
};
