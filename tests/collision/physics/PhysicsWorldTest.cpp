#include "collision/physics/PhysicsWorld.h"

#include "collision/physics/PhysicsLibrary.h"
#include "tests/collision/physics/PhysicsTestSupport.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// Enough for a unit box dropped from 1.5 above the floor to settle and sleep: 7.5 s. Resting on one contact point a
// box rocks by a few ten-thousandths per sub-step, too much for the short window; the long window (its second close,
// at 6 s) puts it to sleep.
constexpr int kSettleBound = 900;

// Steps until the body sleeps or the bound is reached; answers the sub-steps taken.
int StepUntilAsleep(PhysicsScene& scene, const PhysicsInstance& body, int bound)
{
    int steps = 0;
    while (steps < bound && !body.GetFrozen())
    {
        scene.Step(1);
        ++steps;
    }
    return steps;
}

// Steps until the short sleep window closes (its timer goes back to 0).
void StepToShortWindowClose(PhysicsScene& scene)
{
    do
    {
        scene.Step(1);
    } while (scene.mPhysics->GetSleepTimer(0) != 0.0f);
}
} // namespace

TEST(PhysicsWorld, ADroppedBoxRestsOnTheFloorAndSleeps)
{
    PhysicsScene scene;
    Held<PhysicsInstance> box = scene.DropUnitBox(Vector3(0.0f, 0.0f, 2.0f));
    ASSERT_FALSE(box->GetFrozen());

    const int steps = StepUntilAsleep(scene, *box.Get(), kSettleBound);
    ASSERT_TRUE(box->GetFrozen()) << "still awake after " << steps << " sub-steps";
    EXPECT_EQ(dBodyIsEnabled(box->GetBody()), 0);
    const Vector3 rest = box->GetLocalTransform().GetTranslation();
    EXPECT_NEAR(rest.z, 0.5f, 0.02f) << "rests on the floor's top";
    EXPECT_NEAR(rest.x, 0.0f, 0.01f);
    EXPECT_NEAR(rest.y, 0.0f, 0.01f);
    EXPECT_NEAR(box->GetLocalTransform()(2, 2), 1.0f, 1e-3f) << "stays upright";

    // Asleep, it is neither simulated nor written back.
    const BodySnapshot asleep(*box.Get());
    scene.Step(10);
    EXPECT_TRUE(BodySnapshot(*box.Get()) == asleep);
}

TEST(PhysicsWorld, AStepOfZeroChangesNothingAndTheSleepTimersStay)
{
    PhysicsScene scene;
    Held<PhysicsInstance> box = scene.DropUnitBox(Vector3(0.0f, 0.0f, 2.0f));
    scene.Step(7);
    const BodySnapshot before(*box.Get());
    const float timers[2] = {scene.mPhysics->GetSleepTimer(0), scene.mPhysics->GetSleepTimer(1)};
    ASSERT_GT(timers[0], 0.0f);

    scene.mPhysics->Step(0.0f);
    EXPECT_TRUE(BodySnapshot(*box.Get()) == before);
    EXPECT_EQ(scene.mPhysics->GetSleepTimer(0), timers[0]);
    EXPECT_EQ(scene.mPhysics->GetSleepTimer(1), timers[1]);
}

TEST(PhysicsWorld, AnEmptyWorldDoesNotAdvanceItsSleepTimers)
{
    PhysicsScene scene;
    scene.Step(100);
    EXPECT_EQ(scene.mPhysics->GetSleepTimer(0), 0.0f);
    EXPECT_EQ(scene.mPhysics->GetSleepTimer(1), 0.0f);
}

TEST(PhysicsWorld, SubStepsThatAreNotAFiniteTimeOfZeroOrMoreAreRefused)
{
    SystemReportCapture reports;
    PhysicsScene scene;
    Held<PhysicsInstance> box = scene.DropUnitBox(Vector3(0.0f, 0.0f, 2.0f));
    scene.Step(3);
    const float refused[] = {-PhysicsWorld::kSubStep, std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity()};
    for (float h : refused)
    {
        SCOPED_TRACE(h);
        SystemReportCapture::Clear();
        const BodySnapshot before(*box.Get());
        const float timer = scene.mPhysics->GetSleepTimer(0);
        scene.mPhysics->Step(h);
        EXPECT_TRUE(BodySnapshot(*box.Get()) == before);
        EXPECT_EQ(scene.mPhysics->GetSleepTimer(0), timer);
        EXPECT_TRUE(SystemReportCapture::Contains("sub-step"))
            << testing::PrintToString(SystemReportCapture::Reports());
    }
}

