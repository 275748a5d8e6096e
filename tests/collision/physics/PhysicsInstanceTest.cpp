/*
 * Checks that a physics instance and its ODE body agree on mass, velocity, placement and sleep,
 * and that bad values reach neither. Most tests drop a box into a PhysicsScene, where entering the
 * database gives the instance its body, then write through the instance and read back from it or
 * straight from ODE. Only the refusal test steps the world, so elsewhere the values read are the
 * direct result of the write. Tests that need no body use a bare instance.
 */
#include "collision/physics/PhysicsInstance.h"

#include "tests/collision/physics/PhysicsTestSupport.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace
{
// NaN and infinity slip past different checks: a test such as mass <= 0 is false for both, and a
// comparison with an upper limit catches infinity but not NaN.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Asks ODE and not the node, so a test can tell whether a move really reached the body. dReal may
// be double, hence the casts.
Vector3 BodyPosition(const PhysicsInstance& body)
{
    const dReal* p = dBodyGetPosition(body.GetBody());
    return Vector3(static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]));
}
} // namespace

// A solid unit box has inertia m / 12 x (1 + 1) about each axis, so mass 2 gives 1/3 on the
// diagonal and 0 elsewhere.
TEST(PhysicsInstance, TheBodyHasTheMassAndInertiaOfAUnitBoxOfTheInstancesMass)
{
    PhysicsScene scene;
    Held<PhysicsInstance> box = scene.DropUnitBox(Vector3(0.0f, 0.0f, 5.0f), 2.0f);
    dMass mass;
    dBodyGetMass(box->GetBody(), &mass);
    EXPECT_DOUBLE_EQ(mass.mass, 2.0);
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
        {
            SCOPED_TRACE(testing::Message() << row << "," << column);
            // ODE stores a 3 x 3 matrix as rows of four values, the fourth being padding, hence
            // row * 4.
            EXPECT_NEAR(mass.I[row * 4 + column], row == column ? 1.0 / 3.0 : 0.0, 1e-12);
        }
    }
}

TEST(PhysicsInstance, AnImpulseAtTheCentreChangesOnlyTheLinearVelocityAndWakesTheBody)
{
    PhysicsScene scene;
    Held<PhysicsInstance> box = scene.DropUnitBox(Vector3(0.0f, 0.0f, 5.0f), 2.0f);
    // Put to sleep first, so that the wake-up by the impulse can be seen.
    box->SetFrozen(true, kAttributeReasonChange);
    ASSERT_EQ(dBodyIsEnabled(box->GetBody()), 0);

    // The zero offset leaves no lever arm and so no spin; 10 / mass 2 gives 5 along z.
    box->ApplyImpulse(Vector3::Zero, Vector3(0.0f, 0.0f, 10.0f));
    ExpectVectorNear(box->GetLinearVelocity(), Vector3(0.0f, 0.0f, 5.0f), 0.0f);
    ExpectVectorNear(box->GetAngularVelocity(), Vector3::Zero, 0.0f);
    EXPECT_FALSE(box->GetFrozen());
    EXPECT_NE(dBodyIsEnabled(box->GetBody()), 0);
    // Waking also resets the stillness measurement, so what was gathered before the sleep cannot
    // send the body straight back to it.
    EXPECT_EQ(box->GetLinearAccumulator(0), PhysicsInstance::kAccumulatorReset);
}

// The quarter turn tells the two readings apart: with the offset left in world axes, the spin
// would come out as (0, -36, 0) and not (-36, 0, 0).
TEST(PhysicsInstance, AnImpulseAtAPointTakesItsOffsetInTheInstancesOwnAxes)
{
    PhysicsScene scene;
    Matrix4x4 placement = Matrix4x4::Identity;
    placement.SetRotationZ(1.5707964f); // x axis onto +y
    placement.SetRow3(3, Vector3(2.0f, 0.0f, 5.0f));
    Held<PhysicsInstance> box = scene.Drop(scene.mUnitBox.Get(), placement);

    // One unit along world +x from the centre is one unit along the instance's -y; the impulse stays in world axes.
    box->ApplyImpulseAtPoint(Vector3(3.0f, 0.0f, 5.0f), Vector3(0.0f, 0.0f, 6.0f));
    ExpectVectorNear(box->GetLinearVelocity(), Vector3(0.0f, 0.0f, 6.0f), 1e-5f);
    // 6 / mass x ((0, -1, 0) x (0, 0, 6)).
    ExpectVectorNear(box->GetAngularVelocity(), Vector3(-36.0f, 0.0f, 0.0f), 1e-4f);
}

