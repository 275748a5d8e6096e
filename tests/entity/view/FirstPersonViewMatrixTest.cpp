#include "entity/view/FirstPerson.h"

#include "anim/skeletal/Skeleton.h"
#include "base/containers/Counted.h"
#include "base/math/Random.h"
#include "collision/resources/CollisionResourceBox.h"
#include "collision/world/CollisionInstance.h"
#include "collision/world/CollisionWorld.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/world/WorldNode.h"
#include "entity/animated/EntityResource.h"
#include "entity/animated/ModelSet.h"
#include "entity/core/EntityFlags.h"
#include "tests/entity/view/ViewTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{

constexpr float kDegree = 0.017453292f;
// The frame times the views run at: 50 Hz, 60 Hz, the NTSC frame of two fields, 25 Hz.
const float kFrameTimes[] = {0.02f, 1.0f / 60.0f, 0.0333668f, 0.04f};

Quaternion YawRotation(float yaw)
{
    return Quaternion(0.0f, 0.0f, std::sin(yaw * 0.5f), std::cos(yaw * 0.5f));
}

// Exact also for nearly parallel vectors, where the arc cosine of the dot product is not.
float AngleBetween(const Vector3& a, const Vector3& b)
{
    return std::atan2(Vector3::Cross(a, b).Length(), Vector3::Dot(a, b));
}

void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// A player's view with a camera node, its owner standing somewhere away from the world's origin.
class FirstPersonCameras : public ViewWorld
{
protected:
    FirstPersonCameras()
    {
        mActor = MakePlayerActor("player", kEntityVelnir);
        mView = MakeView(mActor);
        mCamera.Reset(new WorldNode());
        mView->SetCamera(mCamera.Get(), 75.0f, 1.3333334f);
        Place(Vector3(10.0f, -4.0f, 1.0f), 0.0f);
    }

    void Place(const Vector3& position, float yaw) { mActor->SetPlacement(position, YawRotation(yaw)); }

    // Hands whose model set leaves the pitch to the view (the flag the view matrix reads).
    void GiveHandsThatLeaveThePitchToTheView()
    {
        AddToDatabaseInitCallback callback(mDatabase);
        auto* hands =
            RttiCast<EntityResource>(ClassRegistry::CreateObject(&EntityResource::StaticClassDescriptor, callback));
        hands->SetName(String("hands_1st"));
        ModelSet set;
        set.mName = String("Hands");
        set.mFlags[0] = true;
        ASSERT_TRUE(hands->AddModelSet(set));
        mView->LoadHandsModel(String("hands_1st"));
        ASSERT_NE(mView->GetBinding(), nullptr);
    }

    view_test::CharacterActor* mActor = nullptr;
    FirstPerson* mView = nullptr;
    Counted<WorldNode> mCamera;
};

TEST_F(FirstPersonCameras, TheFieldOfViewNarrowsWithTheSharedScreenAndTheZoom)
{
    struct Case
    {
        int mPlayers;
        uint32_t mDisplayMode;
        float mZoom;
        float mFieldOfView;
        float mAspect;
    };
    const Case cases[] = {
        {1, 0, 1.0f, 56.25f, 1.3333334f},  {2, 0, 1.0f, 28.125f, 2.6666667f}, {1, 1, 1.0f, 56.25f, 1.7777778f},
        {2, 1, 1.0f, 28.125f, 3.5555558f}, {4, 0, 1.0f, 112.5f, 0.6666667f},  {1, 0, 4.0f, 14.0625f, 1.3333334f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mPlayers << " players, display " << c.mDisplayMode << ", zoom "
                                        << c.mZoom);
        mServices.mGameSystem.mPlayers.resize(static_cast<size_t>(c.mPlayers), GamePlayerEntry{});
        mServices.mGameSystem.mPlayers[0] = {mActor, mView};
        mServices.mGameSystem.mDisplayMode = c.mDisplayMode;
        mActor->SetAimSpeedDivisor(c.mZoom);
        mView->UpdateView(0.02f);
        EXPECT_NEAR(mView->GetCameraFieldOfView(), c.mFieldOfView, 1e-4f);
        EXPECT_NEAR(mView->GetCameraAspect(), c.mAspect, 1e-6f);
        EXPECT_FLOAT_EQ(mView->GetCameraNearPlane(), 0.01f);
        // The camera node follows the view.
        EXPECT_EQ(mCamera->GetLocalTransform(), mView->GetViewMatrix());
    }
}

