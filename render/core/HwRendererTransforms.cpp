/*
 * Keeps the world, view and projection matrices, the viewport and the scissor, and turns the
 * matrices and viewport into constants for the vector unit programs. A changed matrix normally
 * goes through UpdateTransforms, which rebuilds the object-to-clip matrix, while SetCamera swaps
 * that matrix for a pixel mapping in screen mode. In that mode SetViewMatrix and
 * SetWorldMatrixScaled ignore what they are given, so those matrices have to be set after it is
 * left. Box tests read scales that SetViewport stored, so a viewport must be set before them.
 */
#include "render/core/HwRenderer.h"

#include "base/math/Vu0.h"
#include "render/core/DisplayListBuilder.h"
#include "render/core/GsRegisters.h"
#include "render/core/MicroprogramCache.h"
#include "render/core/RendererScratchpad.h"
#include "render/core/Vu1ClipModules.h"

namespace
{
// The clip word's side planes, which crossing the near plane sets all of.
constexpr uint32_t kVuClipSides = kVuClipPositiveX | kVuClipNegativeX | kVuClipPositiveY | kVuClipNegativeY;
// The depth bias: the depth-scale element (the projection's depth column, row of the depth axis) moves by this part
// of the near-far ratio.
constexpr float kDepthBiasSteps = 16383.0f;
constexpr int kDepthRow = 1;
constexpr int kDepthColumn = 1;

// A matrix as the vector units read it: each row (x, y, z, w) becomes (x, -z, y, w), so that x is right, y down the
// screen and z the depth.
Matrix4x4 ToVuOrder(const Matrix4x4& m)
{
    Matrix4x4 vu;
    for (int r = 0; r < 4; ++r)
    {
        // Only the columns move; the rows stay in the engine's axis order. A row (1, 2, 3, 4)
        // becomes (1, -3, 2, 4).
        vu.SetRow(r, Vector4(m(r, 0), -m(r, 2), m(r, 1), m(r, 3)));
    }
    return vu;
}

void StoreClipMatrix(VuConstantBlock& block, const Matrix4x4& vuOrder)
{
    for (int r = 0; r < 4; ++r)
    {
        block.SetVector(kVuQClipMatrix + uint32_t(r), vuOrder.GetRow(r));
    }
}

void StoreClipWord(int32_t word)
{
    GetVuConstantBlock().mWords[kVuQClipWord][0] = uint32_t(word);
}

// The depth bits the viewport mapping uses: 32 bits are stored as 24.
int32_t MappedDepthBits(int32_t depthBits)
{
    return depthBits == 32 ? 24 : depthBits;
}
} // namespace

void HwRenderer::UpdateTransforms()
{
    VuConstantBlock& block = GetVuConstantBlock();
    mWorldView = Matrix4x4::Multiply(mWorld, mView);
    Matrix4x4 inverse;
    inverse.Inverse(mWorldView);
    // Row 3 of the inverse is where the view-space origin lands in object space, which is the
    // camera position as seen from the object.
    block.SetVector3(kVuQCamera, inverse.GetRow3(3));
    Vector3 lengths;
    mWorldView.GetRowLengths(lengths);
    block.SetVector3(kVuQRowLengths, lengths);
    StoreClipMatrix(block, ToVuOrder(Matrix4x4::Multiply(mWorldView, mProjection)));
}

void HwRenderer::SetCamera(int32_t mode)
{
    if (mode == mCameraMode)
    {
        return;
    }
    mCameraMode = mode;
    VuConstantBlock& block = GetVuConstantBlock();
    // Leaving screen mode rebuilds the clip matrix from the stored mWorldView, but the clip word
    // stays as it was until SetObjectBounds or SetClipFlags writes it.
    if (mode != kCameraScreen)
    {
        StoreClipMatrix(block, ToVuOrder(Matrix4x4::Multiply(mWorldView, mProjection)));
        return;
    }
    // Target pixels: x right, y down, z toward the viewer; no clipping.
    Matrix4x4 o;
    o.SetOrthographic(0.0f, float(mViewport.mX1 - mViewport.mX0), float(mViewport.mY1 - mViewport.mY0), 0.0f, -1.0f,
                      1.0f);
    // Besides the column change of ToVuOrder, the two middle rows trade places and the one for the
    // engine's depth axis is negated. Input y therefore feeds the engine's vertical axis, and
    // input z runs against its depth axis.
    Matrix4x4 screen(o(0, 0), -o(0, 2), o(0, 1), o(0, 3), o(2, 0), -o(2, 2), o(2, 1), o(2, 3), -o(1, 0), o(1, 2),
                     -o(1, 1), -o(1, 3), o(3, 0), -o(3, 2), o(3, 1), o(3, 3));
    StoreClipMatrix(block, screen);
    StoreClipWord(0);
}