TEST(PhysicsInstance, AnInstanceLoadedFrozenIsAwakeOnceItEntersALevelWithAWorld)
{
    PhysicsScene scene;
    Held<PhysicsInstance> box(new PhysicsInstance());
    box->SetResource(scene.mUnitBox.Get(), kAttributeReasonDefault);
    // Written before the instance has a body, as loading would do; Drop cannot be used here
    // because it adds the instance to the database itself.
    box->SetFrozen(true, kAttributeReasonDefault);
    ASSERT_TRUE(box->GetFrozen());
    // Entering the level creates the body and overrides the frozen state set above.
    scene.mDatabase->AddObject(box.Get());
    EXPECT_FALSE(box->GetFrozen());
    EXPECT_TRUE(box->IsInWorld());
    EXPECT_NE(dBodyIsEnabled(box->GetBody()), 0);
}

TEST(PhysicsInstance, WritingFrozenPutsTheBodyToSleepAndWakesIt)
{
    PhysicsScene scene;
    Held<PhysicsInstance> box = scene.DropUnitBox(Vector3(0.0f, 0.0f, 5.0f));
    box->SetFrozen(true, kAttributeReasonChange);
    EXPECT_TRUE(box->GetFrozen());
    EXPECT_EQ(dBodyIsEnabled(box->GetBody()), 0);
    // Sleep is held twice, in the group word and in ODE's enabled state, and both must change
    // together.
    EXPECT_EQ(box->mGroup & CollisionInterface::kGroupFlag, 0u) << "asleep is the flag clear";
    box->SetFrozen(false, kAttributeReasonChange);
    EXPECT_FALSE(box->GetFrozen());
    EXPECT_NE(dBodyIsEnabled(box->GetBody()), 0);
}

// A set bit 30 means awake, so 0x40000000 reads as not frozen and 0xBFFFFFFF, with every other bit
// set, as frozen.
TEST(PhysicsInstance, TheFrozenAttributeReadsBit30OfTheGroupWordInverted)
{
    PhysicsScene scene;
    Held<PhysicsInstance> box(new PhysicsInstance());
    struct Case
    {
        uint32_t group;
        const char* frozen;
    };
    // Only bit 30 counts: the physics' other bit and the designer's groups leave the answer alone.
    const Case cases[] = {
        {0x00000000u, "True"},
        {0x40000000u, "False"},
        {0xBFFFFFFFu, "True"},
        {0x40000001u, "False"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.group);
        // Writes the word directly, past SetFrozen, so the attribute has to be worked out from the
        // bit and not from a separate copy.
        box->mGroup = c.group;
        String text;
        ASSERT_TRUE(box->GetAttributeText("Physics.Frozen", text));
        EXPECT_EQ(text, String(c.frozen));
    }

    // Writing must touch bit 30 alone: false turns 0x0C000000 into 0x4C000000, and true takes it
    // back with the other bits kept.
    box->mGroup = 0x0C000000u;
    ASSERT_TRUE(box->SetAttributeText("Physics.Frozen", String("false")));
    EXPECT_EQ(box->mGroup, 0x4C000000u);
    ASSERT_TRUE(box->SetAttributeText("Physics.Frozen", String("true")));
    EXPECT_EQ(box->mGroup, 0x0C000000u);
}

TEST(PhysicsInstance, MovingASleepingInstanceMovesItsBodyWhichStaysAsleep)
{
    PhysicsScene scene;
    Held<PhysicsInstance> box = scene.DropUnitBox(Vector3(0.0f, 0.0f, 5.0f));
    box->SetFrozen(true, kAttributeReasonChange);
    box->SetTranslation(4.0f, -3.0f, 7.0f);
    // SetTranslation changes the node; the body is expected to follow once SetChanged has run. The
    // move must not count as a reason to wake.
    box->SetChanged();
    ExpectVectorNear(BodyPosition(*box.Get()), Vector3(4.0f, -3.0f, 7.0f), 0.0f);
    EXPECT_EQ(dBodyIsEnabled(box->GetBody()), 0);
    EXPECT_TRUE(box->GetFrozen());
}

