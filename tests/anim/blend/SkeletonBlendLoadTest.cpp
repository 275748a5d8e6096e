/*
 * Writes small object files in memory, loads them through the fixture and checks which records the
 * blend resources keep and how their fields arrive. The first two tests put the same two children
 * at the front of the file, so the resource under test is object 3 and sits at index 2 of the
 * loaded list. The last test feeds tables whose declared record width is too small and looks for a
 * report that names the attribute.
 */
#include "anim/blend/SkeletonBlendResources.h"

#include "anim/AnimLibrary.h"
#include "tests/anim/AnimTestSupport.h"
#include "tests/anim/AnimationFakes.h"
#include "tests/anim/FakeSkeletalAnimation.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>

namespace
{
using namespace CoreFileType;

class SkeletonBlendLoadTest : public AnimObjectFileTest
{
protected:
    // The writer names classes by text, so the two fakes have to be registered beside the
    // library's own classes before a file naming them is loaded.
    SkeletonBlendLoadTest()
    {
        RegisterAnim();
        ClassRegistry::RegisterClass(&FakeSkeletalAnimation::StaticClassDescriptor);
        ClassRegistry::RegisterClass(&FakeAnimation::StaticClassDescriptor);
    }

    // Object 1 a skeletal animation, object 2 an animation of another family.
    static void AddChildren(CoreFileWriter& writer)
    {
        writer.AddRecord("FakeSkeletalAnimation").AddObject(1);
        writer.AddRecord("FakeAnimation").AddObject(2);
    }

