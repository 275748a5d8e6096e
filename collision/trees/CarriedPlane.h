// Geometry both collision trees use to test an ellipsoid: the flatness test that refuses an axis matrix with no
// inverse, the largest semi-axis (the reach used to classify nodes), and a polygon plane carried into the space of the
// unit sphere that the matrix maps onto the ellipsoid, with the 2D frame its outline is tested in there.
#pragma once

#include "base/math/Matrix.h"
#include "base/math/Vector.h"

namespace treegeometry
{
// True when the semi-axes (rows 0 to 2) span less than a small part of the box of their lengths: such an ellipsoid
// has no inside and no inverse.
[[nodiscard]] bool IsFlatEllipsoid(const Matrix4x4& m);

// The length of the longest of rows 0 to 2: the farthest any point of the ellipsoid lies from its centre.
[[nodiscard]] float LargestRowLength(const Matrix4x4& m);

// A plane carried into unit-sphere space: the plane there, its frame, and the 2x2 map (`mLinear`) of outlines from the
// source plane's own frame into the new frame's coordinates less the offset (the 2D part of where the source plane's
// origin lands), so that an outline keeps its shape under the map.
class CarriedPlane
{
public:
    // False when the plane's normal does not survive the map (a degenerate matrix); the members are then unset.
    [[nodiscard]] bool Carry(const Vector4& plane, const Matrix4x4& m, const Matrix4x4& inverse);

    // A unit-space point in the outline's coordinates.
    Vector2 Project(const Vector3& p) const
    {
        return Vector2(Vector3::Dot(mFrame.GetRow3(0), p), Vector3::Dot(mFrame.GetRow3(1), p)) - mOffset;
    }
    Vector2 ProjectDirection(const Vector3& d) const
    {
        return Vector2(Vector3::Dot(mFrame.GetRow3(0), d), Vector3::Dot(mFrame.GetRow3(1), d));
    }
    // A point of the outline back in unit space.
    Vector3 Unproject(const Vector2& q) const
    {
        return mFrame.TransformPoint(Vector3(q.x + mOffset.x, q.y + mOffset.y, 0.0f));
    }

    Vector4 mPlane;
    Matrix4x4 mFrame;
    Matrix4x4 mFrameInverse;
    Vector2 mOffset;
    float mLinear[4] = {};
};
} // namespace treegeometry