// ODE turns column vectors while the node keeps its axes in rows, so each matrix is the transpose
// of the other. Two turns about different axes make the rotation asymmetric, and a forgotten
// transpose shows.
TEST(PhysicsInstance, TheBodyHoldsTheNodesAxesAsColumnsAndGivesThemBackAsRows)
{
    PhysicsScene scene;
    Matrix4x4 placement = Matrix4x4::Identity;
    placement.SetRotationX(0.4f);
    Matrix4x4 turn = Matrix4x4::Identity;
    turn.SetRotationZ(1.1f);
    placement = placement * turn;
    placement.SetRow3(3, Vector3(1.0f, 2.0f, 3.0f));
    Held<PhysicsInstance> box = scene.Drop(scene.mUnitBox.Get(), placement);

    const dReal* rotation = dBodyGetRotation(box->GetBody());
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            EXPECT_NEAR(rotation[i * 4 + j], placement(j, i), 1e-6) << i << "," << j;
        }
    }
    // No SetChanged follows, so the body keeps the old placement and the pull has to bring it back
    // over the identity.
    box->SetLocalTransform(Matrix4x4::Identity);
    box->PullTransformFromBody();
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_NEAR(box->GetLocalTransform()[i], placement[i], 1e-6f) << i;
    }
}

// A body stores only a rotation and a position, so a scale of 2 has nowhere to be kept and the
// pulled axes have length 1.
TEST(PhysicsInstance, AScaledNodeLosesItsScaleAtTheFirstPull)
{
    PhysicsScene scene;
    Matrix4x4 placement = Matrix4x4::Identity;
    placement.SetScale(Vector3(2.0f, 2.0f, 2.0f));
    placement.SetRow3(3, Vector3(0.0f, 0.0f, 5.0f));
    Held<PhysicsInstance> box = scene.Drop(scene.mUnitBox.Get(), placement);
    box->PullTransformFromBody();
    Vector3 lengths;
    box->GetLocalTransform().GetRowLengths(lengths);
    ExpectVectorNear(lengths, Vector3(1.0f, 1.0f, 1.0f), 1e-6f);
}

TEST(PhysicsInstance, WithoutAWorldThereIsNoBodyAndOnlyTheFlagChanges)
{
    // Declared first and so destroyed last, after the shape and the instance have dropped their
    // references.
    CollisionWorldStateGuard guard;
    Held<CollisionResourceBox> shape = MakeBoxResource(Box::Unit);
    Held<PhysicsInstance> box(new PhysicsInstance());
    box->SetResource(shape.Get(), kAttributeReasonDefault);
    box->SetChanged();
    box->SetFrozen(false, kAttributeReasonChange);
    EXPECT_TRUE(box->IsActive());
    EXPECT_EQ(box->GetBody(), nullptr);
    box->ApplyImpulse(Vector3::Zero, Vector3(0.0f, 0.0f, 1.0f));
    // Velocity lives in the body; without one the write is dropped and the getters answer zero.
    box->SetLinearVelocity(Vector3(1.0f, 0.0f, 0.0f));
    ExpectVectorNear(box->GetLinearVelocity(), Vector3::Zero, 0.0f);
    ExpectVectorNear(box->GetAngularVelocity(), Vector3::Zero, 0.0f);
}

