/*
 * Builds in memory the skeletons, animations, expressions and lip syncs that the face tests run
 * on, so no asset files are needed. Bone keys are packed by the key track writer into the byte
 * layout that LoadTracks reads, and channels are filled key by key. The upper helpers put these
 * pieces into named expressions, sets and lip syncs, which then hold them. Comparison helpers,
 * near and exact, complete the set.
 */
#pragma once

#include "anim/skeletal/Skeleton.h"
#include "anim/skeletal/SkeletonAnimationBoneMap.h"
#include "anim/skeletal/SkeletonAnimationResource.h"
#include "base/containers/Counted.h"
#include "core/object/CountedLists.h"
#include "entity/face/ExpressionSet.h"
#include "entity/face/LipSyncAnimation.h"
#include "mesh/skinned/BlendShapeAnimation.h"
#include "tests/entity/EntityTestSupport.h"
#include "tests/support/Held.h"
#include "tools/animpack/KeyTrackWriter.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// Faces made in code: a skeleton with the five face bones in the bone set "Face" (index 1) beside a body set, face
// animations of constant keys, blend-shape animations of constant or rising channels, and expressions and sets made
// of them.

inline keytrack::Quat TurnAbout(float x, float y, float z, float angle)
{
    // A quaternion stores half the angle: a turn of 0.5 about x gives x = sin 0.25 and w = cos
    // 0.25. The axis is not normalized here, so it must have length one.
    const float s = std::sin(angle * 0.5f);
    return keytrack::Quat{x * s, y * s, z * s, std::cos(angle * 0.5f)};
}

inline Quaternion ToQuaternion(const keytrack::Quat& q)
{
    return Quaternion(q.x, q.y, q.z, q.w);
}

inline void ExpectNear(const Quaternion& q, const Quaternion& expected, float tolerance = 1e-5f)
{
    // Compared component by component, so a quaternion and its negative fail although they are the
    // same turn.
    EXPECT_NEAR(q.x, expected.x, tolerance);
    EXPECT_NEAR(q.y, expected.y, tolerance);
    EXPECT_NEAR(q.z, expected.z, tolerance);
    EXPECT_NEAR(q.w, expected.w, tolerance);
}

inline void ExpectNear(const Vector3& v, const Vector3& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(v.x, expected.x, tolerance);
    EXPECT_NEAR(v.y, expected.y, tolerance);
    EXPECT_NEAR(v.z, expected.z, tolerance);
}

// Bones of the face skeleton, by index.
enum FaceBone : int
{
    // The values follow the default name list of MakeFaceSkeleton; a change to the order there
    // must be made here too.
    kFaceRoot = 0,
    kFaceSpine = 1,
    kFaceNeck = 2,
    kFaceHead = 3,
    kFaceJaw = 4,
    kFaceLeftEye = 5,
    kFaceRightEye = 6,
};
// Place of the "Face" entry in the default set list, after "Body" at 0.
constexpr int kFaceSetIndex = 1;

inline Counted<Skeleton>
MakeFaceSkeleton(std::initializer_list<const char*> names = {"root", "Spine", "Neck_Bone", "Head_Bone", "Jaw_Bone",
                                                             "left_eye_aimer", "right_eye_aimer"},
                 std::initializer_list<const char*> sets = {
                     "Body=root Spine", "Face=Neck_Bone Head_Bone Jaw_Bone left_eye_aimer right_eye_aimer"})
{
    // Every bone a child of the first; the eye aimers only turn, the others also move.
    Counted<Skeleton> skeleton(new Skeleton());
    int index = 0;
    for (const char* name : names)
    {
        StaticBone bone;
        bone.mName = name;
        bone.mParentName = index == 0 ? "" : *names.begin();
        // The name alone decides: one containing "eye" in either case gets rotation only.
        bone.mFlags = String(name).FindNoCase("eye") >= 0 ? kBoneRot : kBoneRotTrans;
        // Each bone rests 0.1 higher than the one before, the jaw at index 4 at 0.4, so a mixed-up
        // bone shows in the translations.
        bone.mRestTranslation = Vector3(0.0f, 0.1f * float(index), 0.0f);
        skeleton->GetBones().Add(bone);
        ++index;
    }
    for (const char* set : sets)
    {
        skeleton->GetBoneSets().Add(String(set));
    }
    // Must follow the filling of both lists. It is an EXPECT because gtest's ASSERT macros cannot
    // be used in a function that returns a value.
    EXPECT_TRUE(skeleton->BuildBoneTables());
    return skeleton;
}

