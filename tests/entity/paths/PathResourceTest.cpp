/*
 * Tests how a path turns timed samples into a position and rotation, first on samples built in
 * code, then on ones read from an object file. The in-code cases pass their samples through one
 * helper and query the path between, at and outside the sample times. The file cases write a small
 * object file to an in-memory device and load it through the binary reader. Both routes meet the
 * same rule: samples that are out of order or not finite are refused as a whole, and the path then
 * answers as an empty one.
 */
#include "entity/paths/PathResource.h"

#include "base/containers/Counted.h"
#include "base/files/FileSystem.h"
#include "core/object/CountedLists.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "tests/entity/EntityTestSupport.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/MemoryFileDevice.h"
#include "tests/support/SystemReportCapture.h"
#include "tools/corefile/CoreFileText.h"
#include "tools/corefile/CoreFileWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace
{

// A rotation about z has x and y zero and holds the half angle in z and w, so the tests need to
// compare only those two.
Quaternion AboutZ(float angle)
{
    return Quaternion(0.0f, 0.0f, std::sin(angle * 0.5f), std::cos(angle * 0.5f));
}

// Refused samples still give a path back, one with a usable count of 0, so a caller that needs its
// samples accepted has to check that itself.
Counted<PathResource> MakePath(std::initializer_list<PathElement> elements)
{
    Counted<PathResource> path(new PathResource());
    Array<PathElement> samples;
    for (const PathElement& element : elements)
    {
        samples.Add(element);
    }
    path->SetSamples(samples);
    return path;
}

TEST(PathResource, TwoSamplesInterpolateAndHoldTheirEnds)
{
    const Quaternion quarter = AboutZ(1.5707964f);
    Counted<PathResource> path = MakePath({PathElement(0.0f, Vector3(0.0f, 0.0f, 0.0f), Quaternion::Identity),
                                           PathElement(2.0f, Vector3(4.0f, 0.0f, 0.0f), quarter)});
    // Time 0.5 in a span of 2 is a fraction of 0.25, so x is 4 * 0.25 = 1 and the turn is a
    // quarter of the whole. Times -1 and 5 lie outside the span and take the nearer end, with no
    // extrapolation.
    const struct
    {
        float mTime;
        Vector3 mPosition;
        float mAngle;
    } cases[] = {
        {0.5f, Vector3(1.0f, 0.0f, 0.0f), 1.5707964f * 0.25f},
        {-1.0f, Vector3(0.0f, 0.0f, 0.0f), 0.0f},
        {0.0f, Vector3(0.0f, 0.0f, 0.0f), 0.0f},
        {2.0f, Vector3(4.0f, 0.0f, 0.0f), 1.5707964f},
        {5.0f, Vector3(4.0f, 0.0f, 0.0f), 1.5707964f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mTime);
        Vector3 position;
        Quaternion rotation;
        path->Sample(c.mTime, position, rotation);
        EXPECT_NEAR(position.x, c.mPosition.x, 1e-6f);
        EXPECT_EQ(position.y, 0.0f);
        const Quaternion expected = AboutZ(c.mAngle);
        // A quaternion and its negation are the same rotation, but comparing by component also
        // pins the sign.
        EXPECT_NEAR(rotation.z, expected.z, 1e-6f);
        EXPECT_NEAR(rotation.w, expected.w, 1e-6f);
    }
    EXPECT_EQ(path->GetLastTime(), 2.0f);
}

TEST(PathResource, OneSampleHoldsEverywhereAndEqualTimesGiveTheLaterSample)
{
    Counted<PathResource> one = MakePath({PathElement(1.0f, Vector3(3.0f, 2.0f, 1.0f), AboutZ(0.5f))});
    for (float t : {-10.0f, 1.0f, 7.0f})
    {
        SCOPED_TRACE(t);
        Vector3 position;
        Quaternion rotation;
        one->Sample(t, position, rotation);
        EXPECT_EQ(position, Vector3(3.0f, 2.0f, 1.0f));
        EXPECT_EQ(rotation, AboutZ(0.5f));
    }

    // Two samples share time 1, which makes the heading jump there. A query at exactly 1 must
    // start from index 2, the later of the pair, with fraction 0, so the new heading already
    // holds.
    Counted<PathResource> corner = MakePath({PathElement(0.0f, Vector3(0.0f, 0.0f, 0.0f), Quaternion::Identity),
                                             PathElement(1.0f, Vector3(1.0f, 0.0f, 0.0f), Quaternion::Identity),
                                             PathElement(1.0f, Vector3(1.0f, 0.0f, 0.0f), AboutZ(1.0f)),
                                             PathElement(2.0f, Vector3(1.0f, 1.0f, 0.0f), AboutZ(1.0f))});
    int previous = -1;
    int next = -1;
    float fraction = -1.0f;
    ASSERT_TRUE(corner->FindSamples(1.0f, previous, next, fraction));
    EXPECT_EQ(previous, 2);
    EXPECT_EQ(next, 3);
    EXPECT_EQ(fraction, 0.0f);
    // Here the whole path has no duration, so there is no span to divide by, and the later
    // sample's x of 2 is the answer.
    Counted<PathResource> same = MakePath({PathElement(1.0f, Vector3(1.0f, 0.0f, 0.0f), Quaternion::Identity),
                                           PathElement(1.0f, Vector3(2.0f, 0.0f, 0.0f), Quaternion::Identity)});
    Vector3 position;
    Quaternion rotation;
    same->Sample(1.0f, position, rotation);
    EXPECT_EQ(position.x, 2.0f);
}

TEST(PathResource, AnEmptyPathIsTheOriginWithTheIdentity)
{
    Counted<PathResource> path(new PathResource());
    // Starting values that differ from the expected ones show that Sample writes both outputs even
    // without samples.
    Vector3 position(5.0f, 5.0f, 5.0f);
    Quaternion rotation(1.0f, 0.0f, 0.0f, 0.0f);
    path->Sample(3.0f, position, rotation);
    EXPECT_EQ(position, Vector3::Zero);
    EXPECT_EQ(rotation, Quaternion::Identity);
    int previous = 0;
    int next = 0;
    float fraction = 0.0f;
    EXPECT_FALSE(path->FindSamples(0.0f, previous, next, fraction));
    EXPECT_EQ(path->GetLastTime(), 0.0f);
}

TEST(PathResource, SamplesOutOfOrderOrNotFiniteAreRefusedOnceAndThePathIsEmpty)
{
    // Every ordered comparison with a NaN is false, so a check that only asks whether a time is
    // less than the one before would let it through.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        const char* mWhy;
        PathElement mSecond;
    } cases[] = {
        {"a time before the one before", PathElement(0.5f, Vector3(1.0f, 0.0f, 0.0f), Quaternion::Identity)},
        {"a time that is not a number", PathElement(nan, Vector3(1.0f, 0.0f, 0.0f), Quaternion::Identity)},
        {"a position that is not finite", PathElement(2.0f, Vector3(inf, 0.0f, 0.0f), Quaternion::Identity)},
        {"a rotation that is not a number", PathElement(2.0f, Vector3(1.0f, 0.0f, 0.0f), Quaternion(0, 0, nan, 1))},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mWhy);
        // A capture for each case, in place before the path is built, keeps the count of one
        // report separate per case.
        SystemReportCapture reports;
        Counted<PathResource> path =
            MakePath({PathElement(1.0f, Vector3(3.0f, 0.0f, 0.0f), Quaternion::Identity), c.mSecond});
        (void)path->SetName(String("Bent"));
        // The path gets its name only after its samples, yet the report must contain the name, so
        // it has to come later than SetSamples. The queries below must not repeat it.
        Vector3 position(9.0f, 9.0f, 9.0f);
        Quaternion rotation;
        path->Sample(1.0f, position, rotation);
        // The first sample is valid and lies at the queried time, but its x of 3 must not appear:
        // one bad sample empties the whole path.
        EXPECT_EQ(position, Vector3::Zero);
        EXPECT_EQ(path->GetLastTime(), 0.0f);
        EXPECT_EQ(path->GetUsableCount(), 0);
        EXPECT_EQ(SystemReportCapture::Reports().size(), 1u);
        EXPECT_TRUE(SystemReportCapture::Contains("Path \"Bent\": the samples are refused"));
    }
}

