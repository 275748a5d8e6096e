/*
 * Steps a humanoid ragdoll through free fall, floor contact and rest, and tests its stick
 * constraints separately on two particles. A particle's velocity is not stored but implied by the
 * gap between its previous and current position, which the tests use to push the body and to
 * measure its speed. A step moves the particles and then writes a root matrix and bone matrices
 * relative to it. Instances with non-finite values or missing set-up must be refused with a report
 * before any particle changes.
 */
#include "anim/ragdoll/RagdollInstance.h"

#include "anim/ragdoll/RagdollFrame.h"
#include "tests/anim/ragdoll/RagdollTestSupport.h"
#include "tests/support/SystemReportCapture.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

namespace
{
constexpr int kManySteps = 400;
constexpr int kFallSteps = 200;

// A built humanoid ragdoll standing with its feet the height given above z = 0.
class RagdollStepTest : public ::testing::Test
{
protected:
    explicit RagdollStepTest(float height = 0.5f)
    {
        // EXPECT rather than ASSERT, because a fatal assertion returns from its function and
        // cannot be used in a constructor. A failed set-up is recorded, but the test body still
        // runs.
        EXPECT_TRUE(mInstance.SetUp(mResource.Get(), TranslationMatrix(Vector3(0.0f, 0.0f, height))));
    }

    bool Step(const CollisionFilter& filter = gDefaultCollisionFilter) { return mInstance.Step(filter, mRoot, mBones); }
    // Steps until the ragdoll rests; the number of steps taken, or -1.
    int StepUntilAtRest(int limit)
    {
        // Counting starts at 1, so a body found at rest after its first step gives 1 and cannot be
        // confused with failure.
        for (int step = 1; step <= limit; ++step)
        {
            EXPECT_TRUE(Step());
            if (mInstance.IsAtRest())
            {
                return step;
            }
        }
        return -1;
    }
    float LowestSphereBottom() const
    {
        float lowest = INFINITY;
        for (const RagdollSphere& sphere : mResource->GetSpheres())
        {
            // The bottom of a sphere is its particle's height less the radius, so a value below 0
            // means that the sphere reaches under z = 0.
            lowest = std::min(lowest, mInstance.mParticles[sphere.mParticle].mCurrent.z - sphere.mRadius);
        }
        return lowest;
    }

    AnimObjectStateGuard mGuard;
    Held<RagdollResource> mResource = MakeBuiltHumanoidResource();
    RagdollInstance mInstance;
    Matrix4x4 mRoot;
    Array<Matrix4x4> mBones;
};

// Sets up two particles joined by a single stick of rest length 1. The instance never goes through
// SetUp, so tests call RelaxSticks directly instead of Step.
class RagdollStickTest : public ::testing::Test
{
protected:
    RagdollStickTest()
    {
        mResource->AddStick(0, 1, 1.0f);
        mInstance.mParticles.SetCount(2);
        mInstance.mParticles[0] = RagdollParticle();
        mInstance.mParticles[1] = RagdollParticle();
    }
    AnimObjectStateGuard mGuard;
    Held<RagdollResource> mResource{new RagdollResource()};
    RagdollInstance mInstance;
};
} // namespace

TEST_F(RagdollStepTest, FreeFallApproachesTheTerminalMovementPerStep)
{
    // No world: nothing is hit.
    // The movement of step n is g (1 - 0.95^n) / 0.05: damped, it tends to g / 0.05.
    const int particle = 3;
    const double gravity = -0.043600008;
    float movement = 0.0f;
    for (int step = 1; step <= kFallSteps; ++step)
    {
        float before = mInstance.mParticles[particle].mCurrent.z;
        ASSERT_TRUE(Step());
        // A step keeps 95 percent of the last movement and adds gravity: -0.0436 in step 1, then
        // -0.0436 * 1.95 = -0.0850 in step 2. The limit is -0.0436 / 0.05 = -0.872.
        movement = mInstance.mParticles[particle].mCurrent.z - before;
        // Far from the origin the floats themselves are coarse.
        EXPECT_NEAR(movement, gravity * (1.0 - std::pow(0.95, step)) / 0.05, 2e-4) << "step " << step;
    }
    EXPECT_NEAR(movement, -0.872f, 1e-3f);
    // The body falls as one: every particle moves alike.
    for (const RagdollParticle& p : mInstance.mParticles)
    {
        EXPECT_NEAR(p.mCurrent.z - p.mPrevious.z, movement, 1e-3f);
    }
    // Falling at a constant speed must not be mistaken for rest.
    EXPECT_FALSE(mInstance.IsAtRest());
}

