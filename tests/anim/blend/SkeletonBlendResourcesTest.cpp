/*
 * Builds trees of blend resources in memory over fake children and checks their lengths, their
 * clean-up after loading and the poses their instances produce. Because a fake child holds its
 * root at a fixed translation, the root of the final pose shows directly which children took part
 * and with what weight. Variables reach a resource through an owner context, looked up by the name
 * stored in the resource, and many cases also run without an owner to pin the fallback. Pose tests
 * follow one order: fill the resource, create an instance for the owner, advance it where
 * variables matter, then evaluate into a freshly reset pose.
 */
#include "anim/blend/SkeletonBlendResources.h"

#include "anim/blend/SkeletonBlendInstances.h"
#include "anim/skeletal/Pose.h"
#include "base/system/ScratchpadStack.h"
#include "core/object/MsgBase.h"
#include "tests/anim/AnimationFakes.h"
#include "tests/anim/FakeSkeletalAnimation.h"
#include "tests/anim/skeletal/SkeletalTestSupport.h"
#include "tests/support/Held.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Returns a new object that nobody holds yet, so callers put it straight into a Held.
FakeSkeletalAnimation* Child(float length, const Vector3& root = Vector3())
{
    auto* animation = new FakeSkeletalAnimation;
    animation->mLength = length;
    animation->mRoot = root;
    return animation;
}

// Serves the record types of several resources, as it needs only SetAnimation and mSpeed. Fields
// such as direction, condition or loop keep their defaults, and tests set them afterwards through
// GetLast or an index.
template <typename Record>
Record Entry(SkeletonBaseAnimationResource* animation, float speed)
{
    Record record;
    record.SetAnimation(animation);
    record.mSpeed = speed;
    return record;
}

// The cast is unchecked, so the caller must name the instance type that this resource really
// makes.
template <typename Instance>
Held<Instance> Create(SkeletonBaseAnimationResource& resource, const AnimationStateContext* owner)
{
    return Held<Instance>(static_cast<Instance*>(resource.CreateInstance(owner)));
}

// The scratchpad is process-wide state reached through static calls, so it is reset on both sides
// of a test to keep one test from seeing what another left there.
class SkeletonBlendTest : public ::testing::Test
{
protected:
    SkeletonBlendTest() { ScratchpadStack::Reset(); }
    ~SkeletonBlendTest() override { ScratchpadStack::Reset(); }

    // As a member it is built before the constructor body and destroyed after the destructor body,
    // so it spans both resets.
    AnimObjectStateGuard mGuard;
};

using TimeMappingInfo = TimeMappedSkeletonAnimationResource::TimeMappingInfo;

TimeMappingInfo Mapping(float key, float time)
{
    TimeMappingInfo entry;
    entry.mKey = key;
    entry.mTime = time;
    return entry;
}

TEST_F(SkeletonBlendTest, AnEmptyTimeMapSpansTheAnimationAndMapsLinearly)
{
    Held<FakeSkeletalAnimation> child(Child(2.0f));
    Held<TimeMappedSkeletonAnimationResource> mapped(new TimeMappedSkeletonAnimationResource);
    mapped->mAnimation.Reset(child.Get());
    EXPECT_EQ(mapped->MapToTime(50.0f), 0.0f); // no table yet
    MsgPostLoad postLoad;
    // With no table given, loading fills in two entries, key 0 at time 0 and key 100 at the
    // child's length, here 2 seconds. The child has to be set before this runs.
    mapped->OnPostLoad(postLoad);
    ASSERT_EQ(mapped->GetTimeMapping().GetCount(), 2);
    EXPECT_EQ(mapped->GetTimeMapping()[0], Mapping(0.0f, 0.0f));
    EXPECT_EQ(mapped->GetTimeMapping()[1], Mapping(100.0f, 2.0f));
    // Between the keys the map is linear: 25 is a quarter of the way to 100 and gives 0.25 * 2 =
    // 0.5. Values outside the keys, such as 150 and -5, take the time of the nearest end.
    const struct
    {
        float mValue;
        float mTime;
    } cases[] = {{50.0f, 1.0f}, {150.0f, 2.0f}, {-5.0f, 0.0f}, {25.0f, 0.5f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mValue);
        EXPECT_FLOAT_EQ(mapped->MapToTime(c.mValue), c.mTime);
    }
}