// The samples of an object file: 32 bytes each, time, position and rotation in the stored order.
class PathResourceFile : public EntityWorld
{
protected:
    // EXPECT rather than ASSERT, because a fatal assertion returns from its function and cannot be
    // used in a constructor.
    PathResourceFile()
    {
        mDevice = new MemoryFileDevice("mem:");
        EXPECT_TRUE(FileSystem::Mount("mem:", mDevice, false));
    }
    // Runs before the members and the base fixture are destroyed, so the loaded objects are let go
    // while mDatabase still exists.
    ~PathResourceFile() override { ReleaseAll(mLoaded); }

    // Turns the text into file bytes, stores them on the device and reads them back. The result is
    // null unless exactly one object was loaded and it is a PathResource. A failed step is
    // recorded but does not stop the function, so callers assert on the pointer. The pointer is
    // borrowed: mLoaded keeps the object until the fixture ends.
    PathResource* Load(const std::string& samples)
    {
        const std::string text = "record \"PathResource\"\nentry \"General.Name\" string\n"
                                 "entry \"General.Samples\" structlist 32\nobject 1\nset \"General.Name\" \"Lift\"\n"
                                 "set \"General.Samples\" " +
                                 samples + "\n";
        CoreFileWriter writer;
        std::string bytes;
        std::string error;
        EXPECT_TRUE(ParseCoreFileText(text, writer, error, ".")) << error;
        EXPECT_TRUE(writer.Build(bytes, error)) << error;
        mDevice->SetFile("path.core", bytes);
        EXPECT_TRUE(ReadBinaryFile("mem:path.core", mDatabase, nullptr, &mLoaded, nullptr, nullptr));
        return mLoaded.GetCount() == 1 ? RttiCast<PathResource>(mLoaded[0]) : nullptr;
    }