TEST_F(FirstPersonCameras, WithoutACameraNothingIsPlaced)
{
    mView->SetCamera(nullptr, 75.0f, 1.0f);
    mView->UpdateView(0.02f);
    EXPECT_EQ(mView->GetViewMatrix(), Matrix4x4::Identity);
    EXPECT_FLOAT_EQ(mView->GetCameraFieldOfView(), 75.0f);
}

// The view looks along (-sin h cos p, cos h cos p, sin p) from the owner: the pitch turns about the view's own right
// axis whatever the heading, and the hands stand at the owner.
TEST_F(FirstPersonCameras, TheViewLooksAlongTheHeadingAndPitchFromTheOwner)
{
    GiveHandsThatLeaveThePitchToTheView();
    const Vector3 position(10.0f, -4.0f, 1.0f);
    struct Case
    {
        float mYaw;
        float mPitch;
    };
    const Case cases[] = {{0.0f, 0.0f}, {1.5707964f, 0.0f}, {0.7f, 0.4f}, {3.5f, -0.3f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "yaw " << c.mYaw << ", pitch " << c.mPitch);
        Place(position, c.mYaw);
        mView->SetAimPitch(c.mPitch);
        mView->UpdateView(1.0f / 60.0f);
        const Matrix4x4& view = mView->GetViewMatrix();
        const float cp = std::cos(c.mPitch);
        ExpectNear(view.GetRow3(1), Vector3(-std::sin(c.mYaw) * cp, std::cos(c.mYaw) * cp, std::sin(c.mPitch)), 1e-5f);
        ExpectNear(view.GetRow3(0), Vector3(std::cos(c.mYaw), std::sin(c.mYaw), 0.0f), 1e-5f);
        ExpectNear(view.GetTranslation(), position, 1e-5f);
        ExpectNear(mView->GetHandsMatrix().GetTranslation(), position, 1e-5f);
        ExpectNear(mView->GetHandsMatrix().GetRow3(1), view.GetRow3(1), 1e-5f);
    }
}

// The camera's offset from the owner (the bone's, or the alternative camera's) turns with the owner's heading.
TEST_F(FirstPersonCameras, TheCameraOffsetTurnsWithTheHeading)
{
    Matrix4x4 offset = Matrix4x4::Identity;
    offset.SetTranslation(Vector3(0.1f, 0.0f, 1.6f));
    mView->SetAltCameraMatrix(offset);
    mView->SetViewFlags(mView->GetViewFlags() | FirstPerson::kViewAltCamera);
    const Vector3 position(2.0f, 3.0f, 0.0f);
    Place(position, 1.5707964f);
    mView->SetAimPitch(0.5f);
    mView->UpdateView(0.02f);
    ExpectNear(mView->GetViewMatrix().GetTranslation(), position + Vector3(0.0f, 0.1f, 1.6f), 1e-5f);
    // No pitch with the alternative camera.
    ExpectNear(mView->GetViewMatrix().GetRow3(1), Vector3(-1.0f, 0.0f, 0.0f), 1e-5f);
    ExpectNear(mView->GetHandsMatrix().GetTranslation(), position, 1e-5f);
}