TEST_F(SkeletonBlendTest, SettingATimeMapSortsClampsAndDropsCrowdedKeys)
{
    Held<FakeSkeletalAnimation> child(Child(2.0f));
    Held<TimeMappedSkeletonAnimationResource> mapped(new TimeMappedSkeletonAnimationResource);
    mapped->mAnimation.Reset(child.Get());
    // The keys go in as 20, 10, 10.0005. Sorted, 10.0005 lies only 0.0005 above 10 and is dropped,
    // which leaves the earlier key with its time of 1. The time 5 at key 20 exceeds the child's 2
    // seconds and is cut to 2.
    Array<TimeMappingInfo> table;
    table.Add(Mapping(20.0f, 5.0f));
    table.Add(Mapping(10.0f, 1.0f));
    table.Add(Mapping(10.0005f, 1.5f));
    mapped->SetTimeMapping(table, 0);
    ASSERT_EQ(mapped->GetTimeMapping().GetCount(), 2);
    EXPECT_EQ(mapped->GetTimeMapping()[0], Mapping(10.0f, 1.0f));
    EXPECT_EQ(mapped->GetTimeMapping()[1], Mapping(20.0f, 2.0f));
    EXPECT_FLOAT_EQ(mapped->MapToTime(0.0f), 1.0f); // below the first key: the first key's time
    // Halfway between keys 10 and 20 the time is halfway between 1 and 2.
    EXPECT_FLOAT_EQ(mapped->MapToTime(15.0f), 1.5f);
}

TEST_F(SkeletonBlendTest, FindSegmentGivesTheRecordBelowAndSnapsNearRecords)
{
    Held<DirectionalAnimationResource> directional(new DirectionalAnimationResource);
    // Both outputs start at values the function must not leave behind, so the checks prove that it
    // writes them even when there are no records.
    int index = -1;
    float fraction = -1.0f;
    directional->FindSegment(10.0f, index, fraction); // no records
    EXPECT_EQ(index, 0);
    EXPECT_EQ(fraction, 0.0f);
    for (float direction : {-90.0f, 0.0f, 90.0f})
    {
        DirectionalAnimationResource::AnimationInfo record;
        record.mDirection = direction;
        directional->mAnimations.Add(record);
    }
    // 45 lies between record 1 at 0 degrees and record 2 at 90, hence index 1 and fraction 0.5.
    // Values beyond either end give that end with fraction 0. 89.95 is close enough to 90 to snap
    // up to record 2, and 0.05 snaps down to record 1, so a caller sees fraction 0 and needs one
    // child instead of two.
    const struct
    {
        float mValue;
        int mIndex;
        float mFraction;
    } cases[] = {{45.0f, 1, 0.5f}, {-100.0f, 0, 0.0f}, {100.0f, 2, 0.0f}, {89.95f, 2, 0.0f},
                 {0.05f, 1, 0.0f}, {-90.0f, 0, 0.0f},  {0.0f, 1, 0.0f},   {-45.0f, 0, 0.5f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mValue);
        directional->FindSegment(c.mValue, index, fraction);
        EXPECT_EQ(index, c.mIndex);
        EXPECT_FLOAT_EQ(fraction, c.mFraction);
    }
}

