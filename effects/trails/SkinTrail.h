#pragma once

#include "base/containers/Counted.h"
#include "base/image/Colour.h"
#include "base/math/Box.h"
#include "core/object/ClassRegistration.h"
#include "effects/trails/TrailBody.h"
#include "mesh/drawable/GeometryObject.h"
#include "mesh/skinned/PointOnSkin.h"
#include "render/material/DrawableRenderState.h"

#include <cstdint>
#include <memory>

class Material;
class MsgInit;

// A ribbon left behind a moving part of a skinned mesh (a blade's edge, a limb): placed under a skinned mesh
// instance, each draw records the world positions of two points on its parent's skin and draws the band between the
// recorded pairs in its colour with its material, fading towards the oldest pair. The ring's length is fixed at
// MsgInit (at least 1). Without a material, or under anything but a skinned mesh instance, nothing is recorded or
// drawn. Main thread only.
class SkinTrail : public GeometryObject
{
    DROVMARK_DECLARE_CLASS(SkinTrail)

public:
    SkinTrail();
    ~SkinTrail() override;

    void OnInit(MsgInit& message);
    void AddPoints(const Vector3& a, const Vector3& b);
    // Writes the band into the body's vertex array; the number of vertices written.
    static int32_t BuildStrip(TrailBody& body, Colour colour);

    const Box* GetLocalBounds() override { return &mLocalBounds; }
    void Draw(RenderView* view) override;
    const DrawableRenderState* GetRenderState() const override { return &mRenderState; }
    bool SetRenderState(const DrawableRenderState& state) override;

    Material* GetMaterial() const { return mMaterial.Get(); }
    void SetMaterial(Material* const& material, int reason = 0);
    TrailBody* GetBody() const { return mBody.get(); }

    float mRange = 32.0f;
    float mMaxWidth = 0.05f;
    int32_t mMaxLength = 15;
    Colour mColour = Colour(0xFFFFFFFFu);
    PointOnSkin mPointA;
    PointOnSkin mPointB;

private:
    DrawableRenderState mRenderState;
    Counted<Material> mMaterial;
    Box mLocalBounds;
    std::unique_ptr<TrailBody> mBody;
};