TEST(PhysicsWorld, ASleeperHitByAnActiveBodyWakesAndMovesInTheSameSubStep)
{
    PhysicsScene scene;
    Held<PhysicsInstance> lower = scene.DropUnitBox(Vector3(0.0f, 0.0f, 0.5f));
    lower->SetFrozen(true, kAttributeReasonChange);
    // Dropped so that it reaches the sleeper within a few sub-steps.
    Held<PhysicsInstance> upper = scene.DropUnitBox(Vector3(0.0f, 0.0f, 1.6f));
    upper->SetLinearVelocity(Vector3(0.0f, 0.0f, -3.0f));

    int steps = 0;
    while (!lower->IsActive() && steps < 60)
    {
        const Vector3 before = lower->GetLocalTransform().GetTranslation();
        scene.Step(1);
        ++steps;
        if (lower->IsActive())
        {
            // Woken by the contact generation, it took part in the step: the upper body pushed it into the floor and
            // its node was written back from its body.
            EXPECT_LT(lower->GetLinearVelocity().z, 0.0f);
            EXPECT_NE(lower->GetLocalTransform().GetTranslation().z, before.z);
            const dReal* position = dBodyGetPosition(lower->GetBody());
            EXPECT_FLOAT_EQ(lower->GetLocalTransform().GetTranslation().z, static_cast<float>(position[2]));
        }
    }
    EXPECT_TRUE(lower->IsActive()) << "never woken";
}

TEST(PhysicsWorld, TheWriteBackNeverMovesABodyFurtherThanItsSmallestHalfExtent)
{
    struct Case
    {
        const char* name;
        Box bounds;
        Vector3 velocity;
        float expectedMove; // per sub-step; below 0: the whole movement at the current speed
    };
    const Vector3 fast(0.0f, 30.0f, -40.0f); // 50 per second: about 0.4167 per sub-step
    constexpr float kUncut = -1.0f;
    const Case cases[] = {
        {"thin plate: cut to 0.02 along the movement", Box(Vector3(-1.0f, -1.0f, -0.02f), Vector3(1.0f, 1.0f, 0.02f)),
         fast, 0.02f},
        {"no extent on one axis: never moved", Box(Vector3(-1.0f, -1.0f, 0.0f), Vector3(1.0f, 1.0f, 0.0f)), fast, 0.0f},
        {"a tie of x and y: 0.1", Box(Vector3(-0.1f, -0.1f, -1.0f), Vector3(0.1f, 0.1f, 1.0f)), fast, 0.1f},
        {"large enough: moved whole", Box(Vector3(-1.0f, -1.0f, -1.0f), Vector3(1.0f, 1.0f, 1.0f)), fast, kUncut},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PhysicsScene scene;
        scene.mPhysics->SetGravity(Vector3::Zero);
        Held<CollisionResourceBox> shape = MakeBoxResource(c.bounds);
        // Turned a quarter about z, which leaves the world box as it was: the cut keeps the turn.
        Matrix4x4 placement = Matrix4x4::Identity;
        placement.SetRotationZ(1.5707964f);
        placement.SetRow3(3, Vector3(0.0f, 0.0f, 50.0f));
        Held<PhysicsInstance> body = scene.Drop(shape.Get(), placement);
        body->SetLinearVelocity(c.velocity);
        Vector3 velocity = c.velocity;
        for (int step = 0; step < 3; ++step)
        {
            const Vector3 before = body->GetLocalTransform().GetTranslation();
            scene.Step(1);
            const Vector3 moved = body->GetLocalTransform().GetTranslation() - before;
            const float expected =
                c.expectedMove == kUncut ? velocity.Length() * PhysicsWorld::kSubStep : c.expectedMove;
            EXPECT_NEAR(moved.Length(), expected, 1e-4f) << "step " << step;
            if (expected > 0.0f)
            {
                // Along the movement, which the cut does not turn.
                ExpectVectorNear(moved * (1.0f / moved.Length()), UnitLength(c.velocity), 1e-4f);
            }
            // The cut leaves the velocity alone but for the damping, and the body follows the node.
            velocity = velocity * 0.995f;
            ExpectVectorNear(body->GetLinearVelocity(), velocity, 1e-3f);
            const dReal* position = dBodyGetPosition(body->GetBody());
            EXPECT_NEAR(static_cast<float>(position[2]), body->GetLocalTransform().GetTranslation().z, 1e-5f);
            ExpectVectorNear(body->GetLocalTransform().GetRow3(0), Vector3(0.0f, 1.0f, 0.0f), 1e-5f);
        }
    }
}

