#pragma once

#include "base/containers/Array.h"
#include "base/math/Matrix.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"

// A prism over a 2D polygon: the polygon lies in the node's local XY plane and the prism runs from local z = 0 up to
// "Height". Zones derive from it and ask two questions of a world point: whether the prism contains it and how far
// inside its border it lies. The polygon counts as closed and convex with its points counter-clockwise seen from
// local +z; points on the border are inside.
//
// This is the part of the 2D shapes that zones need: a placed prism with its world matrix set directly (SetWorldMatrix
// keeps the inverse), the points and the height. The geometry node of the meshes (Shape2DExtrusion, with bounds and
// "Closed") answers the same two questions through the static forms below, with its own points and matrices.
class ExtrusionPrism : public CoreObject
{
    DROVMARK_DECLARE_CLASS(ExtrusionPrism)

public:
    static constexpr float kDefaultHeight = 2.0f;

    ExtrusionPrism() = default;
    ~ExtrusionPrism() override;

    bool Contains(const Vector3& point) const;
    // The distance from the point to the nearest side or cap (world units); -1 outside.
    float GetInsideDistance(const Vector3& point) const;

    // The same tests for any prism given by its points, height and matrices.
    static bool Contains(const Array<Vector2>& points, float height, const Matrix4x4& worldToLocal,
                         const Vector3& point);
    static float GetInsideDistance(const Array<Vector2>& points, float height, const Matrix4x4& world,
                                   const Matrix4x4& worldToLocal, const Vector3& point);

    void SetWorldMatrix(const Matrix4x4& world);
    const Matrix4x4& GetWorldMatrix() const { return mWorld; }
    void SetPoints(const Array<Vector2>& points) { mPoints = points; }
    const Array<Vector2>& GetPoints() const { return mPoints; }
    void SetHeight(float height) { mHeight = height; }
    float GetHeight() const { return mHeight; }

protected:
    Array<Vector2> mPoints;
    float mHeight = kDefaultHeight;
    Matrix4x4 mWorld = Matrix4x4::Identity;
    Matrix4x4 mWorldToLocal = Matrix4x4::Identity;
};
