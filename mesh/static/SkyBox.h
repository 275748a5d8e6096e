#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/math/Box.h"
#include "base/math/Matrix.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"
#include "mesh/drawable/GeometryObject.h"
#include "render/material/DrawableRenderState.h"
#include "render/material/MaterialPrimitiveInfo.h"

#include <cstdint>

class ConvexVolume;
class Material;
class MsgUpdate;
class ObjectDatabase;

// The textured cube drawn around the viewer: four side faces, a top and a bottom, each with its own material (any may
// be missing: that face is neither built nor drawn). The six faces are built as four-vertex primitives the first
// time the sky box is drawn after a change of its height or a material, and kept. Every draw centres the cube on the
// camera of the view being drawn and scales it to end just inside the view's far plane; the height lowers the bottom
// of the side faces and the bottom face towards the horizon. Every MsgUpdate moves the node to the active camera, so
// that the visibility system files it where the camera is. Main thread only.
class SkyBox : public GeometryObject
{
    DROVMARK_DECLARE_CLASS(SkyBox)

public:
    enum Face
    {
        Front = 0,
        Right = 1,
        Back = 2,
        Left = 3,
        Top = 4,
        Bottom = 5,
        FaceCount = 6,
    };
    static constexpr int kVerticesPerFace = 4;
    static constexpr float kDefaultHeight = 100.0f;
    // The texture width the coordinates assume when the front material has no texture.
    static constexpr float kDefaultTextureWidth = 256.0f;
    // The world matrix of the active camera of the database; false when there is no camera manager or no active
    // camera. The camera layer installs it at start-up; until then MsgUpdate leaves the sky box where it is.
    using ActiveCameraQuery = bool (*)(ObjectDatabase* database, Matrix4x4& cameraWorld);

    SkyBox();
    ~SkyBox() override;

    // Answers the query installed before.
    static ActiveCameraQuery SetActiveCameraQuery(ActiveCameraQuery query);

    // The corners of one face, each with its texture coordinates, for a height and a texture width.
    static void ComputeFace(int face, float height, float textureWidth, Vector3* positions, Vector2* coordinates);
    // The scale that puts the unit cube's corners at the far plane's distance from the volume's origin; 1 without a
    // volume or without a far plane.
    static float FarPlaneScale(const ConvexVolume* volume);

    void SetHeight(const float& height, int reason);
    float GetHeight() const { return mHeight; }
    void SetMaterial(int face, Material* material);
    Material* GetMaterial(int face) const { return mMaterials[face].Get(); }

    // The MsgUpdate handler.
    void FollowCamera(MsgUpdate& message);
    // Builds the six faces from the height and the materials and refills the render state's textures.
    void Rebuild();
    // The node's world matrix with unit axes, at the view's camera and scaled to its far plane.
    Matrix4x4 ComputeDrawMatrix(const RenderView* view);

    const Box* GetLocalBounds() override { return &mLocalBounds; }
    void Draw(RenderView* view) override;
    const DrawableRenderState* GetRenderState() const override { return &mRenderState; }
    bool SetRenderState(const DrawableRenderState& state) override;

    bool IsBuilt() const { return mBuilt; }
    const Array<MaterialPrimitiveInfo>& GetFaces() const { return mFaces; }

    // The designer's accessors, one per face.
    Material* GetFront() const { return mMaterials[Front].Get(); }
    void SetFront(Material* const& material, int) { SetMaterial(Front, material); }
    Material* GetRight() const { return mMaterials[Right].Get(); }
    void SetRight(Material* const& material, int) { SetMaterial(Right, material); }
    Material* GetBack() const { return mMaterials[Back].Get(); }
    void SetBack(Material* const& material, int) { SetMaterial(Back, material); }
    Material* GetLeft() const { return mMaterials[Left].Get(); }
    void SetLeft(Material* const& material, int) { SetMaterial(Left, material); }
    Material* GetTop() const { return mMaterials[Top].Get(); }
    void SetTop(Material* const& material, int) { SetMaterial(Top, material); }
    Material* GetBottom() const { return mMaterials[Bottom].Get(); }
    void SetBottom(Material* const& material, int) { SetMaterial(Bottom, material); }

private:
    // The width of the front material's first layer's texture, or the default.
    float FrontTextureWidth() const;

    float mHeight = kDefaultHeight;
    Counted<Material> mMaterials[FaceCount];
    Box mLocalBounds;
    DrawableRenderState mRenderState;
    bool mBuilt = false;
    Array<MaterialPrimitiveInfo> mFaces;
};