TEST(PhysicsWorld, AWokenBodySleepsOnlyAtTheSecondCloseOfTheShortWindow)
{
    PhysicsScene scene;
    // Still, in empty space: nothing moves it.
    scene.mPhysics->SetGravity(Vector3::Zero);
    Held<PhysicsInstance> box = scene.DropUnitBox(Vector3(0.0f, 0.0f, 5.0f));
    StepToShortWindowClose(scene);
    StepToShortWindowClose(scene);
    ASSERT_TRUE(box->GetFrozen());

    // Woken in the middle of a window.
    scene.Step(20);
    box->SetFrozen(false, kAttributeReasonChange);
    EXPECT_EQ(box->GetLinearAccumulator(0), PhysicsInstance::kAccumulatorReset);
    StepToShortWindowClose(scene);
    EXPECT_FALSE(box->GetFrozen()) << "the first close finds the reset accumulators";
    EXPECT_EQ(box->GetLinearAccumulator(0), 0.0f) << "and sets them to 0";
    EXPECT_EQ(box->GetLinearAccumulator(1), PhysicsInstance::kAccumulatorReset) << "the long window's stay";
    StepToShortWindowClose(scene);
    EXPECT_TRUE(box->GetFrozen()) << "a whole window still";
    EXPECT_EQ(box->GetLinearAccumulator(0), PhysicsInstance::kAccumulatorReset);
}

TEST(PhysicsWorld, ABodyThatKeepsMovingDoesNotSleep)
{
    PhysicsScene scene;
    scene.mPhysics->SetGravity(Vector3::Zero);
    Held<PhysicsInstance> box = scene.DropUnitBox(Vector3(0.0f, 0.0f, 5.0f));
    // Slow, but over 0.5 s more than 0.0025 and over 3 s more than 0.3.
    box->SetLinearVelocity(Vector3(0.2f, 0.0f, 0.0f));
    scene.Step(4 * 120);
    EXPECT_FALSE(box->GetFrozen());
}

TEST(PhysicsWorld, RemovingTheLastInstanceFreesTheListAndAddingStartsANewOne)
{
    PhysicsScene scene;
    Held<PhysicsInstance> a = scene.DropUnitBox(Vector3(0.0f, 0.0f, 2.0f));
    Held<PhysicsInstance> b = scene.DropUnitBox(Vector3(3.0f, 0.0f, 2.0f));
    ASSERT_EQ(scene.mPhysics->GetInstanceCount(), 2);
    const int32_t referencesInWorld = a->GetReferenceCount();

    scene.mDatabase->RemoveObject(a.Get());
    EXPECT_EQ(a->GetReferenceCount(), referencesInWorld - 3) << "the database's and both worlds'";
    EXPECT_EQ(a->GetBody(), nullptr);
    EXPECT_FALSE(a->IsInWorld());
    EXPECT_TRUE(a->GetFrozen());
    EXPECT_EQ(scene.mPhysics->GetInstance(0), b.Get());
    scene.mDatabase->RemoveObject(b.Get());
    EXPECT_EQ(scene.mPhysics->GetInstanceCount(), 0);
    EXPECT_EQ(scene.mPhysics->GetInstanceCapacity(), 0);

    scene.mDatabase->AddObject(a.Get());
    EXPECT_EQ(scene.mPhysics->GetInstanceCount(), 1);
    EXPECT_TRUE(a->IsInWorld());
    EXPECT_NE(a->GetBody(), nullptr);
    // Removing what the world does not list is ignored.
    scene.mPhysics->RemoveInstance(b.Get());
    EXPECT_EQ(scene.mPhysics->GetInstanceCount(), 1);
}

TEST(PhysicsWorld, DestroyingTheWorldLeavesItsInstancesWithoutABodyAndOutOfTheWorld)
{
    PhysicsScene scene;
    Held<PhysicsInstance> box = scene.DropUnitBox(Vector3(0.0f, 0.0f, 2.0f));
    scene.mDatabase->RemoveObject(scene.mPhysics.Get());
    {
        // The scene's reference is the last one.
        Held<PhysicsWorld> last(std::move(scene.mPhysics));
    }
    EXPECT_EQ(box->GetBody(), nullptr);
    EXPECT_FALSE(box->IsInWorld());
    EXPECT_FALSE(box->IsActive());
    // Nothing reaches the destroyed bodies.
    box->SetTranslation(1.0f, 2.0f, 3.0f);
    box->SetChanged();
    box->ApplyImpulse(Vector3::Zero, Vector3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(box->GetLinearVelocity().z, 0.0f);
    box->SetFrozen(false, kAttributeReasonChange);
    EXPECT_TRUE(box->IsActive()) << "the flag alone";
}

TEST(PhysicsWorld, TheSameSceneSteppedTwiceGivesBitIdenticalTransforms)
{
    auto run = []()
    {
        PhysicsScene scene;
        std::vector<Held<PhysicsInstance>> bodies;
        for (int i = 0; i < 12; ++i)
        {
            Matrix4x4 placement = Matrix4x4::Identity;
            placement.SetRotationZ(0.3f * static_cast<float>(i));
            placement.SetRow3(3, Vector3(0.37f * static_cast<float>(i % 3), 0.21f * static_cast<float>(i % 4),
                                         1.0f + 1.1f * static_cast<float>(i)));
            bodies.push_back(scene.Drop(scene.mUnitBox.Get(), placement, 1.0f + 0.25f * static_cast<float>(i % 3)));
        }
        scene.Step(360);
        std::vector<Matrix4x4> transforms;
        for (const Held<PhysicsInstance>& body : bodies)
        {
            transforms.push_back(body->GetLocalTransform());
        }
        return transforms;
    };
    const std::vector<Matrix4x4> first = run();
    const std::vector<Matrix4x4> second = run();
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i)
    {
        EXPECT_EQ(std::memcmp(&first[i], &second[i], sizeof(Matrix4x4)), 0) << "body " << i;
    }
}