// The weapon's muzzle stands a little right of and below the eye, 0.45 along the view, placed from the view; the
// zoomed view itself turns with the recoil, an unzoomed one leaves it to the hands.
TEST_F(FirstPersonCameras, TheMuzzleFollowsTheViewAndOnlyTheZoomedViewKicksWithTheRecoil)
{
    MakeWeaponResource("Rifle", {actor_test::FireModeSpec()});
    ASSERT_TRUE(mActor->AddWeapon(String("Rifle"), 30, 0));
    mActor->SelectWeapon(0);
    actor_test::TestFireMode* fireMode = Weapon(*mActor, 0)->Mode(0);
    ASSERT_EQ(mView->GetFireMode(0), fireMode);
    const Vector3 position(1.0f, 2.0f, 0.0f);
    struct Case
    {
        float mYaw;
        Vector3 mMuzzle;
    };
    const Case cases[] = {{0.0f, Vector3(0.07f, 0.45f, -0.05f)}, {1.5707964f, Vector3(-0.45f, 0.07f, -0.05f)}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mYaw);
        Place(position, c.mYaw);
        mView->UpdateView(0.02f);
        EXPECT_TRUE(fireMode->mMuzzlePlaced);
        ExpectNear(fireMode->mMuzzleTransform.GetTranslation(), position + c.mMuzzle, 1e-5f);
        ExpectNear(fireMode->mMuzzleTransform.GetRow3(1), mView->GetViewMatrix().GetRow3(1), 1e-5f);
    }
    Place(position, 0.0f);
    // A kick of (0.1, 0.05) at its full progress.
    fireMode->mRecoil = FireModeRecoil{0.1f, 0.05f, 1.0f, 1.0f};
    for (int32_t mode : {0, 2})
    {
        SCOPED_TRACE(mode);
        mActor->SetViewMode(mode);
        mView->UpdateView(0.02f);
        const float heading = mode == 2 ? 0.1f : 0.0f;
        ExpectNear(mView->GetViewMatrix().GetRow3(1), Vector3(-std::sin(heading), std::cos(heading), 0.0f), 1e-5f);
    }
}

// A kick of 0.15 s tilts the view a degree at its start, half a degree half-way and none at its end, then goes;
// the eye stays where it is.
TEST_F(FirstPersonCameras, AKickTiltsTheViewByADegreeAndEasesBackAboutTheEye)
{
    const float duration = 0.15f;
    for (float dt : kFrameTimes)
    {
        SCOPED_TRACE(testing::Message() << "dt " << dt);
        mView->AddViewKick(Vector3(1.0f, 0.0f, 0.0f), duration);
        float elapsed = 0.0f;
        for (int frame = 0; elapsed <= duration; ++frame)
        {
            SCOPED_TRACE(frame);
            Matrix4x4 plain;
            mView->ComputeViewMatrix(plain);
            mView->UpdateView(dt);
            const float u = std::min(elapsed / duration, 1.0f);
            const float expected = (1.0f - u * u * (3.0f - 2.0f * u)) * kDegree;
            EXPECT_NEAR(AngleBetween(mView->GetViewMatrix().GetRow3(1), plain.GetRow3(1)), expected, 2e-4f);
            ExpectNear(mView->GetViewMatrix().GetTranslation(), plain.GetTranslation(), 1e-5f);
            elapsed += dt;
            EXPECT_EQ(mView->GetViewKickCount(), elapsed > duration ? 0 : 1);
        }
    }
    // Half-way at 50 Hz the tilt is half a degree.
    mView->AddViewKick(Vector3(1.0f, 0.0f, 0.0f), duration);
    mView->UpdateView(0.075f);
    Matrix4x4 plain;
    mView->ComputeViewMatrix(plain);
    mView->UpdateView(0.075f);
    EXPECT_NEAR(AngleBetween(mView->GetViewMatrix().GetRow3(1), plain.GetRow3(1)), 0.5f * kDegree, 2e-4f);
}

TEST_F(FirstPersonCameras, AKickWithoutDurationEndsAtOnce)
{
    mView->AddViewKick(Vector3(0.0f, 0.0f, 1.0f), 0.0f);
    mView->UpdateView(0.02f);
    Matrix4x4 plain;
    mView->ComputeViewMatrix(plain);
    EXPECT_EQ(mView->GetViewKickCount(), 0);
    ExpectNear(mView->GetViewMatrix().GetRow3(1), plain.GetRow3(1), 1e-6f);
}

