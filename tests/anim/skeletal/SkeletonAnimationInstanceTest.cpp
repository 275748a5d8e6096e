/*
 * Samples skeletal animations through an instance and compares the resulting pose with expected
 * transforms, both for small skeletons built in code and for a packed figure read from a file. The
 * usual path is bone map and tracks into a resource, CreateInstance from that, then Evaluate into
 * a Pose that was given its skeleton and Reset beforehand. Other tests follow the instance's own
 * state: time, speed, play state and root motion. The last one compares sampling with kept decoded
 * keys to fresh decodes, bit by bit. The scratchpad stack is shared by the tests, so the fixture
 * resets it around each one.
 */
#include "anim/skeletal/SkeletonAnimationInstance.h"

#include "anim/AnimLibrary.h"
#include "anim/skeletal/Pose.h"
#include "base/system/ScratchpadStack.h"
#include "tests/anim/skeletal/SkeletalAnimationTestSupport.h"
#include "tools/animpack/BoneChainFigure.h"
#include "tools/animpack/SkeletalScene.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace
{

// All 32 channel bits. It serves as a mask that admits everything and as the result expected from
// Evaluate when a mapped animation is sampled with nothing excluded.
constexpr uint32_t kAll = 0xffffffffu;

// The instance a keyed resource made.
SkeletonAnimationInstance* AsSkeletal(AnimationInstance* instance)
{
    // The cast is unchecked, so the instance must come from a SkeletonAnimationResource, as it
    // does at each call here.
    return static_cast<SkeletonAnimationInstance*>(instance);
}

// Objects made in code or read from files; the poses' blocks from an empty scratchpad stack.
class SkeletonAnimationInstanceTest : public AnimObjectFileTest
{
protected:
    // The reset in the constructor gives each test an empty stack whatever ran before it. The one
    // in the destructor comes after the test body has returned, when the poses local to it are
    // already destroyed.
    SkeletonAnimationInstanceTest() { ScratchpadStack::Reset(); }
    ~SkeletonAnimationInstanceTest() override { ScratchpadStack::Reset(); }
};

void ExpectRotation(const Quaternion& actual, const keytrack::Quat& expected, float tolerance)
{
    // The comparison is by distance between rotations rather than by component, and a NaN distance
    // fails because it is not less than or equal to anything.
    EXPECT_LE(keytrack::RotationDistance(ToQuat(actual), expected), tolerance)
        << actual.x << " " << actual.y << " " << actual.z << " " << actual.w;
}

void ExpectVector(const Vector3& actual, const Vector3& expected, float tolerance)
{
    // A tolerance of 0 is allowed and demands equal components; the test of the missing tracks
    // uses it for an untouched scale.
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Root (RotTrans), Hinge (Axis), Spine (Rot), Hand (Full); the hand alone in the second bone set.
Skeleton* FourKinds()
{
    // One bone of each kind means that each bone is slot 0 of its own section of the channels. The
    // bone sets give the mask bits in order: Root, Hinge and Spine share 0x1, and Hand is 0x2.
    return MakeSkeleton({{"Root", "", kBoneRotTrans},
                         {"Hinge", "Root", kBoneAxis},
                         {"Spine", "Root", kBoneRot, Vector3(0, 0, 1)},
                         {"Hand", "Spine", kBoneFull}},
                        {"Body=Root Hinge Spine", "Hand=Hand"});
}

// These two turns and the hand's differ in axis and angle, so a track written into the wrong
// section shows up as a wrong rotation.
const keytrack::Quat kSpineTurn = TurnAbout(1, 0, 0, 0.5f);
const keytrack::Quat kRootTurn = TurnAbout(0, 0, 1, -1.0f);

// Constant tracks for the four bones, named in another order than the bones.
SkeletonAnimationResource* FourKindAnimation(SkeletonAnimationBoneMap* map)
{
    // Tracks pair with the names of the bone map by index, so the map passed in must list Spine,
    // Hinge, Hand, Root in this order. A single key at time 0 makes the result independent of the
    // sampling time.
    return MakeAnimation(map, {
                                  TransformTrack({{0.0f}, {kSpineTurn}, {}, {}}),
                                  FloatTrack({{0.0f}, {0.75f}}),
                                  TransformTrack({{0.0f}, {TurnAbout(0, 1, 0, 1.0f)}, {{1, 2, 3}}, {{2, 2, 2}}}),
                                  TransformTrack({{0.0f}, {kRootTurn}, {{0.25f, 0.0f, -0.5f}}, {}}),
                              });
}

} // namespace

TEST_F(SkeletonAnimationInstanceTest, EvaluateSamplesEachTrackIntoItsBonesSection)
{
    Held<Skeleton> skeleton(FourKinds());
    Held<SkeletonAnimationBoneMap> map(MakeNamedMap({"Spine", "Hinge", "Hand", "Root"}));
    Held<SkeletonAnimationResource> animation(FourKindAnimation(map.Get()));
    Held<SkeletonAnimationInstance> instance(AsSkeletal(animation->CreateInstance(nullptr)));
    Pose pose;
    pose.SetSkeleton(skeleton.Get(), true);
    pose.Reset();
    EXPECT_EQ(instance->Evaluate(pose, 0), kAll);

    // Slots count within a kind, not within the skeleton: Hand is the fourth bone but the first of
    // kind Full, hence GetFull(0).
    const PoseChannelBlock& channels = pose.GetChannels();
    EXPECT_NEAR(*channels.GetAxis(0), 0.75f, 1e-4f);
    ExpectRotation(channels.GetRot(0)->mRotation, kSpineTurn, 1e-3f);
    ExpectRotation(channels.GetRotTrans(0)->mRotation, kRootTurn, 1e-3f);
    ExpectVector(channels.GetRotTrans(0)->mTranslation, Vector3(0.25f, 0.0f, -0.5f), 1e-3f);
    ExpectRotation(channels.GetFull(0)->mRotation, TurnAbout(0, 1, 0, 1.0f), 1e-3f);
    ExpectVector(channels.GetFull(0)->mTranslation, Vector3(1, 2, 3), 1e-3f);
    ExpectVector(channels.GetFull(0)->mScale, Vector3(2, 2, 2), 1e-3f);
}

TEST_F(SkeletonAnimationInstanceTest, MasksDecideWhatIsWrittenAndReset)
{
    Held<Skeleton> skeleton(FourKinds());
    Held<SkeletonAnimationBoneMap> map(MakeNamedMap({"Spine", "Hinge", "Hand", "Root"}));
    Held<SkeletonAnimationResource> animation(FourKindAnimation(map.Get()));
    Held<SkeletonAnimationResource> unmapped(MakeAnimation(nullptr, {}));
    const float kSentinel = 9.0f;
    // One row of the table. The bits that matter are the channel mask without the exclusion: 0x2
    // without 0x2 leaves 0, kAll without 0x2 leaves ~0x2, and 0x2 without 0 leaves 0x2.
    struct Case
    {
        const char* mName;
        SkeletonAnimationResource* mAnimation;
        uint32_t mChannels;
        uint32_t mExclusion;
        // The mask Evaluate should return. It can be 0 even though bones were reset, as in the row
        // without a bone map.
        uint32_t mWritten;
        bool mHandReset;
        bool mHandSampled;
    };
    std::vector<Case> cases = {
        // Everything the channel mask allows is excluded: the pose is not even reset.
        {"fully excluded", animation.Get(), 0x2, 0x2, 0, false, false},
        {"hand excluded", animation.Get(), kAll, 0x2, ~0x2u, false, false},
        {"hand alone", animation.Get(), 0x2, 0, 0x2, true, true},
        // Without a bone map the masked bones go back to identity and nothing counts as written.
        {"no bone map", unmapped.Get(), kAll, 0, 0, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        Held<SkeletonAnimationInstance> instance(AsSkeletal(c.mAnimation->CreateInstance(nullptr)));
        instance->SetChannelMask(c.mChannels);
        Pose pose;
        pose.SetSkeleton(skeleton.Get(), true);
        pose.Reset();
        PoseFullRecord* hand = pose.GetChannels().GetFull(0);
        // Written after Reset, so that three outcomes can be told apart: 9 if Evaluate left the
        // hand alone, 1 if it only reset it, and 2 if it sampled the hand's track.
        hand->mScale = Vector3(kSentinel, kSentinel, kSentinel);
        EXPECT_EQ(instance->Evaluate(pose, c.mExclusion), c.mWritten);
        // A sampled hand has also been reset, so sampling has to be asked first; asking for the
        // reset first would expect 1 where the track gives 2.
        float expected = c.mHandSampled ? 2.0f : (c.mHandReset ? 1.0f : kSentinel);
        EXPECT_NEAR(hand->mScale.x, expected, 1e-3f);
    }
}

TEST_F(SkeletonAnimationInstanceTest, OneInstanceServesPosesOfTwoSkeletons)
{
    // Spine is Rot slot 2 of the first skeleton and the only Rot bone of the second: a list kept for the first would
    // write the second's records past their end.
    Held<Skeleton> wide(MakeSkeleton({{"Hips", "", kBoneFull},
                                      {"LThigh", "Hips", kBoneRot},
                                      {"RThigh", "Hips", kBoneRot},
                                      {"Spine", "Hips", kBoneRot}}));
    Held<Skeleton> narrow(MakeSkeleton({{"Hips", "", kBoneFull}, {"Spine", "Hips", kBoneRot}}));
    Held<SkeletonAnimationBoneMap> map(MakeNamedMap({"Spine"}));
    Held<SkeletonAnimationResource> animation(
        MakeAnimation(map.Get(), {TransformTrack({{0.0f}, {kSpineTurn}, {}, {}})}));
    Held<SkeletonAnimationInstance> instance(AsSkeletal(animation->CreateInstance(nullptr)));
    Pose first;
    first.SetSkeleton(wide.Get(), true);
    first.Reset();
    Pose second;
    second.SetSkeleton(narrow.Get(), true);
    second.Reset();
    // Both evaluations go through the same instance with no call between them to announce the
    // change, so it has to notice by itself that the second pose has another skeleton.
    instance->Evaluate(first, 0);
    instance->Evaluate(second, 0);
    // LThigh and RThigh take Rot slots 0 and 1 here, which puts Spine at 2; in the narrow skeleton
    // nothing comes before it and it is slot 0.
    ExpectRotation(first.GetChannels().GetRot(2)->mRotation, kSpineTurn, 1e-3f);
    ExpectRotation(second.GetChannels().GetRot(0)->mRotation, kSpineTurn, 1e-3f);
}

TEST_F(SkeletonAnimationInstanceTest, ABoneMapLongerThanTheTracksSkipsTheMissingOnes)
{
    Held<Skeleton> skeleton(FourKinds());
    Held<SkeletonAnimationBoneMap> map(MakeNamedMap({"Spine", "Hand"}));
    // Two names in the map but one track: index 0 drives Spine, and index 1, Hand, has nothing to
    // read.
    Held<SkeletonAnimationResource> animation(
        MakeAnimation(map.Get(), {TransformTrack({{0.0f}, {kSpineTurn}, {}, {}})}));
    Held<SkeletonAnimationInstance> instance(AsSkeletal(animation->CreateInstance(nullptr)));
    Pose pose;
    pose.SetSkeleton(skeleton.Get(), true);
    pose.Reset();
    EXPECT_EQ(instance->Evaluate(pose, 0), kAll);
    ExpectRotation(pose.GetChannels().GetRot(0)->mRotation, kSpineTurn, 1e-3f);
    // The hand keeps the identity scale exactly. The missing track does not lower the returned
    // mask either, which is still kAll.
    ExpectVector(pose.GetChannels().GetFull(0)->mScale, Vector3(1, 1, 1), 0.0f);
}

TEST_F(SkeletonAnimationInstanceTest, SpeedKeepsThePlaceAndItsSignTheDirection)
{
    Held<SkeletonAnimationResource> animation(MakeAnimation(nullptr, {}, 1.0f));
    Held<SkeletonAnimationInstance> instance(AsSkeletal(animation->CreateInstance(nullptr)));
    instance->SetTime(0.25f);
    // A negative speed changes the direction only: the time stays 0.25 and the duration stays a
    // positive 1. The advance by 0.1 then goes down to 0.15.
    instance->SetSpeed(-1.0f);
    EXPECT_FLOAT_EQ(instance->GetTime(), 0.25f);
    EXPECT_FLOAT_EQ(instance->GetDuration(), 1.0f);
    instance->Advance(nullptr, 0.1f);
    EXPECT_FLOAT_EQ(instance->GetTime(), 0.15f);
    // Twice as fast: the same place in the animation is half as far into the instance's shorter duration.
    instance->SetSpeed(2.0f);
    // Times are in the instance's own scale, the resource's time divided by the speed: 0.15 / 2 =
    // 0.075, and the duration 1 / 2 = 0.5.
    EXPECT_FLOAT_EQ(instance->GetTime(), 0.075f);
    EXPECT_FLOAT_EQ(instance->GetDuration(), 0.5f);
    // The fraction is clamped to 1, so 3 lands on the end of the shortened duration, 0.5.
    instance->SetTimeFraction(3.0f);
    EXPECT_FLOAT_EQ(instance->GetTime(), 0.5f);
    // Stop asks; Play plays again.
    instance->Stop();
    // Stop adds its request beside kPlaying instead of clearing it, and the instance still counts
    // as playing until the request is acted on. Play withdraws the request.
    EXPECT_EQ(instance->GetPlayState(), AnimationInstance::kPlaying | SkeletonAnimationInstance::kStopRequested);
    instance->Play();
    EXPECT_EQ(instance->GetPlayState(), AnimationInstance::kPlaying);
    // A restart goes to the start, or to the end when playing backward.
    instance->Restart(nullptr);
    EXPECT_FLOAT_EQ(instance->GetTime(), 0.0f);
    instance->SetSpeed(-1.0f);
    instance->Restart(nullptr);
    // At speed -1 the duration is 1 again, and the end is where backward playing has to begin.
    EXPECT_FLOAT_EQ(instance->GetTime(), 1.0f);
}

TEST_F(SkeletonAnimationInstanceTest, AnAdditiveInstanceAtTimeZeroWritesIdentity)
{
    Held<Skeleton> skeleton(FourKinds());
    Held<SkeletonAnimationBoneMap> map(MakeNamedMap({"Spine", "Root"}));
    std::vector<float> times = {0.0f, 0.5f, 1.0f};
    // The spine turns over time, while the root keeps one turn and only moves. The root's start is
    // neither at the origin nor unturned, so a plain sample at time 0 could not pass for identity.
    Held<SkeletonAnimationResource> animation(MakeAnimation(
        map.Get(),
        {TransformTrack({times, {kSpineTurn, keytrack::Quat{}, kRootTurn}, {}, {}}),
         TransformTrack({times, {kRootTurn, kRootTurn, kRootTurn}, {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, {}})}));
    Held<SkeletonAnimationInstance> instance(AsSkeletal(animation->CreateInstance(nullptr)));
    instance->SetAdditive(true);
    Pose pose;
    pose.SetSkeleton(skeleton.Get(), false);
    pose.Reset();
    instance->Evaluate(pose, 0);
    ExpectRotation(pose.GetChannels().GetRot(0)->mRotation, keytrack::Quat{}, 1e-4f);
    ExpectVector(pose.GetChannels().GetRotTrans(0)->mTranslation, Vector3(0, 0, 0), 1e-4f);
    // Later it is the difference to the start.
    instance->SetTime(1.0f);
    instance->Evaluate(pose, 0);
    // The key at 1 less the key at 0: (3, 0, 0) - (1, 0, 0) = (2, 0, 0). The difference stays in
    // the axes of the track and is not turned by the root's starting rotation.
    ExpectVector(pose.GetChannels().GetRotTrans(0)->mTranslation, Vector3(2, 0, 0), 1e-3f);
}

TEST_F(SkeletonAnimationInstanceTest, RootMotionGoesToTheOwnerOrStaysInTheRoot)
{
    Held<SkeletonAnimationBoneMap> map(MakeNamedMap({"Root"}));
    Held<SkeletonAnimationResource> animation(
        MakeAnimation(map.Get(), {TransformTrack({{0.0f}, {keytrack::Quat{}}, {{0, 0, 1}}, {}})}, 2.0f));
    // The distance covered over the whole duration of 2, that is -2 along Y for each unit of time.
    // The root track itself stays at (0, 0, 1), so movement along Y can come from this value only.
    animation->SetTotalDistance(Vector3(0, -4, 0));
    animation->SetLoopMode(kLoopModeOn);
    Held<Skeleton> rooted(FourKinds());
    Held<Skeleton> unrooted(MakeSkeleton({{"Root", "", kBoneRot}}));
    for (bool compensate : {true, false})
    {
        SCOPED_TRACE(compensate ? "compensated" : "kept in the root");
        // A new instance for each case, because the time advanced in one would carry over into the
        // other.
        Held<SkeletonAnimationInstance> instance(AsSkeletal(animation->CreateInstance(nullptr)));
        instance->SetCompensateRoot(compensate);
        // Starts from a non-zero vector to show that the instance adds its motion to what is there
        // instead of overwriting it.
        Vector3 motion(1, 1, 1);
        instance->AdvanceWithRootMotion(nullptr, motion, 0.5f);
        // Half a unit out of 2 is a quarter of the distance, -4 / 4 = -1. Compensated, the owner's
        // Y goes from 1 to 0; otherwise the vector comes back unchanged.
        ExpectVector(motion, compensate ? Vector3(1, 0, 1) : Vector3(1, 1, 1), 1e-6f);
        Pose pose;
        pose.SetSkeleton(rooted.Get(), true);
        pose.Reset();
        instance->Evaluate(pose, 0);
        // The same -1 turns up in exactly one of the two places: in the owner's motion or,
        // uncompensated, in the root's Y. Counting it in both would move the figure twice as far.
        ExpectVector(pose.GetChannels().GetRotTrans(0)->mTranslation, compensate ? Vector3(0, 0, 1) : Vector3(0, -1, 1),
                     1e-3f);
        // A root of kind Rot has no translation to carry it.
        Pose bare;
        bare.SetSkeleton(unrooted.Get(), true);
        bare.Reset();
        EXPECT_EQ(instance->Evaluate(bare, 0), kAll);
    }
}

namespace
{

// glTF's +Y-up frame carried into the engine's +Z up: a quarter turn about +X changes the basis of every transform.
keytrack::Quat ToZUp(const keytrack::Quat& q)
{
    // Half the square root of 2, the sine and cosine of 45 degrees: a quaternion holds half of the
    // quarter turn's angle.
    const float h = 0.70710678f;
    // c q c^-1 with c = (h, 0, 0, h).
    keytrack::Quat c{h, 0, 0, h};
    // For a unit quaternion the inverse is the conjugate, so negating the vector part is enough.
    keytrack::Quat inverse{-h, 0, 0, h};
    auto multiply = [](const keytrack::Quat& a, const keytrack::Quat& b)
    {
        return keytrack::Quat{
            a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
    };
    // The turn carries (x, y, z) to (x, -z, y), so the vector part of q changes in the same way
    // and w stays. The overload for positions applies that mapping directly, and the two must
    // agree.
    return multiply(multiply(c, q), inverse);
}

Vector3 ToZUp(float x, float y, float z)
{
    // For example (0, 1, 0), up in glTF, becomes (0, 0, 1), up in the engine.
    return Vector3(x, -z, y);
}

// The figure's key at time t: keys interpolated as glTF's linear samplers are (slerp for rotations).
keytrack::Quat SourceRotation(const BoneChainMotion& motion, int bone, float t)
{
    const std::vector<float>& times = motion.mTimes;
    const float* keys = motion.mRotations[bone].data();
    // Finds the first key later than t; the key before it begins the pair. With keys at 0, 0.5 and
    // 1 and t = 0.75, j is 2 and i is 1.
    size_t j = std::upper_bound(times.begin(), times.end(), t) - times.begin();
    size_t i = j == 0 ? 0 : j - 1;
    // At or past the last key the search gives the size of the list, so j is brought back to the
    // last index. That equals i, and the key is held.
    j = std::min(j, times.size() - 1);
    // In the example above f = (0.75 - 0.5) / (1 - 0.5) = 0.5. When i and j are the same key the
    // division would be 0 / 0, so f is 0 instead.
    float f = j > i ? (t - times[i]) / (times[j] - times[i]) : 0.0f;
    keytrack::Quat a{keys[4 * i], keys[4 * i + 1], keys[4 * i + 2], keys[4 * i + 3]};
    keytrack::Quat b{keys[4 * j], keys[4 * j + 1], keys[4 * j + 2], keys[4 * j + 3]};
    // Interpolates in glTF's frame and converts afterwards. A change of basis keeps angles, so the
    // arc is the same as between converted keys.
    return ToZUp(animpack::Slerp(a, b, f));
}

// Uses the same pair search as SourceRotation, but with three floats a key and a straight line
// between keys.
Vector3 SourceHips(const BoneChainMotion& motion, float t)
{
    const std::vector<float>& times = motion.mTimes;
    const float* keys = motion.mHips.data();
    size_t j = std::upper_bound(times.begin(), times.end(), t) - times.begin();
    size_t i = j == 0 ? 0 : j - 1;
    j = std::min(j, times.size() - 1);
    float f = j > i ? (t - times[i]) / (times[j] - times[i]) : 0.0f;
    float v[3];
    for (int c = 0; c < 3; ++c)
    {
        v[c] = keys[3 * i + c] + (keys[3 * j + c] - keys[3 * i + c]) * f;
    }
    return ToZUp(v[0], v[1], v[2]);
}

// The sample disc's figure as the data build packed it: make_bone_chain's glTF file through animpack.
class PackedFigureTest : public SkeletonAnimationInstanceTest
{
protected:
    PackedFigureTest()
    {
        RegisterAnim();
        mDatabase->AddManagerOfClass(&ResourceManager::StaticClassDescriptor);
    }

    // Kept out of the constructor because the ASSERT macros return from the function they stand
    // in, which a constructor does not allow. A failure ends only this method, so the test checks
    // mSkeleton itself afterwards.
    void LoadFigure()
    {
        std::ifstream file(DROVMARK_PACKED_FIGURE, std::ios::binary);
        ASSERT_TRUE(file) << DROVMARK_PACKED_FIGURE;
        std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // The packed file is handed to the device as bytes in memory, and the reader then finds it
        // under the same name with the mem: prefix.
        mDevice->SetFile("figure.core", bytes);
        ASSERT_TRUE(ReadBinaryFile("mem:figure.core", mDatabase, nullptr, &mLoaded, nullptr, nullptr));
        for (CoreObject* object : mLoaded)
        {
            if (Skeleton* skeleton = RttiCast<Skeleton>(object))
            {
                mSkeleton = skeleton;
            }
            if (SkeletonAnimationResource* animation = RttiCast<SkeletonAnimationResource>(object))
            {
                // Keeps the order of the file, since the test pairs these by index with the source
                // motions.
                mAnimations.push_back(animation);
            }
        }
    }

    Skeleton* mSkeleton = nullptr;
    std::vector<SkeletonAnimationResource*> mAnimations;
};

} // namespace

TEST_F(PackedFigureTest, PackedAnimationsSampleToTheSourceKeysWithinTheStatedPrecision)
{
    LoadFigure();
    ASSERT_NE(mSkeleton, nullptr);
    ASSERT_EQ(mSkeleton->GetBoneCount(), kBoneChainBones);
    std::vector<BoneChainMotion> motions = BoneChainMotions();
    // Has to stop the test on a mismatch, as the loop below indexes mAnimations by the number of
    // motions.
    ASSERT_EQ(mAnimations.size(), motions.size());

    // The packer's default precision (the data build keeps it), and between keys the deviation of the engine's
    // polynomial slerp from the exact arc with float rounding.
    keytrack::Tolerance precision;
    const float kSlerpSlack = 2e-5f;
    const int kSamples = 100;
    for (size_t a = 0; a < motions.size(); ++a)
    {
        const BoneChainMotion& source = motions[a];
        SkeletonAnimationResource* animation = mAnimations[a];
        SCOPED_TRACE(source.mName);
        float duration = source.mTimes.back();
        EXPECT_EQ(animation->GetName(), String(source.mName.c_str()));
        EXPECT_FLOAT_EQ(animation->GetDuration(), duration);
        // The data build makes both loop.
        EXPECT_EQ(animation->GetLoopMode(), kLoopModeOn);
        Held<SkeletonAnimationInstance> instance(AsSkeletal(animation->CreateInstance(nullptr)));
        // The root motion goes back into the root, so the pose should be the source's.
        instance->SetCompensateRoot(false);
        Pose pose;
        pose.SetSkeleton(mSkeleton, true);
        for (int s = 0; s < kSamples; ++s)
        {
            // Dividing by kSamples - 1 puts the first sample at the start and the last, 99 / 99,
            // at the end of the animation.
            float t = duration * static_cast<float>(s) / (kSamples - 1);
            SCOPED_TRACE("t = " + std::to_string(t));
            instance->SetTimeFraction(t / duration);
            pose.Reset();
            ASSERT_EQ(instance->Evaluate(pose, 0), kAll);
            for (int b = 0; b < kBoneChainBones; ++b)
            {
                SCOPED_TRACE(kBoneChainNames[b]);
                Quaternion rotation;
                Vector3 scale;
                Vector3 translation;
                Pose::GetBoneTransform(*mSkeleton, pose.GetChannels(), b, rotation, scale, translation);
                // The packer's rounding and the slerp deviation can add up, so the allowed
                // distance is the sum of both.
                ExpectRotation(rotation, SourceRotation(source, b, t), precision.mRotation + kSlerpSlack);
                // Only the hips have translation keys. The other bones are expected at a fixed
                // offset along glTF's +Y, which the conversion turns into +Z.
                Vector3 expected = b == 0 ? SourceHips(source, t) : ToZUp(0.0f, kBoneChainOffsets[b], 0.0f);
                ExpectVector(translation, expected, precision.mTranslation + kSlerpSlack);
            }
        }
    }
}

namespace
{
// Turns the keeping of decoded keys on or off for a scope, and back as it was after it.
class KeepDecodedKeys
{
public:
    // The former value is read in the initialiser, before the body replaces it. The setting is
    // static and thus common to all instances, which is why it must be put back.
    explicit KeepDecodedKeys(bool on) : mWas(SkeletonAnimationInstance::GetKeepDecodedKeys())
    {
        SkeletonAnimationInstance::SetKeepDecodedKeys(on);
    }
    ~KeepDecodedKeys() { SkeletonAnimationInstance::SetKeepDecodedKeys(mWas); }
    // A copy would restore the setting a second time, at the end of some other scope.
    KeepDecodedKeys(const KeepDecodedKeys&) = delete;
    KeepDecodedKeys& operator=(const KeepDecodedKeys&) = delete;

private:
    bool mWas;
};

// Every float of the four kinds' records, for comparison bit by bit.
std::vector<uint32_t> PoseBits(const Pose& pose)
{
    const PoseChannelBlock& channels = pose.GetChannels();
    // Reads slot 0 of each section, so the pose's skeleton must have a bone of each of the four
    // kinds, as FourKinds does.
    std::vector<float> values = {*channels.GetAxis(0)};
    auto add = [&](const Quaternion& q) { values.insert(values.end(), {q.x, q.y, q.z, q.w}); };
    auto addVector = [&](const Vector3& v) { values.insert(values.end(), {v.x, v.y, v.z}); };
    add(channels.GetRot(0)->mRotation);
    add(channels.GetRotTrans(0)->mRotation);
    addVector(channels.GetRotTrans(0)->mTranslation);
    add(channels.GetFull(0)->mRotation);
    addVector(channels.GetFull(0)->mTranslation);
    addVector(channels.GetFull(0)->mScale);
    std::vector<uint32_t> bits;
    for (float value : values)
    {
        // Comparing floats would let 0 and -0 pass as equal and would never match a NaN with
        // itself; their bits avoid both.
        bits.push_back(std::bit_cast<uint32_t>(value));
    }
    return bits;
}

// Tracks of the four kinds keyed `keys` times a second over one second, in motions that differ with `seed`; every
// other call with the 8-bit time table, so that both uniform and searched times are met.
std::vector<std::string> MovingTracks(int keys, float seed)
{
    keytrack::TransformKeys full, rotTrans, rot;
    keytrack::FloatKeys hinge;
    // The upper bound is inclusive: 24 gives 25 keys, from time 0 to time 1 with both ends
    // present.
    for (int k = 0; k <= keys; ++k)
    {
        float t = static_cast<float>(k) / static_cast<float>(keys);
        float a = std::sin(6.0f * t + seed);
        for (keytrack::TransformKeys* track : {&full, &rotTrans, &rot})
        {
            track->mTimes.push_back(t);
        }
        rot.mRotations.push_back(TurnAbout(1, 0, 0, 1.5f * a));
        rotTrans.mRotations.push_back(TurnAbout(0, 0, 1, -a));
        rotTrans.mTranslations.push_back({a, 0.5f * t, seed});
        full.mRotations.push_back(TurnAbout(0, 1, 1, 2.0f * a));
        full.mTranslations.push_back({seed, a, -t});
        full.mScales.push_back({1.0f + 0.25f * a, 1.0f, 1.0f});
        hinge.mTimes.push_back(t);
        hinge.mValues.push_back(3.0f * a);
    }
    keytrack::Forms forms;
    // Seeds above 0.5 choose the 8-bit table and the others leave the choice at -1. The forms
    // apply to the rot and full tracks alone.
    forms.mTime = seed > 0.5f ? KeyTrack::kTimeTable8 : -1;
    // The order is that of the names in the test's bone map: Spine, Hinge, Hand, Root.
    return {TransformTrack(rot, forms), FloatTrack(hinge), TransformTrack(full, forms), TransformTrack(rotTrans)};
}
} // namespace

// An instance keeps each track's decoded keys between samples. Whatever the steps (forward within a pair and across
// pairs, backward, round the loop, another time scale, the resource's tracks loaded again, the additive form), every
// pose is the one a fresh decode gives, to the bit.
TEST_F(SkeletonAnimationInstanceTest, KeptKeysGiveTheBitsOfAFreshDecode)
{
    Held<Skeleton> skeleton(FourKinds());
    Held<SkeletonAnimationBoneMap> map(MakeNamedMap({"Spine", "Hinge", "Hand", "Root"}));
    Held<SkeletonAnimationResource> animation(MakeAnimation(map.Get(), MovingTracks(24, 0.0f)));
    animation->SetLoopMode(kLoopModeOn);
    Held<SkeletonAnimationInstance> instance(AsSkeletal(animation->CreateInstance(nullptr)));
    Pose kept, fresh;
    kept.SetSkeleton(skeleton.Get(), false);
    fresh.SetSkeleton(skeleton.Get(), false);

    // A fixed seed repeats the same steps on each run, so the step number in a failure's trace is
    // enough to find it again.
    std::mt19937 random(43);
    std::uniform_int_distribution<int> pick(0, 9);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int step = 0; step < 600; ++step)
    {
        int kind = pick(random);
        std::string what;
        if (kind < 6)
        {
            what = "a frame forward";
            // Six of the ten picks come here. Keys 1/24 apart leave 2.5 frames of 1/60 to a pair
            // at speed 1, so some steps stay within a pair and others cross into the next.
            instance->Advance(nullptr, 1.0f / 60.0f);
        }
        else if (kind == 6)
        {
            what = "a seek";
            instance->SetTime(unit(random));
        }
        else if (kind == 7)
        {
            what = "another speed";
            instance->SetSpeed(unit(random) < 0.5f ? 1.0f : 0.75f);
        }
        else if (kind == 8)
        {
            what = "the tracks loaded again";
            // Alternates between 25 and 13 keys on even and odd steps. The instance is not made
            // anew, so keys it kept from the former tracks must not be used again.
            std::string data = TrackData(MovingTracks(step % 2 == 0 ? 24 : 12, unit(random)));
            const char* reason = nullptr;
            ASSERT_TRUE(
                animation->LoadTracks(reinterpret_cast<const uint8_t*>(data.data()), data.size(), nullptr, &reason));
        }
        else
        {
            what = "additive turned over";
            instance->SetAdditive(!instance->IsAdditive());
        }
        SCOPED_TRACE(testing::Message() << "step " << step << ": " << what << ", time " << instance->GetTime());
        kept.Reset();
        instance->Evaluate(kept, 0);
        {
            // Only the second evaluation runs with keeping off; the scope ends before the
            // comparison. Instance and time are the same for both poses, so the decoding path is
            // the only difference.
            KeepDecodedKeys off(false);
            fresh.Reset();
            instance->Evaluate(fresh, 0);
        }
        ASSERT_EQ(PoseBits(kept), PoseBits(fresh));
    }
}
