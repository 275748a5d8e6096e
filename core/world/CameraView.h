#pragma once

#include "base/math/ConvexVolume.h"
#include "base/math/Matrix.h"
#include "base/math/Vector.h"

struct ViewFrustum;

// The worked-out form of a ViewFrustum: what the per-frame code needs about one camera, computed once by Set and then
// only read. Products follow the row-vector convention (A . B applies A first). A new view has an empty volume and
// every other field unset until Set.
struct CameraView
{
    Vector3 mPosition;
    Vector3 mForward;
    Vector3 mUp;
    // forward x up, as computed (not normalised).
    Vector3 mSide;
    float mNear = 0.0f;
    float mFar = 0.0f;
    float mLeft = 0.0f;
    float mRight = 0.0f;
    float mTop = 0.0f;
    float mBottom = 0.0f;
    ConvexVolume mVolume;
    // World to camera.
    Matrix4x3 mView;
    // World to clip space: view (widened) . projection.
    Matrix4x4 mViewProjection;
    // Camera to world.
    Matrix4x3 mInverseView;
    Matrix4x4 mProjection;
    Matrix4x4 mInverseProjection;
    // Clip to world space: inverse projection . inverse view (widened).
    Matrix4x4 mInverseViewProjection;

    static void Set(CameraView& view, const ViewFrustum& frustum);
    // The vertical field of view in radians and the width over the height.
    static void GetFieldOfView(const CameraView& view, float& fov, float& aspect);
};
