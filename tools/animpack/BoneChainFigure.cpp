/*
 * Builds the text of a glTF 2.0 file with a figure of five boxes stacked along a chain of five
 * bones, two animations and one morph target. Geometry, bind matrices and keys go into one
 * Document first, and the index returned for each accessor is what the JSON later refers to. The
 * text is therefore put together last, when the buffer, views and accessors are complete. The keys
 * come from BoneChainMotions, so a caller can get the same values that the file holds.
 */
#include "tools/animpack/BoneChainFigure.h"

#include "tools/animpack/GltfDocument.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

using namespace gltfdoc;

constexpr int kBones = kBoneChainBones;
// These take just the addresses of arrays defined further down, which are constants, so the order
// of initialization does not matter.
const char* const* const kBoneNames = kBoneChainNames;
const float* const kBoneOffsets = kBoneChainOffsets;
// The height of each bone's box. The first four equal the offset of the next bone, so the boxes
// meet without gaps; the head's base is at 1.0 + 0.2 + 0.25 + 0.25 + 0.1 = 1.8 and its top at
// 2.05.
constexpr float kBoneLengths[kBones] = {0.2f, 0.25f, 0.25f, 0.1f, 0.25f};
constexpr float kHalfWidth = 0.12f;
constexpr float kRate = 24.0f;
constexpr float kIdleSeconds = 2.0f;
constexpr float kWalkSeconds = 1.0f;
constexpr float kStride = 0.8f;
constexpr float kPi = 3.14159265f;
// The figure's one morph target pushes the front of the head box forward.
constexpr float kSnoutLength = 0.12f;

// Keys at 24 per second over the seconds; per key, the rotation of each bone (and the hips' translation).
using Motion = BoneChainMotion;

// The angles are sines over one full turn of the phase, so the last key repeats the first pose and
// the motion can loop without a jump.
Motion Idle()
{
    Motion m;
    m.mName = "idle";
    // The extra key closes the interval: 2 s at 24 per second gives 49 keys, at 0 to 2.0 s.
    // Without it the animation would end at 47/24 s, as AddAnimation takes the duration from the
    // last key.
    int keys = static_cast<int>(kIdleSeconds * kRate) + 1;
    for (int k = 0; k < keys; ++k)
    {
        float t = static_cast<float>(k) / kRate;
        float phase = 2.0f * kPi * t / kIdleSeconds;
        m.mTimes.push_back(t);
        float angles[kBones] = {0.02f * std::sin(phase), 0.03f * std::sin(phase), 0.05f * std::sin(phase + 0.5f),
                                0.1f * std::sin(phase), 0.3f * std::sin(phase)};
        for (int b = 0; b < kBones; ++b)
        {
            float q[4];
            // The head looks about (turns about +Y); the rest breathes (bends about +X).
            if (b == kBones - 1)
            {
                AxisAngle(0.0f, 1.0f, 0.0f, angles[b], q);
            }
            else
            {
                AxisAngle(1.0f, 0.0f, 0.0f, angles[b], q);
            }
            m.mRotations[b].insert(m.mRotations[b].end(), q, q + 4);
        }
        // The hips start at their rest height and sink by at most 0.02, halfway through, so their
        // height stays between 0.98 and 1.0.
        m.mHips.insert(m.mHips.end(), {0.0f, kBoneOffsets[0] - 0.01f * (1.0f - std::cos(phase)), 0.0f});
    }
    return m;
}

// The pose repeats after one second, but the hips end 0.8 further along +Z. Between the first and
// last of the 25 keys the translation thus changes by about (0, 0, 0.8), the kind of linear root
// motion that the packer takes out.
Motion Walk()
{
    Motion m;
    m.mName = "walk";
    int keys = static_cast<int>(kWalkSeconds * kRate) + 1;
    for (int k = 0; k < keys; ++k)
    {
        float t = static_cast<float>(k) / kRate;
        float phase = 2.0f * kPi * t / kWalkSeconds;
        m.mTimes.push_back(t);
        for (int b = 0; b < kBones; ++b)
        {
            float sway[4];
            float lean[4];
            float q[4];
            // The hips sway about +Y, the chain turns back against them; everything leans forward a little.
            float turn = b == 0 ? 0.25f * std::sin(phase) : -0.1f * std::sin(phase);
            AxisAngle(0.0f, 1.0f, 0.0f, turn, sway);
            // The spine holds a steady lean of 0.15 rad; the other bones nod by 0.02 rad, twice
            // per cycle, once for each step.
            AxisAngle(1.0f, 0.0f, 0.0f, b == 1 ? 0.15f : 0.02f * std::cos(2.0f * phase), lean);
            // Quaternion products depend on their order, so swapping sway and lean would give
            // different keys.
            Multiply(sway, lean, q);
            m.mRotations[b].insert(m.mRotations[b].end(), q, q + 4);
        }
        float bob = 0.03f * std::cos(2.0f * phase);
        m.mHips.insert(m.mHips.end(), {0.05f * std::sin(phase), kBoneOffsets[0] + bob, kStride * t / kWalkSeconds});
    }
    return m;
}

