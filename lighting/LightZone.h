#pragma once

#include "base/containers/Array.h"
#include "base/containers/String.h"
#include "base/math/Box.h"
#include "base/math/Vector.h"
#include "collision/spatial/KdTree.h"
#include "collision/spatial/OrientedBox.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"
#include "core/object/CoreStruct.h"
#include "core/world/KdTreeObject.h"
#include "lighting/LightingObject.h"

#include <cstdint>

class MsgInit;

// One oriented box of a light zone: unit axis rows, a centre and half extents. It sits in its zone's shape tree, and
// reads itself from object files as the twelve floats of its transform and its three half extents; its line of text is
// the oriented box's text form.
class LightZoneShapeOBB : public CoreStruct, public KdTreeObject
{
public:
    static constexpr uint32_t kFileWidth = 60;
    static constexpr int kFileFloats = 15;

    LightZoneShapeOBB() = default;
    LightZoneShapeOBB(const Vector3 axes[3], const Vector3& centre, const Vector3& halfExtents);
    // A copy is in no tree.
    LightZoneShapeOBB(const LightZoneShapeOBB& other) : CoreStruct(other), KdTreeObject(), mBox(other.mBox) {}
    LightZoneShapeOBB& operator=(const LightZoneShapeOBB& other)
    {
        mBox = other.mBox;
        return *this;
    }
    ~LightZoneShapeOBB() override;

    void ReadBinary(CoreStreamReader& reader) override;
    bool FromText(const String& text) override;
    bool ToText(String& text) const override;

    // Strictly inside on every axis.
    bool Contains(const Vector3& point) const;
    // The distance to the nearest face: positive inside, negative outside.
    float InsideDistance(const Vector3& point) const;
    Box GetBox() const;

    OrientedBox mBox;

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

    // The "Shapes" setter: the tree lets go of the old shapes first; with notify the zone box and tree are rebuilt.
    void SetShapes(const Array<LightZoneShapeOBB>& shapes, int reason);
    // ComputeBounds and BuildShapeTree take the new shape in.
    void AddShape(const LightZoneShapeOBB& shape);
    const Array<LightZoneShapeOBB>& GetShapes() const { return mShapes; }
    const Array<LightingObject*>& GetLights() const { return mLights; }

    int32_t mPriority = 0;
    float mFadeDistance = 0.0f;

private:
    void ReleaseLights();
    void QueryShapes(const Vector3& point);

    String mOwnName;
    // Designers' notes on the zone's volumes, kept with the object and never read at run time.
    Array<String> mVolumeDescriptions;
    KdTree mShapeTree;
    Array<LightZoneShapeOBB> mShapes;
    Box mZoneBox = Box::Empty;
    // Bare pointers that hold counted references: the reference-list attribute writes the list by offset before it
    // hands it to SetLights, so SetLights and ReleaseLights count them through CountedLists.h.
    Array<LightingObject*> mLights;
    Array<KdTreeObject*> mHits;
};