// The shake's five draws: an offset of at most 0.01 per axis, at most half the ten degrees about the view's right
// axis and the ten degrees about its view axis, whatever the amplitude; the amplitude decays by 1 a second.
TEST_F(FirstPersonCameras, AShakeStaysWithinItsLimits)
{
    struct Case
    {
        float mAmplitude;
        float mLimitX;
        float mLimitY;
    };
    const Case cases[] = {{1.0f, 5.0f, 10.0f}, {6.0f, 10.0f, 10.0f}, {0.2f, 1.0f, 2.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mAmplitude);
        float largest[3] = {};
        for (uint32_t seed = 1; seed <= 64; ++seed)
        {
            SetRandomSeed(seed * 2654435761u);
            mView->AddShake(c.mAmplitude, 0.01f);
            Matrix4x4 plain;
            mView->ComputeViewMatrix(plain);
            mView->UpdateView(0.02f);
            const Matrix4x4& shaken = mView->GetViewMatrix();
            const Vector3 offset = shaken.GetTranslation() - plain.GetTranslation();
            largest[0] = std::max({largest[0], std::fabs(offset.x), std::fabs(offset.y), std::fabs(offset.z)});
            // The owner faces +y without pitch: the shaken rotation is the shake's own.
            Quaternion turn;
            turn.FromMatrix4x4(shaken);
            float ax = 0.0f;
            float ay = 0.0f;
            float az = 0.0f;
            turn.ToEuler(ax, ay, az);
            largest[1] = std::max(largest[1], std::fabs(ax));
            largest[2] = std::max(largest[2], std::fabs(ay));
            EXPECT_NEAR(az, 0.0f, 1e-5f);
            // The shake is over after its time; the amplitude falls by the frame time.
            EXPECT_EQ(mView->GetShakeCount(), 0);
            EXPECT_FLOAT_EQ(mView->GetShakeAmplitude(), c.mAmplitude);
            mView->UpdateView(0.02f);
            EXPECT_FLOAT_EQ(mView->GetShakeAmplitude(), c.mAmplitude - 0.02f);
            while (mView->GetShakeAmplitude() > 0.0f)
            {
                mView->UpdateView(0.5f);
            }
        }
        EXPECT_LE(largest[0], 0.01f + 1e-6f);
        EXPECT_GT(largest[0], 0.005f * std::min(c.mAmplitude, 1.0f));
        EXPECT_LE(largest[1], c.mLimitX * kDegree + 1e-5f);
        EXPECT_GT(largest[1], 0.7f * c.mLimitX * kDegree);
        EXPECT_LE(largest[2], c.mLimitY * kDegree + 1e-5f);
        EXPECT_GT(largest[2], 0.7f * c.mLimitY * kDegree);
    }
}

// A collision world for the death camera's walls, put back when the test ends.
class FirstPersonDeathCamera : public FirstPersonCameras
{
protected:
    FirstPersonDeathCamera() : mSavedContext(gGlobalContext)
    {
        mWorld.Reset(new CollisionWorld());
        gGlobalContext.mCollisionInterface = mWorld.Get();
    }
    ~FirstPersonDeathCamera() override
    {
        if (mWall != nullptr)
        {
            mWorld->Remove(mWall.Get());
        }
        gGlobalContext.Assign(mSavedContext);
    }

    void AddWall(const Box& box)
    {
        mWallResource.Reset(new CollisionResourceBox());
        mWallResource->SetLocalBounds(box);
        mWall.Reset(new CollisionInstance());
        mWall->SetResource(mWallResource.Get(), kAttributeReasonDefault);
        mWall->SetLocalTransform(Matrix4x4::Identity);
        mWall->SetChanged();
        mWorld->Add(mWall.Get());
    }

    // The owner dies at game time 0; the view's death starts its orbit behind the body, as the frame update does.
    void Die()
    {
        mServices.mGameSystem.mTime = 0.0f;
        mActor->Kill();
        ASSERT_FALSE(mActor->IsAlive());
        mView->OnOwnerDied();
    }

    Vector3 BodyCentre()
    {
        const Box* bounds = mActor->GetWorldBounds();
        return (bounds->mMin + bounds->mMax) * 0.5f;
    }

    GlobalContext mSavedContext;
    Counted<CollisionWorld> mWorld;
    Counted<CollisionResourceBox> mWallResource;
    Counted<CollisionInstance> mWall;
};

