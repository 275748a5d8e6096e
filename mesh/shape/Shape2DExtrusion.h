#pragma once

#include "base/math/Matrix.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"
#include "mesh/shape/Shape2D.h"

// A 2D shape lifted into a prism from its local plane up to "Height": the placed node of a region that asks whether a
// world point lies inside and how far inside its border. The polygon counts as closed and convex with its points
// counter-clockwise seen from local +z ("Closed" is not consulted); points on the border are inside. The node keeps
// its world matrix and its inverse from its last change (identity before the first), so the two tests cost no
// inversion; the tests themselves are the zones' (ExtrusionPrism). Changing "Points", "Closed" or "Height" drops the
// cached bounds, which span local z from 0 to the height. Main thread only.
class Shape2DExtrusion : public Shape2D
{
    DROVMARK_DECLARE_CLASS(Shape2DExtrusion)

public:
    static constexpr float kDefaultHeight = 2.0f;

    Shape2DExtrusion();
    ~Shape2DExtrusion() override;

    bool Contains(const Vector3& point) const;
    // The distance from the point to the nearest side or cap (world units); -1 outside.
    float GetInsideDistance(const Vector3& point) const;

    // The geometry node's change, then the matrices refreshed from the node's place; the node's own changed bit is
    // cleared again, since the refreshed matrices are all that depended on it.
    void SetChanged() override;
    Matrix4x4 GetInverseWorldTransform() override { return mWorldToLocal; }
    const Box* GetLocalBounds() override;

    float GetHeight() const { return mHeight; }
    void SetHeight(const float& height, int reason);

protected:
    float mHeight = kDefaultHeight;
    Matrix4x4 mWorld = Matrix4x4::Identity;
    Matrix4x4 mWorldToLocal = Matrix4x4::Identity;
};
