#pragma once

#include <string>
#include <vector>

// The sample disc's skinned figure as a glTF 2.0 file: a chain of five bones (Hips, Spine, Chest, Neck, Head)
// standing on +Y, a box around each bone skinned to it alone, one morph target ("Snout": the head box's front face
// pushed 0.12 units along +Z), and two animations keyed 24 times a second: "idle" (2 s
// of breathing and looking about) and "walk" (1 s of one step forward along +Z: the hips move 0.8 units, bob and
// sway, the chain counter-turns). Its one material ("Cloth") samples the sample image "cloth.png" (not in the file)
// with texture coordinates wrapped about each box; the buffer is a base64 data URI.
std::string MakeBoneChainFigure();

// What the file holds, in glTF's frame (+Y up; quaternions x, y, z, w), for checks that read the packed result back.
constexpr int kBoneChainBones = 5;
extern const char* const kBoneChainNames[kBoneChainBones];
// Each bone's offset from its parent along +Y (the hips' from the ground); no bone turns at rest.
extern const float kBoneChainOffsets[kBoneChainBones];
// The morph target's name, and the file name of the image the material samples.
extern const char* const kBoneChainShape;
extern const char* const kBoneChainImage;

// One animation: its key times, per bone a rotation (four floats) per key, and the hips' translation (three floats)
// per key.
struct BoneChainMotion
{
    std::string mName;
    std::vector<float> mTimes;
    std::vector<float> mRotations[kBoneChainBones];
    std::vector<float> mHips;
};

// "idle", then "walk".
std::vector<BoneChainMotion> BoneChainMotions();