void HwRenderer::SetProjectionMatrix(const Matrix4x4& matrix)
{
    if (Matrix4x4::Equals(matrix, mProjection))
    {
        return;
    }
    mProjection = matrix;
    // In screen mode the projection is just remembered; SetCamera multiplies it into the clip
    // matrix when that mode ends.
    if (mCameraMode != kCameraScreen)
    {
        mViewProjection = ToVuOrder(Matrix4x4::Multiply(mView, mProjection));
        UpdateTransforms();
    }
}

void HwRenderer::SetViewMatrix(const Matrix4x4& matrix)
{
    if (Matrix4x4::Equals(matrix, mView) || mCameraMode == kCameraScreen)
    {
        return;
    }
    mView = matrix;
    mViewProjection = ToVuOrder(Matrix4x4::Multiply(mView, mProjection));
    UpdateTransforms();
}

void HwRenderer::SetWorldMatrixScaled(const Matrix4x4& matrix)
{
    if (Matrix4x4::Equals(matrix, mWorld) || mCameraMode == kCameraScreen)
    {
        return;
    }
    mWorld = matrix;
    mWorldInverse.Inverse(matrix);
    UpdateTransforms();
}

void HwRenderer::LoadWorldMatrix(const Matrix4x4& matrix)
{
    mWorld = matrix;
    UpdateTransforms();
}

void HwRenderer::ResetWorldMatrix()
{
    if (Matrix4x4::Equals(mWorld, Matrix4x4::Identity) || mCameraMode == kCameraScreen)
    {
        return;
    }
    mWorld = Matrix4x4::Identity;
    mWorldInverse = Matrix4x4::Identity;
    UpdateTransforms();
}

void HwRenderer::SetViewport(const IntRect& rect)
{
    const FrameGeometry& geometry = GetFrameGeometry();
    mViewport = rect;
    // The target's centre is put in the middle of the GS primitive space, which is 4096 units
    // wide. For a 640x448 target dx is 2048 - 320 = 1728 and dy is 2048 - 224 = 1824, so a full
    // viewport runs from 1728 to 2368 across.
    int32_t dx = int32_t(kGsPrimitiveSpace / 2) - geometry.mTargetWidth / 2;
    int32_t dy = int32_t(kGsPrimitiveSpace / 2) - geometry.mTargetHeight / 2;
    mGsViewport = {rect.mX0 + dx, rect.mY0 + dy, rect.mX1 + dx, rect.mY1 + dy};
    int32_t depthBits = MappedDepthBits(mSettings.mDepthBits);
    float depthRange = float(uint64_t(1) << depthBits);
    VuConstantBlock& block = GetVuConstantBlock();
    block.SetVector(kVuQViewport,
                    Vector4(float((mGsViewport.mX0 + mGsViewport.mX1) / 2),
                            float((mGsViewport.mY0 + mGsViewport.mY1) / 2), depthRange - 1.0f, 33.0f - depthRange));
    constexpr float kSpace = float(kGsPrimitiveSpace);
    // Elements 0 and 1 are the display size as a part of the primitive space (640 / 4096 =
    // 0.15625), which ClassifyBoxThrough hands to the box test. Elements 2 and 3 are half the
    // viewport's width and height.
    block.SetVector(kVuQViewportSize,
                    Vector4(float(geometry.mDisplayWidth) / kSpace, float(geometry.mDisplayHeight) / kSpace,
                            float(mGsViewport.mX1 - mGsViewport.mX0) / 2.0f,
                            float(mGsViewport.mY1 - mGsViewport.mY0) / 2.0f));
}

void HwRenderer::SetViewportBounds(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    SetViewport(IntRect{x0, y0, x1, y1});
}

