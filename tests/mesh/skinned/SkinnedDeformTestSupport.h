#pragma once

#include "base/math/Vector.h"

#include <gtest/gtest.h>

// Each component of the vector within the tolerance of the expected one.
inline void ExpectNearVector(const Vector3& actual, const Vector3& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}