// One bone's constant key in a face animation.
struct FaceKey
{
    const char* mBone;
    keytrack::Quat mRotation;
    keytrack::Vec3 mTranslation;
};

// An animation of the bone's keys (one track), lasting until its last key.
inline Counted<SkeletonAnimationResource> MakeBoneTrack(const char* bone, const keytrack::TransformKeys& keys)
{
    Held<SkeletonAnimationBoneMap> map(new SkeletonAnimationBoneMap());
    // One name for the one track written below; the map ties tracks to bones by position.
    map->GetNames().Add(String(bone));
    keytrack::Result result;
    std::string error;
    EXPECT_TRUE(keytrack::WriteTransformTrack(keys, keytrack::Tolerance{}, keytrack::Forms{}, result, error)) << error;
    // Track data as resources read it: count, byte size, the record.
    const uint32_t header[2] = {1u, static_cast<uint32_t>(result.mBytes.size())};
    // The two header words are copied as they lie in memory, eight bytes ahead of the track
    // record.
    const std::string data = std::string(reinterpret_cast<const char*>(header), sizeof(header)) + result.mBytes;
    Counted<SkeletonAnimationResource> animation(new SkeletonAnimationResource());
    animation->SetBoneMap(map.Get(), kAttributeReasonDefault);
    // Reads the last time, so the keys must hold at least one and be in rising order; times {0, 2}
    // give two seconds.
    animation->SetDuration(keys.mTimes.back());
    const char* reason = nullptr;
    EXPECT_TRUE(animation->LoadTracks(reinterpret_cast<const uint8_t*>(data.data()), data.size(), nullptr, &reason))
        << (reason != nullptr ? reason : "");
    return animation;
}

// A one-second animation holding each bone at its key (bones without one stay at rest).
inline Counted<SkeletonAnimationResource> MakeFacePose(std::initializer_list<FaceKey> keys)
{
    Held<SkeletonAnimationBoneMap> map(new SkeletonAnimationBoneMap());
    std::string records;
    for (const FaceKey& key : keys)
    {
        // Name and record are added in the same pass, so the name at each position belongs to the
        // track at that position.
        map->GetNames().Add(String(key.mBone));
        keytrack::Result result;
        std::string error;
        // A single key at time 0 makes the bone hold still for the whole animation.
        EXPECT_TRUE(keytrack::WriteTransformTrack({{0.0f}, {key.mRotation}, {key.mTranslation}, {}},
                                                  keytrack::Tolerance{}, keytrack::Forms{}, result, error))
            << error;
        records += result.mBytes;
    }
    // Number of tracks, then the size of all records together; three keys give a first word of 3.
    const uint32_t header[2] = {static_cast<uint32_t>(keys.size()), static_cast<uint32_t>(records.size())};
    const std::string data = std::string(reinterpret_cast<const char*>(header), sizeof(header)) + records;
    Counted<SkeletonAnimationResource> animation(new SkeletonAnimationResource());
    animation->SetBoneMap(map.Get(), kAttributeReasonDefault);
    animation->SetDuration(1.0f);
    const char* reason = nullptr;
    EXPECT_TRUE(animation->LoadTracks(reinterpret_cast<const uint8_t*>(data.data()), data.size(), nullptr, &reason))
        << (reason != nullptr ? reason : "");
    return animation;
}

