#pragma once

#include "base/math/Box.h"
#include "base/math/Matrix.h"
#include "base/math/Vector.h"

class String;

// The oriented boxes that collision, light zones, trigger areas and interaction objects share: corners, the enclosing
// axis-aligned box, overlap and contact of two boxes (separating axes, no tolerance: touching boxes overlap), overlap
// and contact of a box and a sphere, the transform by an affine matrix, and the text form. Free functions on a plain
// record: nothing allocates, nothing keeps state, nothing reports beyond the answers. Any thread.
//
// The first twelve floats (the axes, then the centre) read as one Matrix4x3 whose linear rows are the axes and whose
// translation is the centre.
struct OrientedBox
{
    Vector3 mAxes[3] = {Vector3::UnitX, Vector3::UnitY, Vector3::UnitZ}; // unit length, mutually perpendicular
    Vector3 mCentre;
    Vector3 mHalfExtents; // not negative

    // The axes as rows 0 to 2 and the centre as the translation.
    Matrix4x3 GetMatrix() const;

    // Corner k takes +e_i a_i where bit i of k is set, else -e_i a_i: corner 0 is all minus, corner 7 all plus.
    static void GetCorners(const OrientedBox& box, Vector3 corners[8]);
    static bool Overlaps(const OrientedBox& a, const OrientedBox& b);
    // Strictly inside on every axis: a point on a face is outside, and nothing is inside an axis of zero extent.
    static bool Contains(const OrientedBox& box, const Vector3& point);
    // With a contact (when the boxes overlap or touch): the normal points from a towards b, the depth is the smallest
    // penetration over the separating-axis candidates, and the point lies where the deepest features meet. False
    // when they are apart; the outputs then hold nothing useful.
    static bool FindContact(const OrientedBox& a, const OrientedBox& b, Vector3& point, Vector3& normal, float& depth);
    static bool OverlapsSphere(const OrientedBox& box, const Sphere& sphere);
    // The normal points from the sphere's centre into the box (zero when the centre lies on the surface); a centre
    // inside gives the depth of the radius and the nearest face's inward axis.
    static bool FindSphereContact(const OrientedBox& box, const Sphere& sphere, Vector3& point, Vector3& normal,
                                  float& depth);
    // The box carried by the matrix, any scale folded into the half extents so that the axes stay unit length.
    static void Transform(OrientedBox& out, const OrientedBox& box, const Matrix4x3& m);
    // The text of the Matrix4x3 whose rows are e_i a_i and whose translation is the centre.
    static void WriteText(const OrientedBox& box, String& out);
    // False when the text holds no matrix; the box is then the identity axes with zero centre and extents.
    [[nodiscard]] static bool ReadText(OrientedBox& out, const String& text);
};

namespace BoundingBox
{
// The smallest axis-aligned box that holds the eight corners.
Box& FromOrientedBox(Box& out, const OrientedBox& box);
} // namespace BoundingBox
