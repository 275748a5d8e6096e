/*
 * Checks a camera in three ways: the attribute values it has when the class registry makes it by
 * name, the perspective frustum it builds from its placement and angle, and the effect of zoom on
 * an orthographic frustum. The perspective test also feeds the frustum into a second camera, so
 * both directions of the conversion must agree. Every test runs on a class registry that the
 * fixture has just filled.
 */
#include "level/cameras/Camera.h"

#include "base/math/Matrix.h"
#include "base/math/ViewFrustum.h"
#include "core/object/ClassRegistry.h"
#include "core/object/ObjectReferenceTracker.h"
#include "level/LevelLibrary.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// Radians in one degree: multiplying turns degrees into radians (90 gives about 1.5708), dividing
// turns them back.
constexpr float kDegrees = 0.017453294f;

// Compares with a tolerance because the sine and cosine of a rounded quarter turn don't come out
// as exactly 0 and 1.
void ExpectNear(const Vector3& actual, const Vector3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

class CameraTest : public testing::Test
{
protected:
    CameraTest()
    {
        // Registry and tracker are reached through static calls and outlive a single test, so
        // whatever an earlier test left is dropped before the level classes are registered.
        ClassRegistry::Destroy();
        ObjectReferenceTracker::Reset();
        RegisterLevel();
    }
    ~CameraTest() override
    {
        ObjectReferenceTracker::Destroy();
        ClassRegistry::Destroy();
    }
};

TEST_F(CameraTest, ACameraMadeByNameTakesTheAttributeDefaults)
{
    SendCreateCallback callback(nullptr);
    CoreObject* made = ClassRegistry::CreateObjectByName(String("Camera"), callback);
    ASSERT_NE(made, nullptr);
    Counted<Camera> camera(RttiCast<Camera>(made));
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->mNearPlane, 0.1f);
    EXPECT_EQ(camera->mFarPlane, 4096.0f);
    EXPECT_EQ(camera->mFieldOfView, 90.0f);
    EXPECT_EQ(camera->mAspect, 1.3333334f);
    EXPECT_TRUE(camera->mPerspective);
    EXPECT_EQ(camera->mZoom, 1.0f);
    EXPECT_FALSE(camera->mFovAspectAdjust);
    EXPECT_TRUE(camera->mUseMouse && camera->mUseJoystick && camera->mUseKeyboard);
    // Named by its class until it has a name of its own, which it always says it has.
    EXPECT_STREQ(camera->GetName().GetText(), "Camera");
    EXPECT_TRUE(camera->HasOwnName());
    EXPECT_TRUE(camera->SetName(String("Overview")));
    EXPECT_STREQ(camera->GetName().GetText(), "Overview");
}

TEST_F(CameraTest, TheFrustumTakesThePlacementAndTheVerticalFieldOfView)
{
    struct Row
    {
        const char* mName;
        float mAspect;
        bool mAdjust;
        float mVerticalDegrees;
    };
    // The last row shows where the adjustment stops: at aspect 0.75 the formula would widen the
    // angle to about 106.26 degrees, yet 90 is expected.
    const Row rows[] = {
        {"defaults", 1.3333334f, false, 90.0f},
        // The configured angle is the horizontal one: 2 atan(1 / (4/3)).
        {"adjusted at 4:3", 1.3333334f, true, 73.739795f},
        {"adjusted at 1:1", 1.0f, true, 90.0f},
        {"adjusted below 1", 0.75f, true, 90.0f},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.mName);
        Counted<Camera> camera(new Camera());
        camera->mAspect = row.mAspect;
        camera->mFovAspectAdjust = row.mAdjust;
        // Turned a quarter to the left and raised: forward is -x.
        Matrix4x4 placement;
        placement.SetRotationZ(90.0f * kDegrees);
        placement.SetRow3(3, Vector3(1.0f, 2.0f, 3.0f));
        camera->SetLocalTransform(placement);
        camera->SetChanged();
        const ViewFrustum frustum = camera->GetViewFrustum();
        EXPECT_EQ(frustum.mMode, ViewPerspective);
        ExpectNear(frustum.mPosition, Vector3(1.0f, 2.0f, 3.0f));
        ExpectNear(frustum.mForward, Vector3(-1.0f, 0.0f, 0.0f));
        ExpectNear(frustum.mUp, Vector3(0.0f, 0.0f, 1.0f));
        EXPECT_EQ(frustum.mNear, 0.1f);
        EXPECT_EQ(frustum.mFar, 4096.0f);
        float fov = 0.0f;
        float aspect = 0.0f;
        frustum.GetFieldOfView(fov, aspect);
        // The frustum reports radians while the table holds degrees, hence the division.
        EXPECT_NEAR(fov / kDegrees, row.mVerticalDegrees, 1e-3f);
        EXPECT_NEAR(aspect, row.mAspect, 1e-5f);

        // Set back from the frustum, the camera holds what it had.
        Counted<Camera> copy(new Camera());
        // The frustum carries the vertical angle, so the copy needs the same flag before it is
        // read in: in the 4:3 adjusted row 73.74 has to become 90 again.
        copy->mFovAspectAdjust = row.mAdjust;
        copy->SetViewFrustum(frustum);
        EXPECT_NEAR(copy->mFieldOfView, 90.0f, 1e-3f);
        EXPECT_NEAR(copy->mAspect, row.mAspect, 1e-5f);
        EXPECT_EQ(copy->mNearPlane, 0.1f);
        EXPECT_EQ(copy->mFarPlane, 4096.0f);
        const Matrix4x4 world = copy->GetWorldTransform();
        // The rows are the turned x, y and z axes, then the position; y is the forward axis.
        ExpectNear(world.GetRow3(0), Vector3(0.0f, 1.0f, 0.0f));
        ExpectNear(world.GetRow3(1), Vector3(-1.0f, 0.0f, 0.0f));
        ExpectNear(world.GetRow3(2), Vector3(0.0f, 0.0f, 1.0f));
        ExpectNear(world.GetRow3(3), Vector3(1.0f, 2.0f, 3.0f));
    }
}

TEST_F(CameraTest, AnOrthographicCameraZoomsItsFrustum)
{
    Counted<Camera> camera(new Camera());
    camera->mPerspective = false;
    camera->mZoom = 4.0f;
    const ViewFrustum frustum = camera->GetViewFrustum();
    EXPECT_EQ(frustum.mMode, ViewOrthographic);
    // The reference has the default planes, angle and aspect and no zoom, so zoom 4 alone accounts
    // for extents a quarter as large.
    ViewFrustum unzoomed;
    unzoomed.Set(Vector3::Zero, Vector3::UnitY, Vector3::UnitZ, ViewOrthographic, 0.1f, 4096.0f, 90.0f, 1.3333334f);
    EXPECT_NEAR(frustum.mTop, unzoomed.mTop / 4.0f, 1e-6f);
    EXPECT_NEAR(frustum.mRight, unzoomed.mRight / 4.0f, 1e-6f);
}

} // namespace
