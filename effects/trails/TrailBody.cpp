/*
 * Stores recorded points in one flat array used as a ring, frame by frame, and owns the primitive
 * whose vertices are filled from it. Add moves the head and GetPoint counts from it, so no points
 * are ever shifted.
 */
#include "effects/trails/TrailBody.h"

#include "render/material/Material.h"
#include "render/vertex/VertexArray.h"

TrailBody::TrailBody(int32_t maxLength, int32_t pointsPerFrame, Material* material)
    : mFrameCount(ClampLength(maxLength) + 1), mPointsPerFrame(pointsPerFrame)
{
    mPoints.SetCount(mFrameCount * mPointsPerFrame);
    for (int32_t i = 0; i < mPoints.GetCount(); ++i)
    {
        mPoints[i] = Vector3(0.0f, 0.0f, 0.0f);
    }
    mPrimitive.SetMaterial(material);
    mPrimitive.mVertexArray = VertexArray::Create(2 * mFrameCount, kVertexFormat, kVertexUsage);
    mPrimitive.mVertexArrayBorrowed = 0;
    mPrimitive.mPrimitiveType = kTriangleStrip;
    mPrimitive.SetRange(-1, 0);
}

void TrailBody::Add(const Vector3* points)
{
    // The slot after the head holds the oldest frame, which is overwritten once the ring is full.
    mHead = (mHead + 1) % mFrameCount;
    for (int32_t i = 0; i < mPointsPerFrame; ++i)
    {
        mPoints[mHead * mPointsPerFrame + i] = points[i];
    }
}

const Vector3& TrailBody::GetPoint(int32_t stepsAfterHead, int32_t which) const
{
    const int32_t frame = (mHead + stepsAfterHead) % mFrameCount;
    return mPoints[frame * mPointsPerFrame + which];
}

uint32_t TrailBody::Shade(Colour colour, float factor)
{
    auto channel = [factor](uint8_t value)
    {
        // The cast drops the fraction, so 255 at 0.875 gives 223; the clamp stops a channel
        // spilling into its neighbour's byte.
        const int32_t scaled = int32_t(float(value) * factor);
        return uint32_t(scaled > 255 ? 255 : (scaled < 0 ? 0 : scaled));
    };
    return channel(colour.GetBlue()) | channel(colour.GetGreen()) << 8 | channel(colour.GetRed()) << 16 |
           channel(colour.GetAlpha()) << 24;
}