TEST_F(RagdollStepTest, ComesToRestOnAFloorAndStaysThere)
{
    // The floor is there as long as this object lives, so it must stay in scope while stepping.
    FloorWorld floor;
    // A push sideways, so that it falls over rather than standing.
    for (int i = 0; i < 7; ++i)
    {
        // Moving the previous position back gives a velocity of +0.03 per step along y. Pushing
        // seven of the particles rather than the whole body makes it tip.
        mInstance.mParticles[i].mPrevious.y -= 0.03f;
    }
    int steps = StepUntilAtRest(kManySteps);
    ASSERT_GT(steps, 0) << "not at rest after " << kManySteps << " steps";
    EXPECT_GT(LowestSphereBottom(), -0.01f);
    // A resting body is not integrated: further steps leave every particle where it is.
    Array<RagdollParticle> rested = mInstance.mParticles;
    ASSERT_TRUE(Step());
    for (int i = 0; i < rested.GetCount(); ++i)
    {
        // Compared bit for bit, since even a tiny drift would mean that the body is still being
        // integrated. The previous positions are not compared.
        EXPECT_EQ(std::memcmp(&rested[i].mCurrent, &mInstance.mParticles[i].mCurrent, sizeof(Vector3)), 0) << i;
    }
    EXPECT_TRUE(mInstance.IsAtRest());
    for (const Matrix4x4& bone : mBones)
    {
        EXPECT_TRUE(IsFinite(bone));
    }
}

TEST_F(RagdollStepTest, FilterMaskZeroLetsItFallThroughTheFloor)
{
    FloorWorld floor;
    CollisionFilter nothing(0);
    for (int step = 0; step < 100; ++step)
    {
        ASSERT_TRUE(Step(nothing));
    }
    // Undisturbed, 100 steps take the body roughly 70 units down, so even slight support from the
    // floor would have to be brief to pass this bound.
    EXPECT_LT(LowestSphereBottom(), -10.0f);
    for (const RagdollParticle& p : mInstance.mParticles)
    {
        EXPECT_EQ(p.mContact, 0);
    }
}

TEST_F(RagdollStepTest, SameStartGivesBitIdenticalSteps)
{
    FloorWorld floor;
    // The copy must carry everything that a step depends on; state left behind or shared with the
    // original would make the two runs drift apart.
    RagdollInstance twin = mInstance;
    Matrix4x4 twinRoot;
    Array<Matrix4x4> twinBones;
    for (int step = 0; step < 120; ++step)
    {
        ASSERT_TRUE(Step());
        ASSERT_TRUE(twin.Step(gDefaultCollisionFilter, twinRoot, twinBones));
    }
    EXPECT_EQ(std::memcmp(&mRoot, &twinRoot, sizeof(Matrix4x4)), 0);
    ASSERT_EQ(mBones.GetCount(), twinBones.GetCount());
    EXPECT_EQ(std::memcmp(mBones.GetData(), twinBones.GetData(), sizeof(Matrix4x4) * size_t(mBones.GetCount())), 0);
}

TEST_F(RagdollStepTest, BonesAreWrittenRelativeToTheRootThroughTheTransform)
{
    // The offset makes the expected result differ from the identity: the upper body's relative
    // matrix has to move by -0.25 along z.
    mInstance.mTransform = TranslationMatrix(Vector3(0.0f, 0.0f, 0.25f));
    ASSERT_TRUE(Step());
    int upperBody = HumanoidBoneIndex("UpperBody");
    ASSERT_EQ(mBones.GetCount(), static_cast<int>(HumanoidBones().size()));
    // The root bone's matrix relative to the root is the inverse of the transform.
    Matrix4x4 inverse;
    mInstance.mTransform.InverseAffineInto(inverse);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_NEAR(mBones[upperBody][i], inverse[i], 1e-5f) << i;
    }
    // Root times a bone's relative matrix is the bone in the ragdoll's space: the head sits above the upper body.
    Vector3 head = (mBones[HumanoidBoneIndex("Head")] * mRoot).GetTranslation();
    Vector3 chest = (mBones[upperBody] * mRoot).GetTranslation();
    EXPECT_NEAR((head - chest).Length(), 0.35f, 1e-3f);
}