// Each row makes one bad write to a fresh sleeping box and names a text the report must contain.
// Mass, bounce, velocities, sleep and body position must all come through unchanged.
TEST(PhysicsInstance, ValuesThatWouldCorruptTheWorldAreRefusedWithAReport)
{
    struct Case
    {
        const char* name;
        std::function<void(PhysicsInstance&)> write;
        const char* report;
    };
    const Case cases[] = {
        {"mass 0", [](PhysicsInstance& b) { b.SetMass(0.0f, kAttributeReasonChange); }, "mass"},
        {"negative mass", [](PhysicsInstance& b) { b.SetMass(-2.0f, kAttributeReasonChange); }, "mass"},
        {"NaN mass", [](PhysicsInstance& b) { b.SetMass(kNaN, kAttributeReasonChange); }, "mass"},
        {"infinite mass", [](PhysicsInstance& b) { b.SetMass(kInfinity, kAttributeReasonChange); }, "mass"},
        {"NaN bounce", [](PhysicsInstance& b) { b.SetBouncyness(kNaN, kAttributeReasonChange); }, "bounce"},
        {"NaN impulse", [](PhysicsInstance& b) { b.ApplyImpulse(Vector3::Zero, Vector3(0.0f, kNaN, 1.0f)); },
         "impulse"},
        {"infinite impulse offset",
         [](PhysicsInstance& b) { b.ApplyImpulse(Vector3(kInfinity, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 1.0f)); },
         "impulse offset"},
        {"NaN impulse point",
         [](PhysicsInstance& b) { b.ApplyImpulseAtPoint(Vector3(kNaN, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 1.0f)); },
         "impulse offset"},
        {"NaN linear velocity", [](PhysicsInstance& b) { b.SetLinearVelocity(Vector3(kNaN, 0.0f, 0.0f)); },
         "linear velocity"},
        {"NaN angular velocity", [](PhysicsInstance& b) { b.SetAngularVelocity(Vector3(0.0f, 0.0f, kNaN)); },
         "angular velocity"},
        {"NaN position",
         [](PhysicsInstance& b)
         {
             b.SetTranslation(kNaN, 0.0f, 0.0f);
             b.SetChanged();
         },
         "placed"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SystemReportCapture reports;
        PhysicsScene scene;
        Held<PhysicsInstance> box = scene.DropUnitBox(Vector3(0.0f, 0.0f, 5.0f), 2.0f);
        box->SetFrozen(true, kAttributeReasonChange);
        // Drops whatever the setup reported, so that a match can only come from the write under
        // test.
        SystemReportCapture::Clear();

        c.write(*box.Get());
        EXPECT_TRUE(SystemReportCapture::Contains(c.report)) << testing::PrintToString(SystemReportCapture::Reports());
        EXPECT_EQ(box->GetMass(), 2.0f);
        EXPECT_EQ(box->GetBouncyness(), 0.4f);
        EXPECT_TRUE(box->GetFrozen()) << "a refused impulse wakes nothing";
        ExpectVectorNear(box->GetLinearVelocity(), Vector3::Zero, 0.0f);
        ExpectVectorNear(box->GetAngularVelocity(), Vector3::Zero, 0.0f);
        // Holds for the NaN position too: the node takes the bad value, but the body stays where
        // it was dropped.
        ExpectVectorNear(BodyPosition(*box.Get()), Vector3(0.0f, 0.0f, 5.0f), 0.0f);

        // The world goes on stepping with finite numbers.
        box->SetFrozen(false, kAttributeReasonChange);
        // The NaN position row leaves its value in the node, so the node gets a finite place again
        // before the world steps.
        box->SetTranslation(0.0f, 0.0f, 5.0f);
        box->SetChanged();
        // A NaN kept anywhere in the body would spread into its position within these steps.
        scene.Step(5);
        const Vector3 after = BodyPosition(*box.Get());
        EXPECT_TRUE(std::isfinite(after.x) && std::isfinite(after.y) && std::isfinite(after.z));
    }
}

// Finite values out of range are pulled to the nearest end, 1.5 to 1 and -0.25 to 0, unlike NaN,
// which leaves the old bounce in place. The end 0 itself is in range and goes unreported.
TEST(PhysicsInstance, ABounceOutsideZeroToOneIsClampedWithAReport)
{
    SystemReportCapture reports;
    CollisionWorldStateGuard guard;
    Held<PhysicsInstance> box(new PhysicsInstance());
    const struct
    {
        float written;
        float kept;
        bool reported;
    } cases[] = {{1.5f, 1.0f, true}, {-0.25f, 0.0f, true}, {0.75f, 0.75f, false}, {0.0f, 0.0f, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.written);
        // Without this, the reports of the first two rows would still be found in the rows that
        // expect none.
        SystemReportCapture::Clear();
        box->SetBouncyness(c.written, kAttributeReasonChange);
        EXPECT_EQ(box->GetBouncyness(), c.kept);
        EXPECT_EQ(SystemReportCapture::Contains("bounce"), c.reported);
    }
}
