#include "entity/paths/PathInstance.h"

#include "base/containers/Counted.h"
#include "core/object/AttributeRecord.h"
#include "entity/paths/PathResource.h"
#include "tests/entity/EntityTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

constexpr float kPi = 3.14159265f;

Quaternion AboutZ(float angle)
{
    return Quaternion(0.0f, 0.0f, std::sin(angle * 0.5f), std::cos(angle * 0.5f));
}

// A path from (0, 0, 0) at time 0 to (10, 0, 0) at time 10, turning from heading 0 to the given one, placed by an
// instance turned a quarter about z and moved to (1, 2, 3).
class PathInstanceTest : public EntityWorld
{
protected:
    PathInstanceTest()
    {
        Array<PathElement> samples;
        samples.Add(PathElement(0.0f, Vector3(0.0f, 0.0f, 0.0f), Quaternion::Identity));
        samples.Add(PathElement(10.0f, Vector3(10.0f, 0.0f, 0.0f), AboutZ(1.0f)));
        mResource->SetSamples(samples);
        Matrix4x4 placement = Matrix4x4::Identity;
        placement.FromQuaternion(AboutZ(kPi * 0.5f));
        placement.SetRow3(3, Vector3(1.0f, 2.0f, 3.0f));
        mInstance->SetLocalTransform(placement);
        mInstance->SetPath(mResource.Get(), kAttributeReasonDefault);
    }

    Counted<PathResource> mResource{new PathResource()};
    Counted<PathInstance> mInstance{new PathInstance()};
};

TEST_F(PathInstanceTest, APathlessInstanceHasLengthZeroAndEvaluatesToTheOrigin)
{
    Counted<PathInstance> bare(new PathInstance());
    EXPECT_EQ(bare->GetLength(), 0.0f);
    Vector3 position(1.0f, 1.0f, 1.0f);
    Quaternion rotation(1.0f, 0.0f, 0.0f, 0.0f);
    bare->Evaluate(4.0f, position, rotation);
    EXPECT_EQ(position, Vector3::Zero);
    EXPECT_EQ(rotation, Quaternion::Identity);
    // A path without samples counts as none.
    Counted<PathResource> empty(new PathResource());
    bare->SetPath(empty.Get(), kAttributeReasonDefault);
    EXPECT_EQ(bare->GetLength(), 0.0f);
}

TEST_F(PathInstanceTest, ThePathIsCarriedByTheInstancesWorldTransform)
{
    EXPECT_EQ(mInstance->GetLength(), 10.0f);
    Vector3 position;
    Quaternion rotation;
    mInstance->Evaluate(5.0f, position, rotation);
    // x of the path runs along the instance's y.
    EXPECT_NEAR(position.x, 1.0f, 1e-5f);
    EXPECT_NEAR(position.y, 7.0f, 1e-5f);
    EXPECT_NEAR(position.z, 3.0f, 1e-5f);
    // The world rotation first: a quarter turn and half of the path's turn of 1.
    const Quaternion expected = AboutZ(kPi * 0.5f + 0.5f);
    EXPECT_NEAR(rotation.z, expected.z, 1e-5f);
    EXPECT_NEAR(rotation.w, expected.w, 1e-5f);
}

TEST_F(PathInstanceTest, VelocityIsTheFiniteDifferenceAndEqualTimesGiveZeros)
{
    Vector3 velocity;
    float turnRate = 0.0f;
    mInstance->GetVelocity(2.0f, 4.0f, velocity, turnRate);
    EXPECT_NEAR(velocity.x, 0.0f, 1e-5f);
    EXPECT_NEAR(velocity.y, 1.0f, 1e-5f);
    EXPECT_NEAR(turnRate, 0.1f, 1e-5f);
    // Backwards the same, with the signs of the step.
    mInstance->GetVelocity(4.0f, 2.0f, velocity, turnRate);
    EXPECT_NEAR(velocity.y, 1.0f, 1e-5f);

    velocity = Vector3(7.0f, 7.0f, 7.0f);
    turnRate = 7.0f;
    mInstance->GetVelocity(3.0f, 3.0f, velocity, turnRate);
    EXPECT_EQ(velocity, Vector3::Zero);
    EXPECT_EQ(turnRate, 0.0f);
    EXPECT_FALSE(std::isnan(velocity.x));
}

} // namespace