TEST_F(RagdollStepTest, BadInstancesAreRefusedWithAReportAndLeftAlone)
{
    SystemReportCapture reports;
    struct Case
    {
        const char* name;
        std::function<void(RagdollInstance&)> spoil;
        const char* phrase;
    };
    const Case cases[] = {
        {"a NaN position", [](RagdollInstance& i) { i.mParticles[4].mCurrent.y = std::nanf(""); }, "Particle 4"},
        {"an infinite previous position", [](RagdollInstance& i) { i.mParticles[2].mPrevious.x = INFINITY; },
         "Particle 2"},
        {"a NaN transform", [](RagdollInstance& i) { i.mTransform(3, 0) = std::nanf(""); }, "transform"},
        {"a particle too few", [](RagdollInstance& i) { i.mParticles.SetCount(18); }, "not set up"},
        {"no part states", [](RagdollInstance& i) { i.mStates.Clear(false); }, "not set up"},
        {"no resource", [](RagdollInstance& i) { i.mResource = nullptr; }, "without a resource"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SystemReportCapture::Clear();
        // Spoiling a copy keeps mInstance intact for the next case.
        RagdollInstance instance = mInstance;
        c.spoil(instance);
        // Taken after the spoiling, because the step must leave the particles exactly as it
        // received them. memcmp also fits the NaN case, where comparing floats with == would fail
        // on unchanged data.
        RagdollInstance before = instance;
        EXPECT_FALSE(instance.Step(gDefaultCollisionFilter, mRoot, mBones));
        EXPECT_TRUE(SystemReportCapture::Contains(c.phrase));
        ASSERT_EQ(instance.mParticles.GetCount(), before.mParticles.GetCount());
        EXPECT_EQ(std::memcmp(instance.mParticles.GetData(), before.mParticles.GetData(),
                              sizeof(RagdollParticle) * size_t(before.mParticles.GetCount())),
                  0);
    }
    SystemReportCapture::Clear();
    // SetUp refuses a bad placement as well, here with a single NaN in the first entry.
    EXPECT_FALSE(mInstance.SetUp(mResource.Get(), Matrix4x4(NAN, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)));
    EXPECT_TRUE(SystemReportCapture::Contains("non-finite"));
}

TEST_F(RagdollStickTest, ContactEndOnlySlidesAlongItsSurface)
{
    struct Case
    {
        const char* name;
        bool contactFirst;
        bool contactSecond;
        Vector3 normalFirst;
        Vector3 normalSecond;
        Vector3 expectedFirst;
        Vector3 expectedSecond;
    };
    // A stick of rest length 1 stretched to 2 along x: each end wants to move 0.5 inward.
    const Vector3 left(-1, 0, 0), right(1, 0, 0);
    // A held end gives up the part of its correction that goes against its normal, and the other
    // end takes that part over. With the first end held, 0 + 0.5 - 0.5 = 0 and 2 - 0.5 - 0.5 = 1,
    // so the stick still reaches length 1. With both ends held neither can take over, and the
    // plain split applies.
    const Case cases[] = {
        {"no contact", false, false, left, right, Vector3(0.5f, 0, 0), Vector3(1.5f, 0, 0)},
        {"a contact whose surface lets the end go", true, false, right, right, Vector3(0.5f, 0, 0),
         Vector3(1.5f, 0, 0)},
        {"first end held by its surface", true, false, left, right, Vector3(0, 0, 0), Vector3(1, 0, 0)},
        {"second end held by its surface", false, true, left, right, Vector3(1, 0, 0), Vector3(2, 0, 0)},
        {"both ends held", true, true, left, right, Vector3(0.5f, 0, 0), Vector3(1.5f, 0, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RagdollParticle& first = mInstance.mParticles[0];
        RagdollParticle& second = mInstance.mParticles[1];
        first.mCurrent = Vector3(0, 0, 0);
        second.mCurrent = Vector3(2, 0, 0);
        first.mContact = c.contactFirst ? 1 : 0;
        second.mContact = c.contactSecond ? 1 : 0;
        first.mContactNormal = c.normalFirst;
        second.mContactNormal = c.normalSecond;
        mResource->RelaxSticks(mInstance);
        ExpectNear(first.mCurrent, c.expectedFirst);
        ExpectNear(second.mCurrent, c.expectedSecond);
    }
}

TEST_F(RagdollStickTest, SlantedStickOverAFloorLosesOnlyTheShareIntoTheFloor)
{
    RagdollParticle& first = mInstance.mParticles[0];
    RagdollParticle& second = mInstance.mParticles[1];
    first.mContact = 1;
    first.mContactNormal = Vector3(0, 0, 1);
    // The first end's correction points up, out of the floor: kept whole.
    second.mCurrent = Vector3(1.6f, 0, 1.2f);
    mResource->RelaxSticks(mInstance);
    ExpectNear(first.mCurrent, Vector3(0.4f, 0, 0.3f));
    // It points down, into the floor: the first end slides, and both lose the share along the normal.
    first.mCurrent = Vector3(0, 0, 0);
    second.mCurrent = Vector3(1.6f, 0, -1.2f);
    mResource->RelaxSticks(mInstance);
    ExpectNear(first.mCurrent, Vector3(0.4f, 0, 0));
    // The first end loses (0, 0, -0.3) and the second one too: (1.2, 0, -0.9) becomes (1.2, 0,
    // -0.6). Taking the same vector from both keeps their separation at (0.8, 0, -0.6), which has
    // length 1.
    ExpectNear(second.mCurrent, Vector3(1.2f, 0, -0.6f));
}

TEST_F(RagdollStickTest, ParticlesInOnePlaceGiveNoNaN)
{
    // With no distance between the ends the stick has no direction, and dividing by its length
    // would give NaN. The test asks for finite positions and does not fix where the particles end
    // up.
    mInstance.mParticles[0].mCurrent = Vector3(1, 1, 1);
    mInstance.mParticles[1].mCurrent = Vector3(1, 1, 1);
    mResource->RelaxSticks(mInstance);
    EXPECT_TRUE(IsFinite(mInstance.mParticles[0].mCurrent));
    EXPECT_TRUE(IsFinite(mInstance.mParticles[1].mCurrent));
}