// A channel holding the value at every time.
inline BlendShapeAnimator* MakeConstantChannel(float value)
{
    // Returned without an owner: the caller has to put it in a Counted, as MakeShapes does.
    auto* channel = new BlendShapeAnimator();
    channel->GetKeys().Add(0);
    // With both ends of the range equal, the one key stands for this value whatever number it
    // holds.
    channel->SetRange(value, value);
    return channel;
}

// A channel rising from 0 to 1 over the seconds, one key each 1/24 second.
inline BlendShapeAnimator* MakeRisingChannel(float seconds)
{
    auto* channel = new BlendShapeAnimator();
    // Rounded to the nearest whole step: one second at 24 keys gives last = 24 and so 25 keys. The
    // time must round to at least one step, because last is a divisor below.
    const int last = static_cast<int>(seconds * BlendShapeAnimator::kKeysPerSecond + 0.5f);
    for (int i = 0; i <= last; ++i)
    {
        // Spreads the steps over the full signed byte: with last = 24, step 0 gives -128, step 12
        // gives -1 and step 24 gives 127. The multiplication comes first, or the integer division
        // would give 0 for each step but the last.
        channel->GetKeys().Add(static_cast<int8_t>(-128 + (255 * i) / last));
    }
    // Maps the lowest key, -128, to 0 and the highest, 127, to 1.
    channel->SetRange(0.0f, 1.0f);
    return channel;
}

// A blend-shape animation of constant channels.
inline Counted<BlendShapeAnimationResource> MakeShapes(std::initializer_list<float> values, float duration = 1.0f)
{
    Counted<BlendShapeAnimationResource> shapes(new BlendShapeAnimationResource());
    shapes->SetDuration(duration);
    for (float value : values)
    {
        // Takes over the new channel; this count ends with each pass, and from then on the
        // animation's list keeps the channel.
        Counted<BlendShapeAnimator> channel(MakeConstantChannel(value));
        shapes->AddChannel(channel.Get());
    }
    return shapes;
}

inline Counted<FacialExpressionResource> MakeExpression(const char* name, BlendShapeAnimationResource* shapes,
                                                        SkeletonAnimationResource* bones)
{
    Counted<FacialExpressionResource> expression(new FacialExpressionResource());
    (void)expression->SetName(String(name));
    // Either part may be null, as for a blink without bones. Callers pass pointers out of
    // temporaries that end with their statement, so the expression must keep its own hold on both.
    expression->mBlendShape.Reset(shapes);
    expression->mBoneAnimation.Reset(bones);
    return expression;
}

inline Counted<ExpressionSetResource> MakeExpressionSet(FacialExpressionResource* neutral,
                                                        std::initializer_list<FacialExpressionResource*> expressions)
{
    Counted<ExpressionSetResource> set(new ExpressionSetResource());
    set->mNeutral.Reset(neutral);
    for (FacialExpressionResource* expression : expressions)
    {
        // The order of adding is the order of the instance's weights, and a name used twice stays
        // in the list twice.
        AddCounted(set->mExpressions, expression);
    }
    return set;
}

inline Counted<LipSyncAnimationResource> MakeLipSync(const char* name, SkeletonAnimationResource* bones,
                                                     BlendShapeAnimationResource* shapes)
{
    Counted<LipSyncAnimationResource> lipSync(new LipSyncAnimationResource());
    (void)lipSync->SetName(String(name));
    // Bones come before shapes in this parameter list, the reverse of MakeExpression.
    lipSync->mBoneAnimation.Reset(bones);
    lipSync->mBlendShapeAnimation.Reset(shapes);
    return lipSync;
}

inline void ExpectSame(const BoneTransform& a, const BoneTransform& b)
{
    // Exact, with no tolerance, for transforms that must come through unchanged rather than be
    // computed anew.
    EXPECT_EQ(a.mRotation, b.mRotation);
    EXPECT_EQ(a.mTranslation, b.mTranslation);
}
