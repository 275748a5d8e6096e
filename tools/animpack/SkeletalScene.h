#pragma once

#include "tools/animpack/KeyTrackWriter.h"

#include <string>
#include <vector>

// The skeleton and the skeletal animations of a glTF 2.0 file (read by GltfSkeleton.h), in the engine's conventions: +Z
// up (every transform is carried from glTF's +Y-up frame into it, so a bone's axes turn with the figure), row-vector
// matrices, quaternions x, y, z, w with the same meaning as glTF's.
//
// The bones are the joints of the file's skins and every animated node, in a depth-first walk of the node tree, so a
// parent always comes before its children. A bone's parent is its nearest ancestor that is a bone; the transforms of
// nodes between them (or above a root bone) are folded into the bone's own rest transform and keys, which is why such
// nodes must not scale unevenly. glTF's samplers are read as linear (rotations by slerp).

namespace animpack
{

using keytrack::Quat;
using keytrack::Vec3;

// Row-vector convention: rows 0-2 the axes, row 3 the translation.
struct Matrix4
{
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

struct SceneBone
{
    std::string mName;
    int mParent = -1;
    // The rest pose relative to the parent.
    Vec3 mTranslation;
    Quat mRotation;
    Vec3 mScale{1.0f, 1.0f, 1.0f};
    // The rest pose in model space.
    Matrix4 mRestMatrix;
    // From the skin's bind space (where its vertices lie) into the bone's own space: the inverse bind matrix of the
    // file's skin for a joint, the inverse of the rest pose otherwise. Skinning takes a vertex through it, then through
    // the posed bone.
    Matrix4 mBindMatrix;
    // The box of the skin vertices this bone moves, in the bone's own space; none when it moves none.
    bool mHasBox = false;
    Vec3 mBoxMinimum;
    Vec3 mBoxMaximum;
};

// The keys of one bone in one animation; an empty channel is not animated (it keeps the rest value).
struct SceneChannel
{
    std::vector<float> mRotationTimes;
    std::vector<Quat> mRotations;
    std::vector<float> mTranslationTimes;
    std::vector<Vec3> mTranslations;
    std::vector<float> mScaleTimes;
    std::vector<Vec3> mScales;
};

struct SceneAnimation
{
    std::string mName;
    float mDuration = 0.0f;
    // One per bone.
    std::vector<SceneChannel> mChannels;
};

struct SkeletalScene
{
    std::vector<SceneBone> mBones;
    std::vector<SceneAnimation> mAnimations;
};

// A channel's value at time t in seconds: the keys interpolated (slerp for rotations, linear otherwise), the first
// key before the first time and the last after the last; the bone's rest value for an empty channel.
Quat SampleRotation(const SceneChannel& channel, const SceneBone& bone, float t);
Vec3 SampleTranslation(const SceneChannel& channel, const SceneBone& bone, float t);
Vec3 SampleScale(const SceneChannel& channel, const SceneBone& bone, float t);

// Exact spherical interpolation along the shorter arc.
Quat Slerp(const Quat& a, const Quat& b, float t);

} // namespace animpack
