#pragma once

#include "base/math/Vector.h"

#include <cstdint>

struct Box;
struct Matrix4x3;
struct Matrix4x4;

enum ViewMode
{
    ViewPerspective = 0,
    ViewOrthographic = 1,
};

// Flags of ViewFrustum::GetViewMatrix and ViewFrustum::GetMatrix.
enum ViewMatrixFlags : uint32_t
{
    ViewOrientation = 1,
    ViewPosition = 2,
    ViewProjection = 4,
    ViewInverse = 8,
};

// What a camera or projector sees. The near rectangle's corners are position + forward * near + side * s + up * u for
// s in {left, right} and u in {top, bottom}, with side = forward x up as computed (not normalised). forward and up are
// expected to be unit length and perpendicular.
struct ViewFrustum
{
    int mMode = ViewPerspective;
    Vector3 mPosition;
    Vector3 mForward;
    Vector3 mUp;
    float mNear = 0.0f;
    float mFar = 0.0f;
    float mLeft = 0.0f;
    float mRight = 0.0f;
    float mTop = 0.0f;
    float mBottom = 0.0f;

    // Eye at the origin looking along y with z up, perspective, near 1, far 8192, 90 degrees, aspect 4/3.
    static const ViewFrustum Default;

    // The field of view is vertical and ignored in orthographic mode, where the rectangle is 1 high above the centre.
    void Set(const Vector3& position, const Vector3& forward, const Vector3& up, int mode, float nearDistance,
             float farDistance, float fovDegrees, float aspect);
    // Shrinks the near rectangle about its centre to 1 / factor of its size.
    void Zoom(float factor);
    // The vertical field of view in radians and the width over the height.
    void GetFieldOfView(float& fov, float& aspect) const;
    // ViewProjection is ignored here.
    void GetViewMatrix(Matrix4x3& out, uint32_t flags) const;
    void GetMatrix(Matrix4x4& out, uint32_t flags) const;
    void GetBounds(Box& out) const;
};
