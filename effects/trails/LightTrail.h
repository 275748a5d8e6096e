#pragma once

#include "base/containers/Counted.h"
#include "base/image/Colour.h"
#include "base/math/Box.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"
#include "effects/trails/TrailBody.h"
#include "mesh/drawable/GeometryObject.h"
#include "render/material/DrawableRenderState.h"

#include <cstdint>
#include <memory>
#include <vector>

class Light;
class Material;
class MsgInit;
class ObjectDatabase;

// A streak on the screen behind every visible light of the level: each draw records where each light lies on the
// screen (or a break when it is hidden, out of range or blocked) and draws, per light, a ribbon through the recorded
// positions in the light's colour, brightest at the newest end. Recording happens in the draw, once per drawn view,
// so with two local views a light records twice a frame. Every light found gets a record in order of first
// appearance, holding a reference on the light so that its colour can still be read after the level let go of it.
// The ring's length is fixed at MsgInit (at least 1); a later change of "Max Length" is kept but not used. Without a
// material nothing is recorded or drawn. Main thread only.
class LightTrail : public GeometryObject
{
    DROVMARK_DECLARE_CLASS(LightTrail)

public:
    // The shared material's name in the level's database.
    static constexpr const char* kMaterialName = "LightTrailMat";
    // Width added per drawn segment and taken off per gap.
    static constexpr float kWidthStep = 0.002f;
    // Steps at or below this squared length on the screen make no segment.
    static constexpr float kMinimumStepSquared = 0.0001f;

    struct TrailRecord
    {
        Counted<Light> mLight;
        std::unique_ptr<TrailBody> mBody;
    };

    LightTrail();
    ~LightTrail() override;

    void OnInit(MsgInit& message);

    // The light's record, appended when it has none yet.
    TrailBody& GetTrail(Light* light);
    void AddPoint(Light* light, const Vector3& point);
    void AddBreak(Light* light);
    // This view's point (or break) for every light of the view's database.
    void Record(RenderView* view);
    // Writes the ribbon of one body into its vertex array; the number of vertices written.
    static int32_t BuildStrip(TrailBody& body, Colour colour, float maxWidth);

    const Box* GetLocalBounds() override { return &mLocalBounds; }
    void Draw(RenderView* view) override;
    const DrawableRenderState* GetRenderState() const override { return &mRenderState; }
    bool SetRenderState(const DrawableRenderState& state) override;

    Material* GetMaterial() const { return mMaterial.Get(); }
    void SetMaterial(Material* const& material, int reason = 0);
    const std::vector<TrailRecord>& GetTrails() const { return mTrails; }
    int32_t GetLength() const { return mLength; }

    float mRange = 32.0f;
    float mMaxWidth = 0.05f;
    int32_t mMaxLength = 15;

private:
    // The shared material of the database, made once when the level has none.
    static Material* FindOrCreateMaterial(ObjectDatabase* database, MsgInit& message);

    DrawableRenderState mRenderState;
    Counted<Material> mMaterial;
    Box mLocalBounds;
    // The ring length the records are made with: taken at MsgInit, or at the first record without one.
    int32_t mLength = -1;
    std::vector<TrailRecord> mTrails;
};
