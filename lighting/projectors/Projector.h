#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "base/math/Box.h"
#include "base/math/ConvexVolume.h"
#include "base/math/Matrix.h"
#include "base/math/Vector.h"
#include "lighting/LightingObject.h"
#include "render/core/HwLayer.h"

#include <cstdint>

class MsgInit;
class ObjectDatabase;
class Shape2D;
class Texture;
class VolumetricBeam;

// Projectors throw a texture onto the level. Each frame the lighting manager asks every visible projector to prepare
// its hardware layer (PrepareLayer with the index it would get in the frame's projector table) and enters it into the
// table when the projector agrees; drawables that meet the projector's volume then draw one more pass with that layer.
//
// Projector holds the texture, the 4x4 texture matrix, the flags, the blend mode and the alpha as data. A
// TextureProjector derives its matrix, clip volume and bounds from a view frustum at its world transform (perspective
// with a field of view and aspect 1, or parallel with a width and height) whenever a notified change has made them
// stale. SpotLightProjector is a TextureProjector under another class name; a TextureWindowProjector fills its layer
// but never joins the table. The layer's texture matrix and clip volume are counted records: the renderer may keep
// them past the next preparation. Main thread only.
class Projector : public LightingObject
{
    DROVMARK_DECLARE_CLASS(Projector)

public:
    // The texture-coordinate sources of a projected pass: plain projection, and projection with a back-face alpha.
    static constexpr int32_t kSourceProjection = 11;
    static constexpr int32_t kSourceProjectionBackTest = 17;
    // Write, Mul, Mul2x, Add and Sub move up by this much to their alpha forms when back faces are tested.
    static constexpr int32_t kBackTestModeStep = 5;
    static constexpr int32_t kDefaultBlendMode = kBlendAdd;
    static constexpr uint8_t kDefaultAlpha = 255;
    // The projected pass samples bilinearly and tests depth greater-or-equal against the pass it covers.
    static constexpr int32_t kProjectedFilterMode = 2;
    static constexpr int32_t kProjectedDepthCompare = kCompareLessEqual;

    Projector();
    ~Projector() override;

    Box GetLocalBox() override { return mLocalBounds; }
    // Finds or loads the texture "Texture Name" names, then prepares the layer once (table index -1).
    void OnInit(MsgInit& message);
    // Fills the layer for the frame; true asks the manager to enter the projector into its table at `index`.
    virtual bool PrepareLayer(int index);

    // Holds a reference on the texture; with reason 2 (a change from outside) the projector is marked changed.
    void SetTexture(Texture* const& texture, int reason);
    Texture* GetTexture() const { return mTexture.Get(); }
    void SetRepeatTexture(const bool& value, int reason);
    void SetTestBackFaces(const bool& value, int reason);
    void SetClipFrustum(const bool& value, int reason);

    const HwLayer& GetLayer() const { return mLayer; }
    HwLayer& GetLayer() { return mLayer; }
    int GetTableIndex() const { return mTableIndex; }
    const ConvexVolume& GetVolume() const { return mVolume; }
    const Matrix4x4& GetMatrix() const { return mMatrix; }

    uint8_t mActiveThisFrame = 0;
    Box mLocalBounds = Box::Empty;
    ConvexVolume mVolume;
    String mTextureName;
    Matrix4x4 mMatrix = Matrix4x4::Identity;
    bool mRepeatTexture = false;
    bool mTestBackFaces = false;
    bool mClipFrustum = false;
    int32_t mBlendMode = kDefaultBlendMode;
    uint8_t mAlphaModulate = kDefaultAlpha;

protected:
    // Marks the projector changed when the reason says the value came from outside.
    void ChangedBy(int reason);

    Counted<Texture> mTexture;
    HwLayer mLayer;
    int mTableIndex = -1;
};

class TextureProjector : public Projector
{
    DROVMARK_DECLARE_CLASS(TextureProjector)

public:
    static constexpr float kDefaultFov = 90.0f;
    static constexpr float kDefaultNear = 1.0f;
    static constexpr float kDefaultFar = 10.0f;
    static constexpr uint32_t kDefaultSlices = 40;
    static constexpr uint8_t kDefaultVolumetricAlpha = 5;

    TextureProjector() = default;
    ~TextureProjector() override;

    Matrix4x4 GetWorldTransform() override;
    void SetChanged() override;
    Box GetLocalBox() override;
    bool PrepareLayer(int index) override;

    // Rebuilds the volume, the bounds and the texture matrix from the frustum at the world transform; false (all
    // three kept) when no volume can be built from it.
    bool UpdateProjection();
    bool IsProjectionValid() const { return mProjectionValid != 0; }

    void SetFloatAttribute(float& field, float value, int reason);
    void SetFov(const float& value, int reason) { SetFloatAttribute(mFov, value, reason); }
    void SetWidth(const float& value, int reason) { SetFloatAttribute(mWidth, value, reason); }
    void SetHeight(const float& value, int reason) { SetFloatAttribute(mHeight, value, reason); }
    void SetNearDistance(const float& value, int reason) { SetFloatAttribute(mNearDistance, value, reason); }
    void SetFarDistance(const float& value, int reason) { SetFloatAttribute(mFarDistance, value, reason); }
    void SetScale(const float& value, int reason) { SetFloatAttribute(mScale, value, reason); }
    void SetOffset(const Vector3& value, int reason);
    void SetPerspective(const bool& value, int reason);
    // The volumetric beam: "Active" creates the projector's one beam in the level database or removes it; the slice
    // count and alpha reach the beam there is. Each reaches the beam only when notified.
    void SetVolumetricActive(const bool& value, int reason);
    void SetVolumetricSlices(const uint32_t& value, int reason);
    void SetVolumetricAlpha(const uint8_t& value, int reason);
    // The database's beam whose projector this is, or null.
    VolumetricBeam* FindVolumetricBeam(ObjectDatabase* database);

    float mFov = kDefaultFov;
    float mWidth = 1.0f;
    float mHeight = 1.0f;
    float mNearDistance = kDefaultNear;
    float mFarDistance = kDefaultFar;
    float mScale = 1.0f;
    Vector3 mOffset;
    bool mPerspective = true;
    bool mVolumetricActive = false;
    uint32_t mNumSlices = kDefaultSlices;
    uint8_t mVolumetricAlpha = kDefaultVolumetricAlpha;

protected:
    uint8_t mProjectionValid = 0;
};

class SpotLightProjector : public TextureProjector
{
    DROVMARK_DECLARE_CLASS(SpotLightProjector)
};

class TextureWindowProjector : public TextureProjector
{
    DROVMARK_DECLARE_CLASS(TextureWindowProjector)

public:
    TextureWindowProjector();
    ~TextureWindowProjector() override;

    // Fills the layer as every projector does, but a window projector is never drawn as one.
    bool PrepareLayer(int index) override;

    // Holds a reference on the shape (null lets go); notified, the projector is marked changed.
    void SetShape(Shape2D* const& shape, int reason);
    Shape2D* GetShape() const { return mShape.Get(); }

    // The window's outline as the level designer placed it; no projector operation reads it.
    Array<Vector3> mPoints;

private:
    Counted<Shape2D> mShape;
};

// The texture matrix of a projector: the frustum's view and projection P times the bias B that maps clip space (x
// right, y along the view, z up) to texture coordinates in [0, 1] across the frustum (vertical flipped), depth in [0,
// 1] from near to far, the offset entering the fourth component.
Matrix4x4 MakeProjectorTextureMatrix(const Matrix4x4& viewProjection, float scale, const Vector3& offset);
