/*
 * Checks keyed animations of object attributes and node transforms, from finding keys and blending
 * between them to lists of animations, instances and loading from a file. A small target class
 * supplies one float and one integer attribute, so a test can see both what was written and what
 * was left alone. Animation lists hold plain pointers with references counted by hand: each entry
 * needs an AddRef, and an entry left uncounted to avoid a reference loop has to be taken out
 * before its list is destroyed.
 */
#include "anim/keyed/ObjectAnimationResource.h"

#include "anim/AnimLibrary.h"
#include "core/object/ClassRegistry.h"
#include "core/world/WorldNode.h"
#include "tests/anim/AnimTestSupport.h"
#include "tests/anim/skeletal/SkeletalTestSupport.h"
#include "tests/support/SystemReportCapture.h"

#include <bit>
#include <gtest/gtest.h>

// An object with one float and one integer attribute to animate.
class KeyedTarget : public CoreObject
{
    DROVMARK_DECLARE_CLASS(KeyedTarget)

public:
    float mBrightness = 0.5f;
    int32_t mCount = 7;
};

DROVMARK_DEFINE_CLASS(KeyedTarget, CoreObject)
{
    // The category and the attribute name together form the name the animations look for, such as
    // General.Brightness.
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    // The default here repeats the member's initial value, and the tests expect 0.5 and 7 on an
    // untouched target; change them together.
    DROVMARK_FLOAT_ATTRIBUTE("Brightness", mBrightness, 0.5f);
    DROVMARK_INT_ATTRIBUTE("Count", mCount, 7);
}

namespace
{
using namespace CoreFileType;

// The flag is a bit inside the stored time, so it is set on the bit pattern; no arithmetic on the
// float would do the same.
float WithStepFlag(float time)
{
    return std::bit_cast<float>(std::bit_cast<uint32_t>(time) | ObjectAnimationResource::TimedKey::kStepFlag);
}

FloatAnimationResource::TimedFloatKey FloatKey(float time, float value)
{
    FloatAnimationResource::TimedFloatKey key;
    key.mTime = time;
    key.mValue = value;
    return key;
}

PathAnimationResource::TimedPathKey PathKey(float time, const Quaternion& rotation, const Vector3& position,
                                            const Vector3& scale)
{
    PathAnimationResource::TimedPathKey key;
    key.mTime = time;
    key.mRotation = rotation;
    key.mPosition = position;
    key.mScale = scale;
    return key;
}

template <typename T>
Held<T> Make()
{
    return Held<T>(new T);
}

// A single key holds its value at any time, which makes this a constant. The object comes back
// without a reference: callers either give it to a Held or call AddRef after adding it to a list.
FloatAttributeAnimationResource* Constant(const char* attribute, float value)
{
    auto* animation = new FloatAttributeAnimationResource;
    animation->SetAttributeName(attribute);
    animation->GetKeys().Add(FloatKey(0.0f, value));
    return animation;
}

class ObjectAnimationResourceTest : public AnimObjectFileTest
{
protected:
    // Registers the library's classes, which the loading tests need to create objects by class
    // name.
    ObjectAnimationResourceTest() { RegisterAnim(); }
};

TEST_F(ObjectAnimationResourceTest, FloatKeysInterpolateAndHoldAtTheEnds)
{
    struct Case
    {
        const char* mName;
        bool mSecondIsStep;
        float mTime;
        // The two keys are 0 at time 0 and 10 at time 1, so a quarter of the way gives 2.5. With
        // the step flag on the second key there is no blend towards it: its 10 applies over the
        // whole stretch, from the first key's time on.
        float mValue;
    } cases[] = {
        {"between", false, 0.25f, 2.5f}, {"before", false, -1.0f, 0.0f}, {"at the last key", false, 1.0f, 10.0f},
        {"after", false, 5.0f, 10.0f},   {"step", true, 0.25f, 10.0f},   {"step at the first key", true, 0.0f, 10.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        Held<FloatAnimationResource> animation = Make<FloatAnimationResource>();
        animation->GetKeys().Add(FloatKey(0.0f, 0.0f));
        animation->GetKeys().Add(FloatKey(c.mSecondIsStep ? WithStepFlag(1.0f) : 1.0f, 10.0f));
        EXPECT_FLOAT_EQ(animation->Evaluate(c.mTime), c.mValue);
    }
}

TEST_F(ObjectAnimationResourceTest, ASingleKeyHoldsEverywhereAndNoKeysGiveZero)
{
    Held<FloatAnimationResource> animation = Make<FloatAnimationResource>();
    EXPECT_EQ(animation->Evaluate(0.5f), 0.0f);
    int lower = -1;
    int upper = -1;
    float fraction = -1.0f;
    // With no keys the search returns false and leaves its outputs untouched, so a caller must
    // check the result before using the indices.
    EXPECT_FALSE(FindTimedKeys(animation->GetKeys(), lower, upper, fraction, 0.5f));
    EXPECT_EQ(lower, -1); // nothing written
    // The one key sits at time 2, and times before, at and after it all give its value.
    animation->GetKeys().Add(FloatKey(2.0f, 3.0f));
    for (float t : {-10.0f, 2.0f, 99.0f})
    {
        SCOPED_TRACE(t);
        EXPECT_EQ(animation->Evaluate(t), 3.0f);
    }
}

TEST_F(ObjectAnimationResourceTest, TheAttributeKindWritesOnlyAFloatAttributeOfThatName)
{
    struct Case
    {
        const char* mAttribute;
        float mBrightness;
        int32_t mCount;
    } cases[] = {{"General.Brightness", 4.0f, 7}, {"General.Count", 0.5f, 7}, {"General.Missing", 0.5f, 7}};
    // An integer attribute is not converted to, and an unknown name is passed over; both leave the
    // target as it was, without a report.
    Held<KeyedTarget> target(new KeyedTarget);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mAttribute);
        SystemReportCapture reports;
        // The target is shared by the cases, so the value written by the first is put back.
        target->mBrightness = 0.5f;
        Held<FloatAttributeAnimationResource> animation(Constant(c.mAttribute, 4.0f));
        animation->Apply(target.Get(), 0.0f);
        // A null target is accepted and ignored.
        animation->Apply(nullptr, 0.0f);
        EXPECT_EQ(target->mBrightness, c.mBrightness);
        EXPECT_EQ(target->mCount, c.mCount);
        EXPECT_TRUE(SystemReportCapture::Reports().empty());
    }
    // The plain float kind changes nothing.
    Held<FloatAnimationResource> plain = Make<FloatAnimationResource>();
    plain->GetKeys().Add(FloatKey(0.0f, 9.0f));
    // This kind has keys but no attribute name, so it has nowhere to write its 9.
    plain->Apply(target.Get(), 0.0f);
    EXPECT_EQ(target->mBrightness, 0.5f);
}