    // Gives null both for an index past the end and for an object of another class, so callers
    // assert on the result before using it.
    template <typename T>
    T* Loaded(int index)
    {
        return index < mLoaded.GetCount() ? RttiCast<T>(mLoaded[index]) : nullptr;
    }
};

// Writes the fields in file order: reference, condition, speed, four flag bytes and a four-byte
// bone set word. The flag bytes 1, 0, 1, 0 come back as two set and two clear flags. The explicit
// length of 4 matters, since a string built from the literal alone would end at its first zero
// byte.
CoreFileData CompositeRecord(const CoreFileReference& animation, const char* condition, float speed)
{
    return CoreFileData().Reference(animation).String(condition).F32(speed).U8(1).U8(0).U8(1).U8(0).Bytes(
        std::string("\x06\x00\x00\x00", 4));
}

TEST_F(SkeletonBlendLoadTest, CompositeRecordsComeFromTheFileAndEmptyOnesTakeTheListsAnimations)
{
    CoreFileWriter writer;
    AddChildren(writer);
    CoreFileWriter::Record& composites = writer.AddRecord("CompositeSkeletonAnimationResource");
    composites
        .AddEntry("Animation.AnimationInfo", kRecordArray,
                  SizeWord(1, CompositeSkeletonAnimationResource::AnimationInfo::kFileWidth))
        .AddEntry("Animation.Animations", kResourceReferenceList, SizeWord(4, 4));
    // Record 0 names object 1 itself, while record 1 names nothing. Slot 1 of the separate list
    // holds object 1, so both records must end up with the same animation, and the empty slot 0
    // must not wipe the reference record 0 already has.
    composites.AddObject(3)
        .Set("Animation.AnimationInfo",
             CoreFileValue::Structs({CompositeRecord(CoreFileReference::Local(1), "Always", 2.0f),
                                     CompositeRecord(CoreFileReference::None(), "aiming", 0.5f)}))
        .Set("Animation.Animations",
             CoreFileValue::References({CoreFileReference::None(), CoreFileReference::Local(1)}));
    ASSERT_TRUE(Load(writer));
    auto* animation = Loaded<FakeSkeletalAnimation>(0);
    auto* composite = Loaded<CompositeSkeletonAnimationResource>(2);
    ASSERT_NE(composite, nullptr);
    ASSERT_EQ(composite->mAnimationInfo.GetCount(), 2);
    const CompositeSkeletonAnimationResource::AnimationInfo& base = composite->mAnimationInfo[0];
    EXPECT_EQ(base.GetAnimation(), animation);
    EXPECT_EQ(base.mCondition, String("Always"));
    EXPECT_EQ(base.mSpeed, 2.0f);
    EXPECT_TRUE(base.mSync);
    EXPECT_FALSE(base.mAdditive);
    EXPECT_TRUE(base.mLoop);
    EXPECT_FALSE(base.mCompensateRoot);
    // The bytes 06 00 00 00 read lowest byte first give 6.
    EXPECT_EQ(base.mBoneSetFlags, 6);
    EXPECT_EQ(composite->mAnimationInfo[1].GetAnimation(), animation);
    EXPECT_EQ(composite->mAnimationInfo[1].mCondition, String("aiming"));
}

TEST_F(SkeletonBlendLoadTest, SequenceRecordsNamingNoSkeletalAnimationAreDropped)
{
    CoreFileWriter writer;
    AddChildren(writer);
    CoreFileWriter::Record& sequences = writer.AddRecord("SequentialSkeletonAnimationResource");
    sequences.AddEntry("Animation.Animations", kRecordArray,
                       SizeWord(1, SequentialSkeletonAnimationResource::AnimationInfo::kFileWidth));
    auto record = [](const CoreFileReference& animation, float speed, uint8_t loop)
    { return CoreFileData().Reference(animation).F32(speed).U8(loop).U8(0).U8(0).U8(0); };
    // Three records go in: one naming an animation of the wrong family, one good, one naming
    // nothing. The good one stands in the middle, so dropping has to work on both sides of it.
    sequences.AddObject(3).Set("Animation.Animations",
                               CoreFileValue::Structs({record(CoreFileReference::Local(2), 1.0f, 0),
                                                       record(CoreFileReference::Local(1), -2.0f, 1),
                                                       record(CoreFileReference::None(), 1.0f, 0)}));
    SystemReportCapture reports;
    ASSERT_TRUE(Load(writer));
    auto* sequence = Loaded<SequentialSkeletonAnimationResource>(2);
    ASSERT_NE(sequence, nullptr);
    ASSERT_EQ(sequence->mAnimations.GetCount(), 1);
    EXPECT_EQ(sequence->mAnimations[0].GetAnimation(), Loaded<FakeSkeletalAnimation>(0));
    // The sign of the speed survives loading; -2 is not turned into 2.
    EXPECT_EQ(sequence->mAnimations[0].mSpeed, -2.0f);
    EXPECT_TRUE(sequence->mAnimations[0].mLoop);
}

TEST_F(SkeletonBlendLoadTest, RecordTablesNarrowerThanTheirRecordsAreRefusedWithAReport)
{
    const struct
    {
        const char* mClass;
        const char* mAttribute;
    } cases[] = {{"DirectionalAnimationResource", "Animation.Animations"},
                 {"TimeMappedSkeletonAnimationResource", "Animation.TimeMapping"},
                 {"CompositeSkeletonAnimationResource", "Animation.AnimationInfo"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mClass);
        CoreFileWriter writer;
        CoreFileWriter::Record& records = writer.AddRecord(c.mClass);
        // Declares four bytes per record, room for a single float, which is less than any of the
        // three record types needs.
        records.AddEntry(c.mAttribute, kRecordArray, SizeWord(1, 4));
        records.AddObject(1).Set(c.mAttribute, CoreFileValue::Structs({CoreFileData().F32(1.0f)}));
        SystemReportCapture reports;
        // The result of the load is left open here; what counts is the report naming the
        // attribute.
        Load(writer);
        EXPECT_TRUE(SystemReportCapture::Contains(c.mAttribute));
        // The list belongs to the fixture and outlives the loop body, so it is emptied before the
        // next case loads into it.
        mLoaded.Clear(false);
    }
}
} // namespace
