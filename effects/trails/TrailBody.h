#pragma once

#include "base/containers/Array.h"
#include "base/image/Colour.h"
#include "base/math/Vector.h"
#include "render/material/MaterialPrimitiveInfo.h"

#include <cstdint>

class Material;

// The history a trail draws: a ring of recorded frames, each one point (a light trail) or a pair of points (a skin
// trail), and the triangle-strip primitive its ribbon is written into. The origin stands for no point, a break in the
// ribbon; every entry starts as one. The ring's size is fixed when the body is made, so a trail whose length
// attribute changes later keeps drawing what it was made for. Main thread only.
class TrailBody
{
public:
    static constexpr int32_t kTriangleStrip = 4;
    // Positions and colours.
    static constexpr uint32_t kVertexFormat = 160;
    static constexpr uint32_t kVertexUsage = 3;
    // Trails draw wherever their points lie: their bounds reach this far from the origin on every axis.
    static constexpr float kUnculledHalfExtent = 10000.0f;

    // A length below 1 is taken as 1: a ring of fewer than two frames has nothing to draw and nothing to divide by.
    static int32_t ClampLength(int32_t maxLength) { return maxLength < 1 ? 1 : maxLength; }

    // Frames kept: the clamped length + 1, each of pointsPerFrame points; a vertex array of two vertices a frame.
    TrailBody(int32_t maxLength, int32_t pointsPerFrame, Material* material);
    TrailBody(const TrailBody&) = delete;
    TrailBody& operator=(const TrailBody&) = delete;

    // Steps the head on and stores the frame's points there.
    void Add(const Vector3* points);
    // The frame i steps after the head (i = 1 the oldest kept, i = GetFrameCount() the newest) and its point.
    const Vector3& GetPoint(int32_t stepsAfterHead, int32_t which) const;

    int32_t GetFrameCount() const { return mFrameCount; }
    int32_t GetHead() const { return mHead; }
    MaterialPrimitiveInfo& GetPrimitive() { return mPrimitive; }
    VertexArray* GetVertices() const { return mPrimitive.mVertexArray; }

    // The colour with each channel times the factor, cut to 0..255, as a vertex colour word.
    static uint32_t Shade(Colour colour, float factor);
    static bool IsBreak(const Vector3& p) { return p.x == 0.0f && p.y == 0.0f && p.z == 0.0f; }

private:
    int32_t mFrameCount;
    int32_t mPointsPerFrame;
    int32_t mHead = 0;
    Array<Vector3> mPoints;
    MaterialPrimitiveInfo mPrimitive;
};
