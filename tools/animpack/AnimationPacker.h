#pragma once

#include "tools/animpack/KeyTrackWriter.h"
#include "tools/animpack/SkeletalScene.h"

#include <string>
#include <vector>

class CoreFileWriter;

// Turns a skeletal scene into the engine's records: one `Skeleton`, one `SkeletonAnimationBoneMap` naming the tracks
// (one per bone, in bone order, shared by every animation of the scene), and one `SkeletonAnimationResource` per
// animation with its key-track records inline, all in one object file.
//
// Channel kinds: a bone that scales (at rest or in any animation) is `Full`; one that moves away from its rest
// translation in any animation, and bone 0 (whose record carries the root motion), `RotTrans`; every other bone `Rot`.
// Every bone gets a track in every animation, so that a bone the animation leaves alone keeps its rest pose rather
// than the identity the engine resets to.
//
// Root motion: the linear part of bone 0's translation, from its value at time 0 to its value at the end, is taken out
// of its keys and stored as `Total Distance` (zero when it is within the translation tolerance); the engine adds it
// back, or reports it to the owner, as `Compensate Root` decides.

namespace animpack
{

// Channel kinds of the skeleton's bones (the low bits of a bone's flags).
enum BoneKind : int
{
    kBoneAxis = 0,
    kBoneRot = 1,
    kBoneRotTrans = 2,
    kBoneFull = 3,
};

// Loop Mode values.
constexpr int kLoopOn = 1;
constexpr int kLoopHold = 2;

struct PackOptions
{
    std::string mSkeletonName = "skeleton";
    keytrack::Tolerance mTolerance;
    // Animations played looping (names compared ignoring case); the others hold at their end.
    std::vector<std::string> mLooping;
    // The skeleton's bone sets, each "NAME=BONE BONE ...", in order (bit i of a mask is set i).
    std::vector<std::string> mBoneSets;
    // The skeleton's attachment points, each "NAME=BONE": a point at the bone's joint, turned as the bone is.
    std::vector<std::string> mHelpers;
    // Every bone with a box becomes a hit bone whose shape is that box, so that shots and blasts find the figure's
    // body parts; the shapes are in the bone-part collision group the posed model's line test asks for.
    bool mHitShapes = false;
};

// An attachment point of the skeleton: its name and the index of its bone.
struct PackedHelper
{
    std::string mName;
    int mBone = 0;
};

struct PackedAnimation
{
    std::string mName;
    float mDuration = 0.0f;
    Vec3 mTotalDistance;
    int mLoopMode = kLoopHold;
    // One record per bone, in bone order.
    std::vector<keytrack::Result> mTracks;
};

struct PackedScene
{
    std::string mSkeletonName;
    std::vector<SceneBone> mBones;
    std::vector<int> mKinds;
    std::vector<std::string> mBoneSets;
    std::vector<PackedHelper> mHelpers;
    std::vector<PackedAnimation> mAnimations;
    bool mHitShapes = false;
};

// False, with a reason, when an animation cannot be packed (no duration, keys no record can hold) or an attachment
// point is not "NAME=BONE" of a bone of the scene.
bool PackScene(const SkeletalScene& scene, const PackOptions& options, PackedScene& packed, std::string& error);

// The root bone's translation keys of one animation at the given times, with the linear root motion taken out as the
// packer does it; the motion itself in `totalDistance`. Used by the packer and by tests that rebuild what it stored.
std::vector<Vec3> RootTranslations(const SceneAnimation& animation, const SceneBone& root,
                                   const std::vector<float>& times, float tolerance, Vec3& totalDistance);

// The records of the packed scene in the writer: the skeleton (file index 1), the bone map (2), the animations (3 on)
// and, with hit shapes, one `CollisionResourceBox` per hit bone after the animations, in bone order.
void AddPackedScene(const PackedScene& packed, CoreFileWriter& writer);

// The flag of a hit bone and the collision group of its shape, as the skeleton and the posed model read them.
constexpr uint32_t kHitBoneFlag = 0x8000;
constexpr uint32_t kHitShapeGroup = 0x08000000;
// The name the object file gives a hit bone's shape.
std::string HitShapeName(const PackedScene& packed, const std::string& bone);

// The names the object file gives the bone map and the animations.
std::string BoneMapName(const PackedScene& packed);

} // namespace animpack
