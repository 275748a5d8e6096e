#include "effects/scenery/DecalManager.h"
#include "effects/scenery/Mirror.h"
#include "effects/scenery/RandomRotator.h"

#include "base/containers/Counted.h"
#include "core/object/MsgBase.h"
#include "effects/EffectsLibrary.h"
#include "mesh/decal/DecalInstance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

TEST(DecalManager, ManagesDecalInstances)
{
    RegisterEffects();
    Counted<DecalManager> manager(new DecalManager());
    EXPECT_EQ(manager->GetManagedClass(), &DecalInstance::StaticClassDescriptor);
}

TEST(Mirror, RectangleFollowsTheNodeAndTheViewerSideDecidesTheBlend)
{
    RegisterEffects();
    Counted<Mirror> mirror(new Mirror());
    mirror->mSize = Vector2(4.0f, 2.0f);
    Matrix4x4 place = Matrix4x4::Identity;
    place.SetRow3(3, Vector3(1.0f, 2.0f, 3.0f));
    mirror->SetLocalTransform(place);
    MsgInit init;
    mirror->OnInit(init);
    ASSERT_EQ(mirror->GetCorners().GetCount(), 4);
    // The rectangle lies in the node's x-y plane, centred on its position, 4 by 2.
    for (int i = 0; i < 4; ++i)
    {
        const Vector3 c = mirror->GetCorners()[i];
        EXPECT_NEAR(c.z, 3.0f, 1e-6f);
        const Vector3 d = c - Vector3(1.0f, 2.0f, 3.0f);
        EXPECT_NEAR(d.LengthSquared(), 4.0f + 1.0f, 1e-5f);
    }
    EXPECT_NEAR((mirror->GetCorners()[1] - mirror->GetCorners()[0]).Length(), 4.0f, 1e-5f);
    EXPECT_NEAR((mirror->GetCorners()[3] - mirror->GetCorners()[0]).Length(), 2.0f, 1e-5f);
    // Its default colour has alpha 0: blended from the front it shows nothing; written from behind it is white.
    EXPECT_EQ(mirror->mColour.GetAlpha(), 0);
    EXPECT_FALSE(Mirror::IsBehind(mirror->GetWorldTransform(), Vector3(1.0f, 2.0f, 10.0f)));
    EXPECT_TRUE(Mirror::IsBehind(mirror->GetWorldTransform(), Vector3(1.0f, 2.0f, -10.0f)));
    // Without a mesh there is no render state of its own to set.
    EXPECT_FALSE(mirror->SetRenderState(*mirror->GetRenderState()));

    // A zero size gives a degenerate rectangle, not a fault.
    mirror->mSize = Vector2(0.0f, 2.0f);
    mirror->SetChanged();
    EXPECT_NEAR((mirror->GetCorners()[1] - mirror->GetCorners()[0]).Length(), 0.0f, 1e-6f);
}

TEST(RandomRotator, SwingsWithinItsAmplitudeAndZeroIsTheIdentity)
{
    RegisterEffects();
    Noise noise;
    Counted<RandomRotator> rotator(new RandomRotator());
    rotator->mAmplitude = Vector3(0.0f, 0.0f, 0.0f);
    Matrix4x4 moved = Matrix4x4::Identity;
    moved.SetRow3(3, Vector3(5.0f, 6.0f, 7.0f));
    rotator->SetLocalTransform(moved);
    MsgUpdate update;
    update.mTime = 3.7f;
    rotator->OnUpdate(update);
    const float* m = reinterpret_cast<const float*>(&rotator->GetLocalTransform());
    const float* identity = reinterpret_cast<const float*>(&Matrix4x4::Identity);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_NEAR(m[i], identity[i], 1e-6f) << i;
    }
    // A swing about x alone of at most 20 degrees: the y axis stays in the y-z plane within that angle, and two
    // rotators at the same time agree.
    const Vector3 amplitude(20.0f, 0.0f, 0.0f);
    for (float t : {0.25f, 1.5f, 12.75f})
    {
        const Matrix4x4 a = RandomRotator::ComputeRotation(amplitude, t);
        const Matrix4x4 b = RandomRotator::ComputeRotation(amplitude, t);
        EXPECT_EQ(std::memcmp(&a, &b, sizeof(a)), 0);
        const Vector3 y = a.GetRow3(1);
        EXPECT_NEAR(y.x, 0.0f, 1e-6f);
        EXPECT_GE(y.y, std::cos(20.0f * 0.017453292f) - 1e-5f);
    }
}