TEST(PhysicsRegistration, ThePhysicsClassesAreCreatedByNameWithTheirDefaults)
{
    CollisionWorldStateGuard guard;
    RegisterCollisionPhysics();
    for (const char* name : {"PhysicsWorld", "PhysicsInstance"})
    {
        SCOPED_TRACE(name);
        SendCreateCallback create(nullptr);
        CoreObject* object = ClassRegistry::CreateObjectByName(name, create);
        ASSERT_NE(object, nullptr);
        EXPECT_STREQ(object->GetClassDescriptor()->GetName().GetText(), name);
        if (PhysicsInstance* instance = RttiCast<PhysicsInstance>(object))
        {
            EXPECT_TRUE(instance->GetFrozen());
            EXPECT_EQ(instance->GetMass(), 1.0f);
            EXPECT_EQ(instance->GetBouncyness(), 0.4f);
            EXPECT_EQ(instance->GetBody(), nullptr);
            EXPECT_NE(RttiCast<CollisionInterface>(object), nullptr);
        }
        object->AddRef();
        object->Release();
    }
}

TEST(PhysicsWorld, OnlySolidThingsThatTakePartInPhysicsStopABody)
{
    const struct
    {
        const char* name;
        uint32_t floorGroup;
        bool stopped;
    } cases[] = {
        {"the default group", CollisionInterface::kDefaultGroup, true},
        {"bit 26 alone", 0x04000000u, true},
        {"left out of physics (bit 29)", CollisionInterface::kDefaultGroup | 0x20000000u, false},
        {"not solid (no bit 26)", 0x18000000u, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        PhysicsScene scene;
        scene.mFloor->mGroup = c.floorGroup;
        Held<PhysicsInstance> box = scene.DropUnitBox(Vector3(0.0f, 0.0f, 1.0f));
        scene.Step(120);
        EXPECT_EQ(box->GetLocalTransform().GetTranslation().z > 0.4f, c.stopped);
    }
}

TEST(PhysicsWorld, AContactBouncesWithTheBodysBounceOrTheMeanOfBothBodies)
{
    // A ball (its contact lies under its centre, so that no bounce turns into spin), just touching what it lands on at
    // 2 per second, gravity off; its speed after the first sub-step. The contacts are a little soft, so a bounce b
    // gives back less than b of the speed, but the answer is linear in b.
    auto rebound = [](float bounce, float lowerBounce, bool onABody)
    {
        PhysicsScene scene;
        scene.mPhysics->SetGravity(Vector3::Zero);
        Held<CollisionResourceSphere> ball = MakeSphereResource(0.5f);
        std::vector<Held<PhysicsInstance>> lower;
        float top = 0.0f;
        if (onABody)
        {
            lower.push_back(scene.DropUnitBox(Vector3(0.0f, 0.0f, 0.5f), 1000.0f));
            lower.back()->SetBouncyness(lowerBounce, kAttributeReasonChange);
            top = 1.0f;
        }
        Held<PhysicsInstance> body = scene.Drop(ball.Get(), Translation(0.0f, 0.0f, top + 0.499f));
        body->SetBouncyness(bounce, kAttributeReasonChange);
        body->SetLinearVelocity(Vector3(0.0f, 0.0f, -2.0f));
        scene.Step(1);
        return body->GetLinearVelocity().z;
    };
    const float none = rebound(0.0f, 0.0f, false);
    const float full = rebound(1.0f, 0.0f, false);
    EXPECT_LT(none, 0.5f);
    EXPECT_GT(full, none + 1.0f) << "on the floor, the body's own bounce";

    // Between two bodies both contacts (one from each body's query) bounce with the mean of the two.
    const float noneOnBody = rebound(0.0f, 0.0f, true);
    const float fullOnBody = rebound(1.0f, 1.0f, true);
    EXPECT_GT(fullOnBody, noneOnBody + 1.0f);
    const float half = (noneOnBody + fullOnBody) * 0.5f;
    EXPECT_NEAR(rebound(1.0f, 0.0f, true), half, 0.05f);
    EXPECT_NEAR(rebound(0.0f, 1.0f, true), half, 0.05f);
}