TEST_F(SkeletonBlendTest, LengthsFollowEachKindsRule)
{
    Held<FakeSkeletalAnimation> oneSecond(Child(1.0f));
    Held<FakeSkeletalAnimation> threeSeconds(Child(3.0f));

    Held<SequentialSkeletonAnimationResource> sequence(new SequentialSkeletonAnimationResource);
    sequence->mAnimations.Add(Entry<SequentialSkeletonAnimationResource::AnimationInfo>(oneSecond.Get(), 2.0f));
    sequence->mAnimations.Add(Entry<SequentialSkeletonAnimationResource::AnimationInfo>(threeSeconds.Get(), -1.0f));
    // Each child counts its length over the size of its speed: 1 / 2 + 3 / 1 = 3.5. The negative
    // speed adds time like a positive one.
    EXPECT_FLOAT_EQ(sequence->GetLengthFor(nullptr), 3.5f);
    // Without the owner form the length is 0, since the plain call does not add up the children.
    EXPECT_EQ(sequence->GetLength(), 0.0f);

    Held<PartialSkeletonAnimationResource> partial(new PartialSkeletonAnimationResource);
    partial->mAnimation.Reset(threeSeconds.Get());
    partial->mSpeed = 2.0f;
    // The speed of 2 does not shorten a partial layer's length; it stays the child's 3 seconds.
    EXPECT_FLOAT_EQ(partial->GetLengthFor(nullptr), 3.0f);

    Held<CompositeSkeletonAnimationResource> composite(new CompositeSkeletonAnimationResource);
    composite->mAnimationInfo.Add(Entry<CompositeSkeletonAnimationResource::AnimationInfo>(oneSecond.Get(), 1.0f));
    composite->mAnimationInfo.Add(Entry<CompositeSkeletonAnimationResource::AnimationInfo>(threeSeconds.Get(), 0.5f));
    composite->mBaseAnimationIndex = 1;
    // The base record alone sets the length: record 1 gives 3 / 0.5 = 6, and the one-second record
    // has no say.
    EXPECT_FLOAT_EQ(composite->GetLengthFor(nullptr), 6.0f);
    composite->mBaseAnimationIndex = 7; // outside the records
    EXPECT_EQ(composite->GetLengthFor(nullptr), 0.0f);

    Held<DifferenceAnimationResource> difference(new DifferenceAnimationResource);
    EXPECT_EQ(difference->GetLengthFor(nullptr), 0.0f); // no animation yet
    // Only the first animation is filled in, and it is enough for a length: 3 over the size of -3
    // is 1.
    difference->mAnimation1 = Entry<DifferenceAnimationResource::AnimationInfo>(threeSeconds.Get(), -3.0f);
    EXPECT_FLOAT_EQ(difference->GetLengthFor(nullptr), 1.0f);
}

TEST_F(SkeletonBlendTest, ADirectionalLengthBlendsTheNeighboursAtTheOwnersDirection)
{
    Held<FakeSkeletalAnimation> oneSecond(Child(1.0f));
    Held<FakeSkeletalAnimation> threeSeconds(Child(3.0f));
    Held<DirectionalAnimationResource> directional(new DirectionalAnimationResource);
    directional->mDirectionalSource = "heading";
    // Entry leaves the direction at its default, so it is set on the record just added. The
    // records go in by rising direction, 0 and then 90.
    for (auto [animation, direction] : {std::pair{oneSecond.Get(), 0.0f}, std::pair{threeSeconds.Get(), 90.0f}})
    {
        directional->mAnimations.Add(Entry<DirectionalAnimationResource::AnimationInfo>(animation, 1.0f));
        directional->mAnimations.GetLast().mDirection = direction;
    }
    FakeStateContext owner;
    owner.SetVariableNames({"heading"});
    owner.mVariables = {45.0f};
    // At 45 degrees the two lengths are mixed half and half: 1 + 0.5 * (3 - 1) = 2.
    EXPECT_FLOAT_EQ(directional->GetLengthFor(&owner), 2.0f);
    // With no owner there is no heading to read, and the result is the length of the record at 0
    // degrees.
    EXPECT_FLOAT_EQ(directional->GetLengthFor(nullptr), 1.0f);
}

TEST_F(SkeletonBlendTest, PostLoadDropsRecordsWithoutAnimationAndKeepsTheLastReference)
{
    Held<FakeSkeletalAnimation> walk(Child(1.0f));
    Held<DirectionalAnimationResource> directional(new DirectionalAnimationResource);
    // All three records are marked as the reference, and the middle one has no animation. Loading
    // must drop the middle one and leave the mark on the last survivor alone.
    for (SkeletonBaseAnimationResource* animation :
         {static_cast<SkeletonBaseAnimationResource*>(walk.Get()), static_cast<SkeletonBaseAnimationResource*>(nullptr),
          static_cast<SkeletonBaseAnimationResource*>(walk.Get())})
    {
        directional->mAnimations.Add(Entry<DirectionalAnimationResource::AnimationInfo>(animation, 1.0f));
        directional->mAnimations.GetLast().mReference = true;
    }
    MsgPostLoad postLoad;
    directional->OnPostLoad(postLoad);
    ASSERT_EQ(directional->mAnimations.GetCount(), 2);
    EXPECT_FALSE(directional->mAnimations[0].mReference);
    EXPECT_TRUE(directional->mAnimations[1].mReference);
    Held<DirectionalAnimationInstance> instance = Create<DirectionalAnimationInstance>(*directional.Get(), nullptr);
    EXPECT_TRUE(instance->IsAdditive());
    // The index counts records after the drop: the last one stood at 2 in the list as built and at
    // 1 now.
    EXPECT_EQ(instance->mReferenceIndex, 1);

    Held<SequentialSkeletonAnimationResource> sequence(new SequentialSkeletonAnimationResource);
    sequence->mAnimations.Add(Entry<SequentialSkeletonAnimationResource::AnimationInfo>(nullptr, 1.0f));
    sequence->OnPostLoad(postLoad);
    EXPECT_TRUE(sequence->mAnimations.IsEmpty());
    // A list that ends up empty also gives its storage back.
    EXPECT_EQ(sequence->mAnimations.GetCapacity(), 0);
}