    // Declared before the other members, so it is constructed before the mount is made and
    // destroyed after them.
    MountTableGuard mMounts;
    MemoryFileDevice* mDevice = nullptr;
    Array<CoreObject*> mLoaded;
};

TEST_F(PathResourceFile, ElementsReadTimePositionAndRotationInTheirOrder)
{
    // The second sample has a different value in each of its eight floats (8 * 4 = 32 bytes), so
    // any swapped field shows.
    PathResource* path = Load("{ f32 0 f32 1 f32 2 f32 3 f32 0 f32 0 f32 0 f32 1 } "
                              "{ f32 4 f32 5 f32 6 f32 7 f32 0.1 f32 0.2 f32 0.3 f32 0.4 }");
    ASSERT_NE(path, nullptr);
    ASSERT_EQ(path->GetSamples().GetCount(), 2);
    const PathElement& second = path->GetSamples()[1];
    EXPECT_EQ(second.mTime, 4.0f);
    EXPECT_EQ(second.mPosition, Vector3(5.0f, 6.0f, 7.0f));
    // The squared length is 0.3, not 1, so exact equality also shows that loading leaves the
    // rotation unnormalized.
    EXPECT_EQ(second.mRotation, Quaternion(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(path->GetLastTime(), 4.0f);
    // No text form: one empty line per sample.
    String text;
    EXPECT_FALSE(second.ToText(text));
}

TEST_F(PathResourceFile, AFileWhoseTimesGoBackIsReportedWhenItIsLoaded)
{
    SystemReportCapture reports;
    PathResource* path = Load("{ f32 3 f32 0 f32 0 f32 0 f32 0 f32 0 f32 0 f32 1 } "
                              "{ f32 1 f32 5 f32 0 f32 0 f32 0 f32 0 f32 0 f32 1 }");
    ASSERT_NE(path, nullptr);
    // Nothing has sampled the path yet, so loading alone must trigger the check. The object itself
    // is still loaded, only without usable samples.
    EXPECT_TRUE(SystemReportCapture::Contains("Path \"Lift\": the samples are refused"))
        << SystemReportCapture::Reports().size();
    EXPECT_EQ(path->GetLastTime(), 0.0f);
}

} // namespace

namespace
{

// Times a tiny span apart, times whose difference overflows, and rotations far from unit length: every answer stays
// a number.
TEST(PathResource, ExtremeSamplesStillAnswerNumbers)
{
    // The reciprocal of this span is about 1.9e40, beyond the float range, so multiplying by it at
    // time 0 would give 0 * infinity, a NaN.
    const float tiny = 5.257952e-41f;
    // Squaring 1e20 overflows a float, and a plain dot product with the other rotation would add
    // infinities of opposite sign.
    const Quaternion big(1e20f, 1e20f, 1e20f, 1e20f);
    const Quaternion other(-1e20f, 1e20f, 1e20f, 1e20f);
    struct Case
    {
        const char* mName;
        PathElement mFirst;
        PathElement mSecond;
        float mTime;
    };
    // In the second case the span is 6e38 and the elapsed time 4e38. Both overflow to infinity in
    // float and their quotient would be NaN, though the true fraction is about 0.67.
    const Case cases[] = {
        {"a denormal span", PathElement(0.0f, Vector3(), Quaternion::Identity),
         PathElement(tiny, Vector3(1.0f, 0.0f, 0.0f), Quaternion::Identity), 0.0f},
        {"an overflowing span", PathElement(-3e38f, Vector3(), Quaternion::Identity),
         PathElement(3e38f, Vector3(2.0f, 0.0f, 0.0f), Quaternion::Identity), 1e38f},
        {"rotations far from unit length", PathElement(0.0f, Vector3(), big), PathElement(2.0f, Vector3(), other),
         0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        Counted<PathResource> path = MakePath({c.mFirst, c.mSecond});
        // Without this a refused path would answer the finite origin and the checks below would
        // pass without testing anything.
        ASSERT_EQ(path->GetUsableCount(), 2);
        Vector3 position;
        Quaternion rotation;
        path->Sample(c.mTime, position, rotation);
        for (float value : {position.x, position.y, position.z, rotation.x, rotation.y, rotation.z, rotation.w})
        {
            EXPECT_TRUE(std::isfinite(value));
        }
        int previous = 0;
        int next = 0;
        float fraction = -1.0f;
        ASSERT_TRUE(path->FindSamples(c.mTime, previous, next, fraction));
        // The bounds also catch a NaN, since both comparisons fail on it.
        EXPECT_GE(fraction, 0.0f);
        EXPECT_LE(fraction, 1.0f);
    }
}

} // namespace