void HwRenderer::SetScissor(const IntRect& rect)
{
    mScissor = rect;
    DisplayListBuilder& builder = GetFrameBuilder();
    if (!builder.mStart)
    {
        return;
    }
    // The rectangle's right and bottom edges are exclusive but the GS ones are inclusive, hence
    // the - 1: 0 to 640 becomes 0 to 639. The packet is two quadwords, a GIF tag and one register
    // write, which is the 2 passed to KickProgram.
    alignas(16) const uint64_t packet[4] = {
        GifTag(1, 1, true),
        kGifRegAd,
        GsScissor(rect.mX0, rect.mX1 - 1, rect.mY0, rect.mY1 - 1),
        kGsRegScissor,
    };
    MicroprogramCache::KickProgram(builder, packet, 2);
}

void HwRenderer::SetScissorBounds(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    SetScissor(IntRect{x0, y0, x1, y1});
}

int32_t HwRenderer::ClassifyBox(const Vector3& minimum, const Vector3& maximum)
{
    // mViewProjection holds no world matrix, so the box has to be in world space.
    return ClassifyBoxThrough(minimum, maximum, Get()->mViewProjection);
}

int32_t HwRenderer::ClassifyBoxThrough(const Vector3& minimum, const Vector3& maximum, const Matrix4x4& toClip)
{
    const VuConstantBlock& block = GetVuConstantBlock();
    int culled = 0;
    int frustum = 0;
    int band = 0;
    BoxClipCodes(minimum, maximum, toClip, block.GetFloat(kVuQViewportSize, 0), block.GetFloat(kVuQViewportSize, 1),
                 culled, frustum, band);
    if (culled != 0)
    {
        return kVuClipWordCulled;
    }
    uint32_t word = uint32_t(band) & kVuClipMendable;
    // Corners behind the eye have a negative w, which makes their side tests meaningless, so a box
    // over the near plane is marked as crossing the four sides too.
    if (band & kVuClipNear)
    {
        word |= kVuClipSides;
    }
    if (frustum != 0)
    {
        word |= kVuClipWordCrossesFrustum;
    }
    return int32_t(word);
}

int HwRenderer::SetObjectBounds(const Box& box)
{
    mObjectBounds = box;
    StoreClipWord(mCameraMode != kCameraScreen ? ClassifyBox(box.mMin, box.mMax) : 0);
    return 1;
}

int32_t HwRenderer::SetClipFlags(int32_t flags)
{
    int32_t word = flags != 0 ? int32_t(uint32_t(flags) | kVuClipWordCrossesFrustum) : 0;
    StoreClipWord(word);
    return word;
}

// The saved element is put back only while the projection still holds the biased value: a projection set in the
// meantime is the caller's new one and keeps its own.
void HwRenderer::SetDepthBias(int32_t mode)
{
    if (mCameraMode == kCameraScreen)
    {
        return;
    }
    // A copy is changed because SetProjectionMatrix compares with mProjection: an edit in place
    // would look like no change, and the constants would not be rebuilt.
    Matrix4x4 projection = mProjection;
    float& element = projection(kDepthRow, kDepthColumn);
    // Undoing the old bias first keeps repeated calls with mode 1 from adding up.
    if (mDepthBiasMode == 1 && element == mDepthBiasApplied)
    {
        element = mDepthBiasSaved;
    }
    if (mode == 1)
    {
        float nearPlane;
        float farPlane;
        projection.GetNearFar(nearPlane, farPlane);
        mDepthBiasSaved = element;
        // With near 1 and far 3 the change is -2 / (4 * 16383), so the element shrinks by one part
        // in 32766.
        element = element + element * (nearPlane - farPlane) / ((nearPlane + farPlane) * kDepthBiasSteps);
        mDepthBiasApplied = element;
    }
    mDepthBiasMode = mode;
    SetProjectionMatrix(projection);
}

// The value is a view distance: the point (0, 0, value) in VU order, which lies on the engine's depth axis.
float HwRenderer::ProjectZ(float value) const
{
    const VuConstantBlock& block = GetVuConstantBlock();
    Vector4 q = ToVuOrder(mProjection).Transform(Vector4(0.0f, value, 0.0f, 1.0f));
    return (q.z * block.GetFloat(kVuQViewportSize, 3) + block.GetFloat(kVuQViewportSize, 2)) / q.w;
}

void HwRenderer::ResetViewAndWorld()
{
    mView = Matrix4x4::Identity;
    mWorld = Matrix4x4::Identity;
    mWorldInverse = Matrix4x4::Identity;
    mViewProjection = ToVuOrder(mProjection);
    if (mCameraMode != kCameraScreen)
    {
        UpdateTransforms();
    }
}