TEST_F(SkeletonBlendTest, CompositeLayersNeedAnOwnerAndAnAlwaysConditionOrASetVariable)
{
    Held<FakeSkeletalAnimation> base(Child(1.0f));
    Held<FakeSkeletalAnimation> layer(Child(1.0f));
    Held<CompositeSkeletonAnimationResource> composite(new CompositeSkeletonAnimationResource);
    // The first record is the base and plays without an owner or a condition; the four added below
    // are the conditional layers, at entries 1 to 4.
    composite->mAnimationInfo.Add(Entry<CompositeSkeletonAnimationResource::AnimationInfo>(base.Get(), 1.0f));
    const char* conditions[] = {"Always", "aiming", "crouching", "missing"};
    for (const char* condition : conditions)
    {
        composite->mAnimationInfo.Add(Entry<CompositeSkeletonAnimationResource::AnimationInfo>(layer.Get(), 1.0f));
        composite->mAnimationInfo.GetLast().mCondition = condition;
    }
    {
        SCOPED_TRACE("no owner");
        Held<CompositeSkeletonAnimationInstance> instance =
            Create<CompositeSkeletonAnimationInstance>(*composite.Get(), nullptr);
        // Layers that do not play still have an entry with a null child, so entry and record
        // indices stay the same.
        ASSERT_EQ(instance->mEntries.GetCount(), 5);
        EXPECT_NE(instance->mEntries[0].mChild, nullptr);
        // Without an owner even the layer marked Always is not made.
        for (int i = 1; i < 5; ++i)
        {
            EXPECT_EQ(instance->mEntries[i].mChild, nullptr) << i;
        }
    }
    {
        SCOPED_TRACE("an owner without variables");
        FakeStateContext owner;
        Held<CompositeSkeletonAnimationInstance> instance =
            Create<CompositeSkeletonAnimationInstance>(*composite.Get(), &owner);
        EXPECT_NE(instance->mEntries[1].mChild, nullptr);
        // A layer with the condition Always is tied to no variable, which is stored as -1.
        EXPECT_EQ(instance->mEntries[1].mVariable, -1);
        EXPECT_EQ(instance->mEntries[2].mChild, nullptr);
    }
    {
        SCOPED_TRACE("variables set and clear");
        FakeStateContext owner;
        owner.SetVariableNames({"aiming", "crouching"});
        owner.mVariables = {1.0f, 0.0f};
        Held<CompositeSkeletonAnimationInstance> instance =
            Create<CompositeSkeletonAnimationInstance>(*composite.Get(), &owner);
        // The base, Always and aiming (1) play. Crouching is known but 0, and missing is a name
        // the owner does not have; both count as switched off.
        const bool made[] = {true, true, true, false, false};
        for (int i = 0; i < 5; ++i)
        {
            EXPECT_EQ(instance->mEntries[i].mChild != nullptr, made[i]) << i;
        }
        // A layer switched off is dropped on the next advance and made anew when switched on again.
        owner.mVariables = {0.0f, 1.0f};
        // Conditions are read again on each advance. Aiming falls to 0 and loses its child,
        // crouching rises to 1 and gets one, at entries 2 and 3.
        instance->Advance(&owner, 0.1f);
        EXPECT_EQ(instance->mEntries[2].mChild, nullptr);
        EXPECT_NE(instance->mEntries[3].mChild, nullptr);
    }
}

