#pragma once

#include "base/containers/Array.h"
#include "base/containers/String.h"
#include "base/math/Box.h"
#include "base/math/Vector.h"
#include "collision/spatial/KdTree.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"
#include "core/world/KdTreeObject.h"
#include "lighting/LightingObject.h"

#include <cstdint>

class MsgInit;

// One oriented box of a light zone: unit axis rows, a centre and half extents. It sits in its zone's shape tree.
class LightZoneShapeOBB : public KdTreeObject
{
public:
    LightZoneShapeOBB() = default;
    LightZoneShapeOBB(const Vector3 axes[3], const Vector3& centre, const Vector3& halfExtents);
    LightZoneShapeOBB(const LightZoneShapeOBB&) = default;
    LightZoneShapeOBB& operator=(const LightZoneShapeOBB&) = default;
    ~LightZoneShapeOBB() override;

    // Strictly inside on every axis.
    bool Contains(const Vector3& point) const;
    // The distance to the nearest face: positive inside, negative outside.
    float InsideDistance(const Vector3& point) const;
    Box GetBox() const;

    Vector3 mAxes[3] = {Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)};
    Vector3 mCentre;
    Vector3 mHalfExtents;

private:
    Vector3 ToLocal(const Vector3& point) const;
};

// A designer-placed region of oriented boxes whose own lights replace the level's static lights for drawables whose
// centre lies inside it. Near a shape's faces its weight fades from 0 to 1 over the Fade distance, so that the
// lighting manager can blend it with the next zone or the ordinary lights. The zone box and the shape tree are built
// at MsgInit (and again through ComputeBounds and BuildShapeTree after the shapes change). Main thread only.
class LightZone : public CoreObject
{
    DROVMARK_DECLARE_CLASS(LightZone)

public:
    static constexpr uint32_t kClassFlags = 0x1006;
    // A point counts as near a shape when the shape's box meets this cube around it.
    static constexpr float kPointSlack = 0.01f;

    LightZone() = default;
    ~LightZone() override;

    String GetName() const override;
    bool SetName(const String& name) override;
    bool HasOwnName() const override { return true; }

    void OnInit(MsgInit& message);
    void ComputeBounds();
    void BuildShapeTree();
    // Takes a reference on each new light and releases the old ones; with notify, null entries are dropped.
    void SetLights(const Array<LightingObject*>& lights, int reason);
    bool Contains(const Vector3& point);
    // True when the point is near one of the shapes; the weight says how deep inside the fade it lies (1 when no
    // fading applies), and is left as it was when the point lies outside the zone box.
    bool ContainsWithWeight(const Vector3& point, float& weight);
    // Adds every light of the zone at the point; answers the number of lights.
    int ComputeColours(const Vector3& point, AmbientCube& cube);

    // The zone owns the shape; ComputeBounds and BuildShapeTree take it in.
    void AddShape(const LightZoneShapeOBB& shape) { mShapes.Add(new LightZoneShapeOBB(shape)); }
    const Array<LightingObject*>& GetLights() const { return mLights; }

    int32_t mPriority = 0;
    float mFadeDistance = 0.0f;

private:
    void ReleaseLights();
    void QueryShapes(const Vector3& point);

    String mOwnName;
    KdTree mShapeTree;
    Array<LightZoneShapeOBB*> mShapes;
    Box mZoneBox = Box::Empty;
    Array<LightingObject*> mLights;
    Array<KdTreeObject*> mHits;
};
