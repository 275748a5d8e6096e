/*
 * Checks how CamOrbit places itself around its target, and more briefly the view of CamOrtho and
 * the projection flag of CamThirdPerson. The orbit camera takes mouse motion only while Alt is
 * held, a state it learns from a keyboard message, so Alt has to be called before Mouse. Position
 * reads the transform, which may lag behind the fields until the next update.
 */
#include "level/cameras/CamOrbit.h"

#include "core/object/AttributeRecord.h"
#include "core/object/MsgBase.h"
#include "level/cameras/CamOrtho.h"
#include "level/cameras/CamThirdPerson.h"
#include "level/cameras/CameraInput.h"
#include "tests/level/LevelObjectFixture.h"
#include "tests/level/cameras/CameraInputFakes.h"

namespace
{

using namespace CameraInput;

class CamOrbitTest : public LevelObjectFixture
{
protected:
    static void Update(Camera* camera)
    {
        MsgUpdate update;
        update.mDelta = 1.0f / 30.0f;
        (void)camera->SendMessage(update);
    }
    void Alt(CamOrbit* camera, bool held)
    {
        mKeyboard.mModifiers = held ? FakeKeyboard::kRightAlt : 0;
        MsgKeyboard message;
        SetKeyboard(message, &mKeyboard);
        (void)camera->SendMessage(message);
    }
    static void Mouse(CamOrbit* camera, int dx, int dy, bool first, bool third)
    {
        MsgMouse message;
        SetMouse(message, dx, dy, first, false, third);
        (void)camera->SendMessage(message);
    }
    static Vector3 Position(Camera* camera) { return camera->GetLocalTransform().GetTranslation(); }

    FakeKeyboard mKeyboard;
};

TEST_F(CamOrbitTest, StandsBehindTheTargetAndZoomsWithinItsLimits)
{
    auto* orbit = Make<CamOrbit>("Orbit");
    Init(orbit);
    Update(orbit);
    // The camera looks along y, so standing behind a target at the origin puts it at minus its
    // distance of 4.
    EXPECT_EQ(Position(orbit), Vector3(0.0f, -4.0f, 0.0f));
    // Without Alt the mouse does nothing.
    Mouse(orbit, -2000, 0, true, true);
    EXPECT_FLOAT_EQ(orbit->GetDistance(), 4.0f);
    Alt(orbit, true);
    // First and third button together zoom, and leftward motion moves away. The motion is far
    // larger than the range needs, so the result is the limit itself.
    Mouse(orbit, -20000, 0, true, true);
    EXPECT_FLOAT_EQ(orbit->GetDistance(), CamOrbit::kFarthest);
    Mouse(orbit, 20000, 0, true, true);
    EXPECT_FLOAT_EQ(orbit->GetDistance(), CamOrbit::kNearest);
    // The pad's up pressure zooms out, also to the limit.
    MsgJoystick pad;
    // The camera stands at its nearest here, so one message with a span of a second has to cross
    // the whole range.
    SetJoystickSpan(pad, 1.0f);
    pad.mReading.mPressure[2] = 255;
    (void)orbit->SendMessage(pad);
    EXPECT_FLOAT_EQ(orbit->GetDistance(), CamOrbit::kFarthest);
    // Panning along the camera's side, and up by the vertical motion.
    Mouse(orbit, 0, 200, false, true);
    // Alt is still held from above; the third button alone pans, 200 counts upward giving 1.
    EXPECT_FLOAT_EQ(orbit->GetPan().z, 1.0f);
}

TEST_F(CamOrbitTest, TheTargetMovesItAtTheNextUpdateTheDistanceAtOnce)
{
    auto* orbit = Make<CamOrbit>("Orbit");
    Init(orbit);
    Update(orbit);
    orbit->mTarget = Vector3(10.0f, 0.0f, 0.0f);
    // Writing the field directly tells the camera nothing, so it has not moved yet.
    EXPECT_EQ(Position(orbit), Vector3(0.0f, -4.0f, 0.0f));
    Update(orbit);
    EXPECT_EQ(Position(orbit), Vector3(10.0f, -4.0f, 0.0f));
    AttributeRecord* distance = CamOrbit::StaticClassDescriptor.FindAttribute("General.Distance");
    ASSERT_NE(distance, nullptr);
    ASSERT_TRUE(distance->FromText(orbit, String("2"), kAttributeReasonChange));
    // The attribute is set with the change reason and no update follows, yet the camera already
    // stands 2 behind the target's y of 0.
    EXPECT_EQ(Position(orbit), Vector3(10.0f, -2.0f, 0.0f));
}

TEST_F(CamOrbitTest, TheOrthographicCameraLooksAlongItsAxisAndThirdPersonIsAPlainCamera)
{
    auto* ortho = Make<CamOrtho>("Plan");
    Init(ortho);
    EXPECT_FALSE(ortho->mPerspective);
    struct Case
    {
        int32_t mAxis;
        Vector3 mForward;
        Vector3 mUp;
    };
    const Case cases[] = {{0, Vector3(0.0f, 1.0f, 0.0f), Vector3(0.0f, 0.0f, 1.0f)},
                          {1, Vector3(-1.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 1.0f)},
                          {2, Vector3(0.0f, 0.0f, -1.0f), Vector3(0.0f, 1.0f, 0.0f)}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mAxis);
        ortho->mViewAxis = c.mAxis;
        // The frustum follows the axis on each call, without an update in between.
        const ViewFrustum frustum = ortho->GetViewFrustum();
        EXPECT_EQ(frustum.mMode, ViewOrthographic);
        EXPECT_EQ(frustum.mForward, c.mForward);
        EXPECT_EQ(frustum.mUp, c.mUp);
    }
    auto* third = Make<CamThirdPerson>("Third");
    Init(third);
    EXPECT_TRUE(third->mPerspective);
}

} // namespace