TEST_F(SkeletonBlendTest, TheUpperOfTwoCompositeLayersOnTheSameBonesWins)
{
    // One bone in one bone set, and children that write every set, so the layers compete for the
    // same root.
    Held<Skeleton> skeleton(MakeSkeleton({{"Root", "", kBoneRotTrans}}, {"Body=Root"}));
    Held<FakeSkeletalAnimation> base(Child(1.0f, Vector3(1, 0, 0)));
    Held<FakeSkeletalAnimation> lower(Child(1.0f, Vector3(2, 0, 0)));
    Held<FakeSkeletalAnimation> upper(Child(1.0f, Vector3(3, 0, 0)));
    Held<CompositeSkeletonAnimationResource> composite(new CompositeSkeletonAnimationResource);
    for (FakeSkeletalAnimation* animation : {base.Get(), lower.Get(), upper.Get()})
    {
        // The records keep their default condition, which has to let a layer play when there is an
        // owner; otherwise the base's 1 would show in place of 3.
        composite->mAnimationInfo.Add(Entry<CompositeSkeletonAnimationResource::AnimationInfo>(animation, 1.0f));
    }
    FakeStateContext owner;
    // No advance is needed before evaluating, as the children hold their translation whatever
    // their time.
    Held<CompositeSkeletonAnimationInstance> instance =
        Create<CompositeSkeletonAnimationInstance>(*composite.Get(), &owner);
    Pose pose;
    pose.SetSkeleton(skeleton.Get(), true);
    pose.Reset();
    // The returned mask must not be 0, or the composite would claim to have written no bones.
    EXPECT_NE(instance->Evaluate(pose, 0), 0u);
    ExpectNear(pose.GetRootRecord()->mTranslation, Vector3(3, 0, 0));
}

TEST_F(SkeletonBlendTest, APartialLayerWeighsItsBonesByTheBlendVariable)
{
    Held<Skeleton> skeleton(MakeSkeleton({{"Root", "", kBoneRotTrans}}, {"Body=Root"}));
    Held<FakeSkeletalAnimation> child(Child(1.0f, Vector3(4, 0, 0)));
    Held<PartialSkeletonAnimationResource> partial(new PartialSkeletonAnimationResource);
    partial->mAnimation.Reset(child.Get());
    partial->mBlendAmountSource = "weight";
    FakeStateContext owner;
    owner.SetVariableNames({"weight"});
    // The reset pose has its root at 0, so the weight scales the child's 4 directly: 0.25 * 4 = 1.
    // Weight 0 leaves the root alone and weight 1 takes the child fully.
    const struct
    {
        float mWeight;
        float mX;
    } cases[] = {{0.0f, 0.0f}, {1.0f, 4.0f}, {0.25f, 1.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mWeight);
        owner.mVariables = {c.mWeight};
        // A new instance and a new pose for each case keep an earlier weight from carrying over.
        Held<PartialSkeletonAnimationInstance> instance =
            Create<PartialSkeletonAnimationInstance>(*partial.Get(), &owner);
        instance->Advance(&owner, 0.1f);
        Pose pose;
        pose.SetSkeleton(skeleton.Get(), true);
        pose.Reset();
        instance->Evaluate(pose, 0);
        EXPECT_NEAR(pose.GetRootRecord()->mTranslation.x, c.mX, 1e-5f);
    }
}

TEST_F(SkeletonBlendTest, ASequenceStaysOnALoopingChildOnceItGetsThere)
{
    Held<FakeSkeletalAnimation> first(Child(1.0f));
    Held<FakeSkeletalAnimation> second(Child(1.0f));
    Held<FakeSkeletalAnimation> third(Child(1.0f));
    Held<SequentialSkeletonAnimationResource> sequence(new SequentialSkeletonAnimationResource);
    for (FakeSkeletalAnimation* animation : {first.Get(), second.Get(), third.Get()})
    {
        sequence->mAnimations.Add(Entry<SequentialSkeletonAnimationResource::AnimationInfo>(animation, 1.0f));
    }
    // The middle child loops, so the third can never be reached by time.
    sequence->mAnimations[1].mLoop = true;
    Held<SequentialSkeletonAnimationInstance> instance =
        Create<SequentialSkeletonAnimationInstance>(*sequence.Get(), nullptr);
    // The first child fills 0 to 1 second. At 2.5 the third child would be due, but the looping
    // second one holds the sequence at index 1, and still does at 10.
    const struct
    {
        float mTime;
        int mSegment;
    } cases[] = {{0.5f, 0}, {1.5f, 1}, {2.5f, 1}, {10.0f, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mTime);
        EXPECT_EQ(instance->Segment(c.mTime), c.mSegment);
    }
    sequence->mAnimations[1].mLoop = false;
    // The flag is changed on the resource and a fresh instance is made, so the check does not
    // depend on when an instance reads it. With no loop, 2.5 falls in the third child, and 10,
    // past the end, stays on the last.
    Held<SequentialSkeletonAnimationInstance> plain =
        Create<SequentialSkeletonAnimationInstance>(*sequence.Get(), nullptr);
    EXPECT_EQ(plain->Segment(2.5f), 2);
    EXPECT_EQ(plain->Segment(10.0f), 2);
}