TEST_F(ObjectAnimationResourceTest, AMultiAnimationAppliesItsEntriesInListOrder)
{
    Held<KeyedTarget> target(new KeyedTarget);
    Held<MultiAnimationResource> multi = Make<MultiAnimationResource>();
    // An empty list is valid and changes nothing.
    multi->Apply(target.Get(), 0.0f);
    EXPECT_EQ(target->mBrightness, 0.5f);
    for (float value : {1.0f, 2.0f})
    {
        multi->GetAnimations().Add(Constant("General.Brightness", value));
        // The list does not count references by itself; this is the one it gives up when it is
        // destroyed.
        multi->GetAnimations().GetLast()->AddRef();
    }
    // A null entry is skipped, and the entries before it still count. Both write the same
    // attribute, so the later value, 2, is what remains.
    multi->GetAnimations().Add(nullptr);
    multi->Apply(target.Get(), 0.0f);
    EXPECT_EQ(target->mBrightness, 2.0f);
}

TEST_F(ObjectAnimationResourceTest, AMultiAnimationContainingItselfStopsAndReports)
{
    // Listed once it would still nest; listed twice it would branch at every level unless the loop is cut at once.
    for (int copies : {1, 2})
    {
        SCOPED_TRACE(copies);
        Held<KeyedTarget> target(new KeyedTarget);
        auto* multi = new MultiAnimationResource;
        multi->AddRef();
        multi->GetAnimations().Add(Constant("General.Brightness", 3.0f));
        multi->GetAnimations().GetLast()->AddRef();
        for (int i = 0; i < copies; ++i)
        {
            multi->GetAnimations().Add(multi); // uncounted, or the loop would never be freed
        }
        SystemReportCapture reports;
        // The second frame shows that the mark used to detect the loop is cleared when Apply
        // returns: the animation works again and reports once more.
        for (int frame = 0; frame < 2; ++frame)
        {
            SystemReportCapture::Clear();
            multi->Apply(target.Get(), 0.0f);
            EXPECT_EQ(target->mBrightness, 3.0f);
            EXPECT_EQ(SystemReportCapture::Reports().size(), 1u);
            EXPECT_TRUE(SystemReportCapture::Contains("containing themselves"));
        }
        // Removes the uncounted entries first, as the list would otherwise release itself through
        // references that were never taken.
        multi->GetAnimations().SetCount(1);
        multi->Release();
    }
}

