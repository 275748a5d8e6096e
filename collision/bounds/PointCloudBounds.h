#pragma once

#include "base/math/Box.h"
#include "base/math/Vector.h"

// The bounds of a cloud of moving points (a particle system's live particles) with a safety margin, so that culling
// and collision see every point and, when asked, how far the fastest may travel. Any thread; nothing is kept.

// What the bounds read of a particle system: its count and its positions and velocities, in particle order. The
// velocities are read only when they are used.
struct PointCloud
{
    int mCount = 0;
    const Vector3* mPositions = nullptr;
    const Vector3* mVelocities = nullptr;
};

// The box of the positions grown on every side by the margin; with velocities, by the margin times the fastest
// speed (never less than the margin). No points (or a negative count) give the empty box.
Box& ComputePointCloudBounds(Box& out, const PointCloud& cloud, bool useVelocities, float margin);
