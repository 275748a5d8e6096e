#include "render/core/HwLayer.h"

#include <algorithm>

HwLayer::HwLayer(int32_t blendMode, int32_t cullMode, uint8_t depthWrite, int32_t depthCompare, HwTexture* texture,
                 int32_t filterMode, uint8_t noFog, uint8_t doubleSidedLighting)
    : mBlendMode(blendMode), mCullMode(cullMode), mDepthWrite(depthWrite), mDepthCompare(depthCompare),
      mTexture(texture), mFilterMode(filterMode), mTextured(texture != nullptr ? 1 : 0), mNoFog(noFog),
      mDoubleSidedLighting(doubleSidedLighting)
{
}

const HwLayer& HwLayer::GetDefault()
{
    static const HwLayer layer;
    return layer;
}

const HwLayer& HwLayer::GetScreenSpaceDefault()
{
    static const HwLayer layer(kBlendAdd, 0, 0, kCompareAlways, nullptr, 0, 1, 0);
    return layer;
}

SharedTextureMatrix* HwLayer::CreateTextureMatrix(const Matrix4x4& matrix)
{
    SharedTextureMatrix* record = new SharedTextureMatrix();
    record->mMatrix = matrix;
    return record;
}

SharedCoordinateTransform* HwLayer::CreateCoordinateTransform(const float values[6])
{
    SharedCoordinateTransform* record = new SharedCoordinateTransform();
    std::copy(values, values + 6, record->mValues);
    return record;
}