// A sequence listing itself three times, reached through a partial layer: lengths and instances stop at the nesting
// limit with one report per call, rather than overflowing the stack or branching without end.
TEST_F(SkeletonBlendTest, AChildLeadingBackToItsParentIsReportedOnceAndCut)
{
    Held<FakeSkeletalAnimation> leaf(Child(1.0f));
    Held<SequentialSkeletonAnimationResource> sequence(new SequentialSkeletonAnimationResource);
    Held<PartialSkeletonAnimationResource> partial(new PartialSkeletonAnimationResource);
    partial->mAnimation.Reset(sequence.Get());
    // The leaf comes first, so the length is at least its 1 second however early the nesting is
    // cut.
    sequence->mAnimations.Add(Entry<SequentialSkeletonAnimationResource::AnimationInfo>(leaf.Get(), 1.0f));
    // Three links back triple the paths on each round through the sequence: eight rounds already
    // give 3 to the power 8, or 6561. A depth limit alone would report at the end of a great many
    // paths, hence the check for exactly one report.
    for (int i = 0; i < 3; ++i)
    {
        sequence->mAnimations.Add(Entry<SequentialSkeletonAnimationResource::AnimationInfo>(partial.Get(), 1.0f));
    }
    SystemReportCapture reports;
    const float length = partial->GetLengthFor(nullptr);
    EXPECT_TRUE(std::isfinite(length));
    EXPECT_GE(length, 1.0f);
    EXPECT_EQ(SystemReportCapture::Reports().size(), 1u);
    EXPECT_TRUE(SystemReportCapture::Contains("nested more than 16 deep"));
    // Clears the report of the length call, so the count below belongs to creating the instance.
    SystemReportCapture::Clear();
    {
        Held<PartialSkeletonAnimationInstance> instance =
            Create<PartialSkeletonAnimationInstance>(*partial.Get(), nullptr);
        // The tree is cut at the limit, not refused: the outermost instance still exists.
        EXPECT_TRUE(instance.Get() != nullptr);
    }
    EXPECT_EQ(SystemReportCapture::Reports().size(), 1u);
    // A tree within the limit is untouched afterwards.
    SystemReportCapture::Clear();
    // Keeps the leaf and removes the links back, which also breaks the loop before the Held
    // objects let go. The clean result afterwards shows that the earlier cut left no nesting depth
    // behind.
    sequence->mAnimations.SetCount(1);
    EXPECT_FLOAT_EQ(partial->GetLengthFor(nullptr), 1.0f);
    EXPECT_TRUE(SystemReportCapture::Reports().empty());
}
} // namespace

namespace
{
TEST_F(SkeletonBlendTest, ADirectionalAnimationPlaysOnlyTheChildrenItsDirectionNeeds)
{
    Held<Skeleton> skeleton(MakeSkeleton({{"Root", "", kBoneRotTrans}}, {"Body=Root"}));
    Held<FakeSkeletalAnimation> left(Child(1.0f, Vector3(-4, 0, 0)));
    Held<FakeSkeletalAnimation> ahead(Child(1.0f, Vector3(0, 4, 0)));
    Held<FakeSkeletalAnimation> right(Child(1.0f, Vector3(4, 0, 0)));
    Held<DirectionalAnimationResource> directional(new DirectionalAnimationResource);
    directional->mDirectionalSource = "heading";
    const float directions[] = {-90.0f, 0.0f, 90.0f};
    FakeSkeletalAnimation* animations[] = {left.Get(), ahead.Get(), right.Get()};
    for (int i = 0; i < 3; ++i)
    {
        directional->mAnimations.Add(Entry<DirectionalAnimationResource::AnimationInfo>(animations[i], 1.0f));
        directional->mAnimations.GetLast().mDirection = directions[i];
    }
    // At 0 only the middle child is made, and 0.05 snaps to it, so its neighbour is not made for a
    // tiny share. At 45 the middle and right children mix half and half: half of (0, 4, 0) plus
    // half of (4, 0, 0) is (2, 2, 0).
    const struct
    {
        float mHeading;
        int mMade[3];
        Vector3 mRoot;
    } cases[] = {
        {0.0f, {0, 1, 0}, Vector3(0, 4, 0)},
        {0.05f, {0, 1, 0}, Vector3(0, 4, 0)},
        {45.0f, {0, 1, 1}, Vector3(2, 2, 0)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mHeading);
        FakeStateContext owner;
        owner.SetVariableNames({"heading"});
        owner.mVariables = {c.mHeading};
        // The counters run on for the life of a child, across cases, so the test compares against
        // their values from before this instance. Counting after the advance also catches children
        // made late.
        const int before[] = {left->mCreated, ahead->mCreated, right->mCreated};
        Held<DirectionalAnimationInstance> instance = Create<DirectionalAnimationInstance>(*directional.Get(), &owner);
        instance->Advance(&owner, 0.1f);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(animations[i]->mCreated - before[i], c.mMade[i]) << i;
        }
        Pose pose;
        pose.SetSkeleton(skeleton.Get(), true);
        pose.Reset();
        instance->Evaluate(pose, 0);
        ExpectNear(pose.GetRootRecord()->mTranslation, c.mRoot);
    }
}