// Two lists naming each other: each is applied once, and the loop is reported once.
TEST_F(ObjectAnimationResourceTest, MultiAnimationsNamingEachOtherApplyEachOnce)
{
    Held<KeyedTarget> target(new KeyedTarget);
    Held<MultiAnimationResource> outer(new MultiAnimationResource);
    Held<MultiAnimationResource> inner(new MultiAnimationResource);
    inner->GetAnimations().Add(Constant("General.Brightness", 4.0f));
    inner->GetAnimations().GetLast()->AddRef();
    // This link back is not counted, while the one from outer to inner below is. Counting both
    // would keep the two lists alive for ever.
    inner->GetAnimations().Add(outer.Get()); // uncounted
    outer->GetAnimations().Add(inner.Get());
    inner->AddRef();
    SystemReportCapture reports;
    // Outer applies inner, inner writes 4 and then meets outer, which is already being applied;
    // that is where the loop is cut and reported.
    outer->Apply(target.Get(), 0.0f);
    EXPECT_EQ(target->mBrightness, 4.0f);
    EXPECT_EQ(SystemReportCapture::Reports().size(), 1u);
    // Takes out the uncounted link to outer before the Held objects let the lists go.
    inner->GetAnimations().SetCount(1);
}

TEST_F(ObjectAnimationResourceTest, APathBlendsBetweenKeysAndTakesASingleKeyExactly)
{
    const Quaternion turn(0.0f, 0.0f, 0.38268343f, 0.92387953f); // 45 degrees about z
    Held<WorldNode> node(new WorldNode);
    Held<PathAnimationResource> path = Make<PathAnimationResource>();
    path->Apply(node.Get(), 0.5f); // no keys: nothing
    // The first matrix element is still the 1 of an untouched transform.
    EXPECT_EQ(node->GetLocalTransform()[0], 1.0f);
    path->GetKeys().Add(PathKey(0.0f, turn, Vector3(0, 0, 0), Vector3(1, 1, 1)));
    // One key applies at any time, here 3 although the key is at 0. The comparison below is exact,
    // so the key must go through ToMatrix directly, without a blend that could round.
    path->Apply(node.Get(), 3.0f);
    Matrix4x4 expected;
    path->GetKeys()[0].ToMatrix(expected);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(node->GetLocalTransform()[i], expected[i]) << i;
    }
    EXPECT_TRUE(node->IsChanged());
    path->GetKeys().Add(PathKey(2.0f, turn, Vector3(4, 8, -2), Vector3(3, 1, 1)));
    // Time 0.5 is a quarter of the way from 0 to 2: the position becomes a quarter of (4, 8, -2),
    // that is (1, 2, -0.5), and the x scale 1 + 0.25 * 2 = 1.5. The rotation is the same in both
    // keys and stays, though blending may round it, so the comparison has a tolerance.
    path->Apply(node.Get(), 0.5f);
    Matrix4x4 quarter;
    PathKey(0.0f, turn, Vector3(1, 2, -0.5f), Vector3(1.5f, 1, 1)).ToMatrix(quarter);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_NEAR(node->GetLocalTransform()[i], quarter[i], 1e-5f) << i;
    }
    // No duration was set, so the length follows the time of the last key.
    EXPECT_FLOAT_EQ(path->GetLength(), 2.0f);
}

TEST_F(ObjectAnimationResourceTest, AnInstanceAppliesItsResourceAtItsOwnTime)
{
    Held<KeyedTarget> target(new KeyedTarget);
    Held<FloatAttributeAnimationResource> animation(Constant("General.Brightness", 0.0f));
    // With the constant's key at 0 this makes a ramp from 0 to 10 over one second, so half a
    // second gives 5.
    animation->GetKeys().Add(FloatKey(1.0f, 10.0f));
    Held<AnimationInstance> instance(animation->CreateInstance(nullptr));
    // CreateInstance returns the general instance type, and applying to an object exists only on
    // this kind.
    auto* object = RttiCast<ObjectAnimationInstance>(instance.Get());
    ASSERT_NE(object, nullptr);
    instance->Advance(nullptr, 0.5f);
    object->Apply(target.Get());
    EXPECT_FLOAT_EQ(target->mBrightness, 5.0f);
    object->Apply(nullptr);
}

