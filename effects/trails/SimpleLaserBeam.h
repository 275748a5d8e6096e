#pragma once

#include "base/containers/Counted.h"
#include "base/image/Colour.h"
#include "base/math/Box.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"
#include "mesh/drawable/DrawableObject.h"
#include "render/material/DrawableRenderState.h"
#include "render/material/MaterialPrimitiveInfo.h"

#include <cstdint>

class Material;
class MsgInit;
class ObjectDatabase;
class Texture;

// A thin glowing tube from a start point to an end point: eight sides around the beam, written anew at every draw in
// world space with a texture that repeats once per unit along the beam and once around it, slides along the beam with
// the game time (faster the more the beam points along one axis) and turns around it a quarter turn a second. Each
// beam starts its scroll at a random phase so that neighbouring beams stay out of step.
//
// Its owner (a laser sight, the designator, a trip-wire sensor) creates it by class, sends it MsgInit (which makes
// its additive, unculled material and its 32-vertex array) and calls SetBeam every frame; the beam has no logic of
// its own. A beam without texture, with a radius of 0 or less or switched off is invisible and has an empty box; a
// beam whose ends meet is visible (its box is one cube) but draws nothing. Entering and leaving an object database
// files it with the visibility system when there is one. Registered as "SimpleLaserBeam" (parent "CoreObject").
// Main thread only.
class SimpleLaserBeam : public CoreObject, public DrawableObject
{
    DROVMARK_DECLARE_CLASS(SimpleLaserBeam)

public:
    static constexpr uint32_t kClassFlags = 256;
    static constexpr int32_t kSortOrder = 15;
    // Eight sides of four vertices: quads in strip order.
    static constexpr int32_t kSides = 8;
    static constexpr int32_t kVertexCount = 32;
    static constexpr int32_t kPrimitiveQuadStrip = 7;
    // Position, colour and one pair of texture coordinates; written by the processor.
    static constexpr uint32_t kVertexFormat = 161;
    static constexpr uint32_t kVertexUsage = 2;
    static constexpr float kDefaultRadius = 0.1f;
    // How fast the texture slides along the beam (per unit of the main axis' component and second) and turns around.
    static constexpr float kSlideRate = 0.123f;
    static constexpr float kTurnRate = 0.25f;
    // Texture repeats along the seam of one side per unit of length.
    static constexpr float kSeamSlant = 0.01f;
    // Beams shorter than this (squared) draw nothing.
    static constexpr float kShortestSq = 1e-12f;

    SimpleLaserBeam();
    // The texture, the primitive and its array, then the material.
    ~SimpleLaserBeam() override;

    void OnInit(MsgInit& message);
    // The owner's per-frame call: the beam's ends, its texture (a new one is set on the material's first layer, the
    // same one again leaves the layer alone), radius and transparency (the vertex alpha is 1 - fade). It is shown
    // only when the flag is set, the radius is above 0 and there is a texture.
    void SetBeam(bool visible, const Vector3& start, const Vector3& end, Texture* texture, float radius, float fade);
    // The box of the two cubes of half-size radius around the ends, or the empty box when hidden; re-filed with the
    // visibility system.
    void UpdateBounds();
    // Writes the tube for the game time t into the vertex array; the count written (0 for a beam without length).
    int32_t BuildGeometry(float t);

    void ReplaceReferences(CoreObject* oldObject, CoreObject* newObject) override;
    void CollectReferences(Array<CoreObject*>& list) override;
    void OnAddedToDatabase(ObjectDatabase* database) override;
    void OnRemovedFromDatabase(ObjectDatabase* database) override;

    void Draw(RenderView* view) override;
    void Prefetch(StreamingRequest* request) override;
    void GetBounds(Box& bounds) override { bounds = mBounds; }
    const DrawableRenderState* GetRenderState() const override { return &mRenderState; }
    bool SetRenderState(const DrawableRenderState& state) override;

    bool IsBeamVisible() const { return mVisible; }
    const Box& GetBeamBounds() const { return mBounds; }
    Material* GetMaterial() const { return mMaterial.Get(); }
    Texture* GetTexture() const { return mTexture.Get(); }
    const MaterialPrimitiveInfo& GetPrimitive() const { return mPrimitive; }
    float GetPhase() const { return mPhase; }
    void SetPhase(float phase) { mPhase = phase; }
    const Vector3& GetStart() const { return mStart; }
    const Vector3& GetEnd() const { return mEnd; }
    float GetRadius() const { return mRadius; }
    float GetFade() const { return mFade; }

private:
    void AddVertex(const Vector3& position, float u, float v, Colour colour);

    DrawableRenderState mRenderState;
    Counted<Material> mMaterial;
    MaterialPrimitiveInfo mPrimitive;
    Box mBounds = Box::Empty;
    bool mVisible = false;
    Counted<Texture> mTexture;
    Vector3 mStart;
    Vector3 mEnd;
    float mRadius = kDefaultRadius;
    float mFade = 0.0f;
    float mPhase = 0.0f;
    // While the vertex array is locked for writing: its streams.
    uint8_t* mPositions = nullptr;
    uint8_t* mColours = nullptr;
    uint8_t* mCoordinates = nullptr;
};