// Adds five rotation channels and one translation channel, which share a single accessor of key
// times. The bone number serves as the node number, so the bones must be the first nodes of the
// file.
std::string AddAnimation(Document& doc, const Motion& m)
{
    float duration = m.mTimes.back();
    // glTF requires minimum and maximum on the accessor of key times, hence the bounds here and
    // none on the outputs.
    int input = doc.Accessor(m.mTimes.data(), m.mTimes.size() * 4, kFloat, "SCALAR", m.mTimes.size(),
                             Bounds({0.0f}, {duration}));
    std::vector<AnimationChannel> channels;
    for (int b = 0; b < kBones; ++b)
    {
        int output = doc.Accessor(m.mRotations[b].data(), m.mRotations[b].size() * 4, kFloat, "VEC4", m.mTimes.size());
        channels.push_back(AnimationChannel{b, "rotation", input, output});
    }
    // The hips alone have translation keys; the other bones keep the offset given in their nodes.
    int hips = doc.Accessor(m.mHips.data(), m.mHips.size() * 4, kFloat, "VEC3", m.mTimes.size());
    channels.push_back(AnimationChannel{0, "translation", input, hips});
    return AnimationJson(m.mName, channels);
}

} // namespace

// The position in this list is also the joint and node index, and each bone is the child of the
// one before it.
const char* const kBoneChainNames[kBoneChainBones] = {"Hips", "Spine", "Chest", "Neck", "Head"};
const float kBoneChainOffsets[kBoneChainBones] = {1.0f, 0.2f, 0.25f, 0.25f, 0.1f};
const char* const kBoneChainShape = "Snout";
const char* const kBoneChainImage = "cloth.png";

// MakeBoneChainFigure picks the motions by position, idle first and walk second, so the order
// matters.
std::vector<BoneChainMotion> BoneChainMotions()
{
    return {Idle(), Walk()};
}