TEST_F(ObjectAnimationResourceTest, KeysComeFromTheObjectFile)
{
    CoreFileWriter writer;
    CoreFileWriter::Record& floats = writer.AddRecord("FloatAttributeAnimationResource");
    floats.AddEntry("General.Duration", Code("FLOA"), SizeWord(4, 4))
        .AddEntry("Animation.KeyFrames", kRecordArray, SizeWord(1, FloatAnimationResource::TimedFloatKey::kFileWidth))
        .AddEntry("General.Attribute Name", Code("STR "), kText);
    // The keys are 1 at time 0 and 5 at time 2, so the value at time 1 is 1 + 0.5 * 4 = 3.
    floats.AddObject(1)
        .Set("General.Duration", CoreFileValue::Floats({2.0f}))
        .Set("Animation.KeyFrames",
             CoreFileValue::Structs({CoreFileData().F32(0.0f).F32(1.0f), CoreFileData().F32(2.0f).F32(5.0f)}))
        .Set("General.Attribute Name", CoreFileValue::Text("General.Brightness"));
    CoreFileWriter::Record& paths = writer.AddRecord("PathAnimationResource");
    paths.AddEntry("Animation.KeyFrames", kRecordArray, SizeWord(1, PathAnimationResource::TimedPathKey::kFileWidth));
    // One key is eleven floats: the time 1, the rotation 0, 0, 0, 1, which is the identity, the
    // position 1, 2, 3 and the scale 4, 5, 6. Distinct numbers for position and scale would expose
    // swapped fields.
    paths.AddObject(2).Set("Animation.KeyFrames", CoreFileValue::Structs({CoreFileData()
                                                                              .F32(1.0f)
                                                                              .F32(0.0f)
                                                                              .F32(0.0f)
                                                                              .F32(0.0f)
                                                                              .F32(1.0f)
                                                                              .F32(1.0f)
                                                                              .F32(2.0f)
                                                                              .F32(3.0f)
                                                                              .F32(4.0f)
                                                                              .F32(5.0f)
                                                                              .F32(6.0f)}));
    ASSERT_TRUE(Load(writer));
    // The list is indexed directly below, so the count has to hold first.
    ASSERT_EQ(mLoaded.GetCount(), 2);
    auto* floatAnimation = RttiCast<FloatAttributeAnimationResource>(mLoaded[0]);
    ASSERT_NE(floatAnimation, nullptr);
    EXPECT_EQ(floatAnimation->GetLength(), 2.0f);
    EXPECT_EQ(floatAnimation->GetAttributeName(), String("General.Brightness"));
    EXPECT_FLOAT_EQ(floatAnimation->Evaluate(1.0f), 3.0f);
    auto* path = RttiCast<PathAnimationResource>(mLoaded[1]);
    ASSERT_NE(path, nullptr);
    ASSERT_EQ(path->GetKeys().GetCount(), 1);
    const PathAnimationResource::TimedPathKey& key = path->GetKeys()[0];
    EXPECT_EQ(key.mTime, 1.0f);
    ExpectNear(key.mPosition, Vector3(1, 2, 3));
    ExpectNear(key.mScale, Vector3(4, 5, 6));
    EXPECT_EQ(key.mRotation, Quaternion::Identity);
}

// The loader measures each key table against the width its keys declare.
TEST_F(ObjectAnimationResourceTest, AKeyTableNarrowerThanItsKeysIsRefusedWithAReport)
{
    CoreFileWriter writer;
    CoreFileWriter::Record& floats = writer.AddRecord("FloatAnimationResource");
    // Declares the width of the base key, which has no value field, for a class whose keys carry a
    // time and a value. Without the refusal, reading a key would run on into the next record.
    floats.AddEntry("Animation.KeyFrames", kRecordArray, SizeWord(1, ObjectAnimationResource::TimedKey::kFileWidth));
    floats.AddObject(1).Set("Animation.KeyFrames",
                            CoreFileValue::Structs({CoreFileData().F32(0.0f), CoreFileData().F32(1.0f)}));
    SystemReportCapture reports;
    // The refusal fails the load as a whole and does not merely leave the key table empty.
    EXPECT_FALSE(Load(writer));
    EXPECT_TRUE(SystemReportCapture::Contains("Animation.KeyFrames"));
}
} // namespace
