#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/image/Colour.h"
#include "base/math/Box.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"
#include "mesh/drawable/GeometryObject.h"

#include <cstdint>

class MeshResource;
class MsgInit;

// A rectangular panel in the level. With a mesh resource it draws that mesh at its place; without one it draws its
// own rectangle ("Size", centred on the node, in the node's x-y plane) in its colour: blended from the front, so the
// default colour of alpha 0 is invisible there, and written solid from behind. The rectangle is rebuilt whenever the
// node changes. "Range", "Type" and the fog attributes are kept with the object only. Main thread only.
class Mirror : public GeometryObject
{
    DROVMARK_DECLARE_CLASS(Mirror)

public:
    Mirror();
    ~Mirror() override;

    void OnInit(MsgInit& message);
    void SetChanged() override;
    // Whether the eye is on the side the node's z axis points away from.
    static bool IsBehind(const Matrix4x4& world, const Vector3& eye);

    const Box* GetLocalBounds() override { return &mLocalBounds; }
    void Draw(RenderView* view) override;
    const DrawableRenderState* GetRenderState() const override;
    bool SetRenderState(const DrawableRenderState& state) override;

    MeshResource* GetResource() const { return mResource.Get(); }
    void SetResource(MeshResource* const& resource, int reason = 0);
    const Array<Vector3>& GetCorners() const { return mCorners; }

    Vector2 mSize = Vector2(100.0f, 100.0f);
    float mRange = 1000.0f;
    Colour mColour = Colour(0x00FFFFFFu);
    int32_t mType = 1;
    Colour mFogColour = Colour(0x00FFFFFFu);
    float mFogDensity = 0.001f;

private:
    Box mLocalBounds = Box::Empty;
    Counted<MeshResource> mResource;
    Array<Vector3> mCorners;
};