TEST_F(SkeletonBlendTest, ADifferenceTakesTheSecondPoseFromTheFirst)
{
    Held<Skeleton> skeleton(MakeSkeleton({{"Root", "", kBoneRotTrans}}, {"Body=Root"}));
    // The two roots share y = 1, so the difference must be (5 - 2, 1 - 1, 0) = (3, 0, 0).
    Held<FakeSkeletalAnimation> first(Child(1.0f, Vector3(5, 1, 0)));
    Held<FakeSkeletalAnimation> second(Child(2.0f, Vector3(2, 1, 0)));
    Held<DifferenceAnimationResource> difference(new DifferenceAnimationResource);
    difference->mAnimation1 = Entry<DifferenceAnimationResource::AnimationInfo>(first.Get(), 1.0f);
    difference->mAnimation2 = Entry<DifferenceAnimationResource::AnimationInfo>(second.Get(), 1.0f);
    Held<DifferenceAnimationInstance> instance = Create<DifferenceAnimationInstance>(*difference.Get(), nullptr);
    // A quarter second is 0.25 of the one-second first child; the same fraction of the two-second
    // child is 0.5.
    instance->Advance(nullptr, 0.25f);
    EXPECT_FLOAT_EQ(instance->mSecond->GetTime(), 0.5f); // kept at the first child's fraction
    Pose pose;
    pose.SetSkeleton(skeleton.Get(), true);
    pose.Reset();
    instance->Evaluate(pose, 0);
    ExpectNear(pose.GetRootRecord()->mTranslation, Vector3(3, 0, 0));
}

TEST_F(SkeletonBlendTest, ATimeMappedAnimationStandsWhereItsVariableMapsIt)
{
    Held<FakeSkeletalAnimation> child(Child(2.0f));
    Held<TimeMappedSkeletonAnimationResource> mapped(new TimeMappedSkeletonAnimationResource);
    mapped->mAnimation.Reset(child.Get());
    mapped->mTimeMappingSource = "lean";
    // An empty table is replaced at once by the full span, keys 0 to 100 over 0 to 2 seconds, so
    // no post-load message is needed here.
    mapped->SetTimeMapping(Array<TimeMappingInfo>(), 0);
    FakeStateContext owner;
    owner.SetVariableNames({"lean"});
    // 25 maps to 0.5, and 500 is held at the last key's 2 seconds. Without an owner the variable
    // is not read: the child stands at 1.0, the middle of its length.
    const struct
    {
        const AnimationStateContext* mOwner;
        float mLean;
        float mChildTime;
    } cases[] = {{&owner, 25.0f, 0.5f}, {&owner, 500.0f, 2.0f}, {nullptr, 25.0f, 1.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mLean);
        owner.mVariables = {c.mLean};
        Held<TimeMappedSkeletonAnimationInstance> instance =
            Create<TimeMappedSkeletonAnimationInstance>(*mapped.Get(), c.mOwner);
        // The step size does not show in the result, because the child's time is set from the
        // variable and not added up.
        instance->Advance(c.mOwner, 0.01f);
        EXPECT_FLOAT_EQ(instance->mChild->GetTime(), c.mChildTime);
    }
}
} // namespace