TEST_F(FirstPersonDeathCamera, TheCameraBacksOutFromTheBodyAndLooksAtIt)
{
    Die();
    mActor->SetViewMode(2);
    mActor->SetAimSpeedDivisor(4.0f);
    struct Case
    {
        float mTime;
        float mDistance;
        float mHeight;
    };
    // The orbit starts behind the body (angle pi) and does not circle before 2.5 s.
    const Case cases[] = {{0.0f, 1.35f, 0.9f}, {2.5f, 2.025f, 1.35f}, {5.0f, 2.7f, 1.8f}, {9.0f, 2.7f, 1.8f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mTime);
        mServices.mGameSystem.mTime = c.mTime;
        mView->UpdateView(0.0333668f);
        if (c.mTime == 0.0f)
        {
            // The zoom is reset as the death camera starts (and again each frame it runs).
            EXPECT_FLOAT_EQ(mActor->GetPreviousAimSpeedDivisor(), 4.0f);
        }
        const Matrix4x4& camera = mView->GetDeathCameraMatrix();
        const Vector3 centre = BodyCentre();
        const Vector3 eye = camera.GetTranslation();
        const Vector3 out = eye - centre;
        EXPECT_NEAR(std::sqrt(out.x * out.x + out.y * out.y), c.mDistance, 1e-3f);
        EXPECT_NEAR(out.z, c.mHeight, 1e-3f);
        ExpectNear(camera.GetRow3(1), (centre - eye) * (1.0f / out.Length()), 1e-5f);
        EXPECT_NEAR(camera.GetRow3(0).z, 0.0f, 1e-6f);
        EXPECT_EQ(mView->GetViewMatrix(), camera);
        EXPECT_EQ(mCamera->GetLocalTransform(), camera);
        if (c.mTime <= 2.5f)
        {
            EXPECT_NEAR(out.x, 0.0f, 1e-4f);
            EXPECT_LT(out.y, 0.0f);
        }
    }
    EXPECT_NE(mView->GetViewFlags() & FirstPerson::kViewDeathCamera, 0u);
    EXPECT_FLOAT_EQ(mView->GetCameraNearPlane(), 0.1f);
    EXPECT_NEAR(mView->GetCameraFieldOfView(), 56.25f, 1e-4f);
    EXPECT_EQ(mActor->GetViewMode(), 0);
    EXPECT_FLOAT_EQ(mActor->GetAimSpeedDivisor(), 1.0f);
}

TEST_F(FirstPersonDeathCamera, TheOrbitCirclesFromTwoAndAHalfSecondsAtATenthOfPiASecond)
{
    Die();
    const float dt = 0.04f;
    float time = 0.0f;
    while (time < 2.5f)
    {
        mServices.mGameSystem.mTime = time;
        mView->UpdateView(dt);
        time += dt;
    }
    EXPECT_FLOAT_EQ(mView->GetDeathOrbitAngle(), 3.14159274f);
    mServices.mGameSystem.mTime = 4.5f;
    mView->UpdateView(dt);
    const float before = mView->GetDeathOrbitAngle();
    mView->UpdateView(dt);
    EXPECT_NEAR(mView->GetDeathOrbitAngle() - before, dt * 0.31415927f, 1e-6f);
}

TEST_F(FirstPersonDeathCamera, AWallPullsTheEyeInToNineTenthsOfItsDistance)
{
    Die();
    const Vector3 centre = BodyCentre();
    // A wall across the orbit behind the body, 1 m from its centre.
    AddWall(Box(centre + Vector3(-5.0f, -1.5f, -5.0f), centre + Vector3(5.0f, -1.0f, 5.0f)));
    mServices.mGameSystem.mTime = 5.0f;
    mView->UpdateView(0.02f);
    const Vector3 out = mView->GetDeathCameraMatrix().GetTranslation() - centre;
    // The segment to the eye (3 sin a, 3 cos a, 2) meets the wall at y = -1; the eye keeps 0.9 of that.
    const float angle = mView->GetDeathOrbitAngle();
    const Vector3 unblocked(3.0f * std::sin(angle), 3.0f * std::cos(angle), 2.0f);
    EXPECT_NEAR(out.y, -0.9f, 1e-4f);
    EXPECT_NEAR(Vector3::Cross(out, unblocked).Length(), 0.0f, 1e-4f);
    EXPECT_GT(Vector3::Dot(out, unblocked), 0.0f);
}

} // namespace