std::string MakeBoneChainFigure()
{
    Document doc;
    // The boxes, one per bone, in the figure's rest pose (the bones stand on +Y).
    SkinnedBoxes boxes;
    float base = 0.0f;
    for (int b = 0; b < kBones; ++b)
    {
        // Offsets are relative to the parent, so their running sum is the bone's height above the
        // ground.
        base += kBoneOffsets[b];
        const float minimum[3] = {-kHalfWidth, base, -kHalfWidth};
        const float maximum[3] = {kHalfWidth, base + kBoneLengths[b], kHalfWidth};
        boxes.Add(minimum, maximum, b);
    }
    const std::vector<float>& positions = boxes.mPositions;
    const float* lo = boxes.mLo;
    const float* hi = boxes.mHi;
    size_t vertices = positions.size() / 3;
    std::vector<float> snout(positions.size(), 0.0f);
    for (int c = 0; c < 8; ++c)
    {
        if ((c & 2) != 0)
        {
            // The head's box is the last one, so its corners are vertices 32 to 39; corner 2 puts
            // its z at (32 + 2) * 3 + 2 = 104. This counts on eight vertices per box, with bit 1
            // of the corner number marking the front.
            snout[static_cast<size_t>(((kBones - 1) * 8 + c) * 3 + 2)] = kSnoutLength;
        }
    }
    // A morph target stores displacements, not positions, so its bounds run from zero to the
    // snout's length along Z.
    int snoutTarget = doc.Accessor(snout.data(), snout.size() * 4, kFloat, "VEC3", vertices,
                                   Bounds({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, kSnoutLength}), kArrayBuffer);
    int position = doc.Accessor(positions.data(), positions.size() * 4, kFloat, "VEC3", vertices,
                                Bounds({lo[0], lo[1], lo[2]}, {hi[0], hi[1], hi[2]}), kArrayBuffer);
    int uv = doc.Accessor(boxes.mUvs.data(), boxes.mUvs.size() * 4, kFloat, "VEC2", vertices, "", kArrayBuffer);
    int joint =
        doc.Accessor(boxes.mJoints.data(), boxes.mJoints.size(), kUnsignedByte, "VEC4", vertices, "", kArrayBuffer);
    int weight =
        doc.Accessor(boxes.mWeights.data(), boxes.mWeights.size() * 4, kFloat, "VEC4", vertices, "", kArrayBuffer);
    int index = doc.Accessor(boxes.mIndices.data(), boxes.mIndices.size() * 2, kUnsignedShort, "SCALAR",
                             boxes.mIndices.size(), "", kElementArrayBuffer);
    // Inverse bind matrices (column-major): the bones carry no rotation at rest, so each undoes its height.
    std::vector<float> inverseBind;
    float height = 0.0f;
    for (int b = 0; b < kBones; ++b)
    {
        // The same running sum as for the boxes: the head's matrix moves its vertices down by 1.8,
        // to where its joint is the origin.
        height += kBoneOffsets[b];
        float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -height, 0, 1};
        inverseBind.insert(inverseBind.end(), m, m + 16);
    }
    int bind = doc.Accessor(inverseBind.data(), inverseBind.size() * 4, kFloat, "MAT4", kBones);

    std::vector<Motion> motions = BoneChainMotions();
    std::string idle = AddAnimation(doc, motions[0]);
    std::string walk = AddAnimation(doc, motions[1]);

    std::string nodes;
    for (int b = 0; b < kBones; ++b)
    {
        // A node holds the offset from its parent, whereas the bind matrices above use the summed
        // height.
        nodes += std::string(b ? "," : "") + "{\"name\":\"" + kBoneNames[b] + "\",\"translation\":[0," +
                 Number(kBoneOffsets[b]) + ",0]";
        if (b + 1 < kBones)
        {
            nodes += ",\"children\":[" + std::to_string(b + 1) + "]";
        }
        nodes += "}";
    }
    // This node has index kBones, right after the bones; the scene lists it beside bone 0 as its
    // second root.
    nodes += ",{\"name\":\"Figure\",\"mesh\":0,\"skin\":0}";

    const std::string views = JoinJson(doc.mViews);
    const std::string accessors = JoinJson(doc.mAccessors);
    // Written out by hand, so it has to change along with kBones.
    std::string jointList = "0,1,2,3,4";
    // The buffer's byteLength is the size of the raw bytes, not of the longer base64 text. The
    // morph weight of 0 leaves the snout flat until something sets it.
    return "{\"asset\":{\"version\":\"2.0\",\"generator\":\"make_bone_chain\"},\"scene\":0,\"scenes\":[{\"nodes\":[0," +
           std::to_string(kBones) + "]}],\"nodes\":[" + nodes + "],\"skins\":[{\"joints\":[" + jointList +
           "],\"skeleton\":0,\"inverseBindMatrices\":" + std::to_string(bind) +
           "}],\"meshes\":[{\"name\":\"Figure\",\"primitives\":[{\"attributes\":{\"POSITION\":" +
           std::to_string(position) + ",\"TEXCOORD_0\":" + std::to_string(uv) +
           ",\"JOINTS_0\":" + std::to_string(joint) + ",\"WEIGHTS_0\":" + std::to_string(weight) +
           "},\"indices\":" + std::to_string(index) +
           ",\"material\":0,\"targets\":[{\"POSITION\":" + std::to_string(snoutTarget) +
           "}]}],\"weights\":[0],\"extras\":{\"targetNames\":[\"" + kBoneChainShape + "\"]}}],\"animations\":[" + idle +
           "," + walk +
           "],\"materials\":[{\"name\":\"Cloth\",\"pbrMetallicRoughness\":{\"baseColorTexture\":{\"index\":0}}}]," +
           "\"textures\":[{\"source\":0}],\"images\":[{\"uri\":\"" + kBoneChainImage +
           "\"}],\"buffers\":[{\"byteLength\":" + std::to_string(doc.mBuffer.Bytes().size()) +
           ",\"uri\":\"data:application/octet-stream;base64," + Base64(doc.mBuffer.Bytes()) + "\"}],\"bufferViews\":[" +
           views + "],\"accessors\":[" + accessors + "]}\n";
}
