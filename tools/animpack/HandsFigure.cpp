#include "tools/animpack/HandsFigure.h"

#include "tools/animpack/GltfDocument.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{

using namespace gltfdoc;

constexpr float kRate = 24.0f;
constexpr float kPi = 3.14159265f;

// One bone: its parent (-1 for the root), its offset from the parent at rest, and the box skinned to it in the bone's
// own frame (none when both corners are equal).
struct HandsBone
{
    const char* mName;
    int mParent;
    float mOffset[3];
    float mBoxLo[3];
    float mBoxHi[3];
};

enum Bone : int
{
    kRoot,
    kRightForearm,
    kRightHand,
    kLeftForearm,
    kLeftHand,
    kWeapon,
};

const HandsBone kBones[kHandsBones] = {
    {"hands_root", -1, {0, 0, 0}, {}, {}},
    {"Arm Right Forearm", 0, {0.15f, -0.2f, 0.15f}, {-0.04f, -0.04f, 0}, {0.04f, 0.04f, 0.3f}},
    {"Arm Right Hand", 1, {0, 0, 0.3f}, {-0.045f, -0.02f, 0}, {0.045f, 0.05f, 0.1f}},
    {"Arm Left Forearm", 0, {-0.15f, -0.2f, 0.2f}, {-0.04f, -0.04f, 0}, {0.04f, 0.04f, 0.3f}},
    {"Arm Left Hand", 3, {0, 0, 0.3f}, {-0.045f, -0.02f, 0}, {0.045f, 0.05f, 0.1f}},
    {"weapon", 2, {0, 0.05f, 0.05f}, {-0.03f, -0.06f, -0.1f}, {0.03f, 0.04f, 0.5f}},
    {"bullet_eject", 5, {0, 0, 0.5f}, {}, {}},
    {"muzzle_flash", 5, {0, 0, 0.55f}, {}, {}},
    {"case_eject", 5, {0.03f, 0.02f, 0.15f}, {}, {}},
    {"rifle_bullet_eject", 5, {0, 0, 0.6f}, {}, {}},
    {"rifle_muzzle_flash", 5, {0, 0, 0.62f}, {}, {}},
};

bool HasBox(const HandsBone& bone)
{
    return bone.mBoxLo[0] != bone.mBoxHi[0];
}

// The bone's position at rest: the sum of its and its ancestors' offsets.
void RestPosition(int bone, float out[3])
{
    out[0] = out[1] = out[2] = 0.0f;
    for (int b = bone; b >= 0; b = kBones[b].mParent)
    {
        for (int i = 0; i < 3; ++i)
        {
            out[i] += kBones[b].mOffset[i];
        }
    }
}

// Keys over the seconds; per key and bone a rotation, from a function of (bone, time) that answers an axis and angle.
struct Motion
{
    std::string mName;
    std::vector<float> mTimes;
    std::vector<float> mRotations[kHandsBones];
};

template <typename Pose>
Motion MakeMotion(const char* name, float seconds, Pose pose)
{
    Motion m;
    m.mName = name;
    const int keys = static_cast<int>(seconds * kRate) + 1;
    for (int k = 0; k < keys; ++k)
    {
        const float t = static_cast<float>(k) / kRate;
        m.mTimes.push_back(t);
        for (int b = 0; b < kHandsBones; ++b)
        {
            float axis[3] = {1.0f, 0.0f, 0.0f};
            const float angle = pose(b, t / seconds, axis);
            float q[4];
            AxisAngle(axis[0], axis[1], axis[2], angle, q);
            m.mRotations[b].insert(m.mRotations[b].end(), q, q + 4);
        }
    }
    return m;
}

std::string AddAnimation(Document& doc, const Motion& m)
{
    const float duration = m.mTimes.back();
    const int input = doc.Accessor(m.mTimes.data(), m.mTimes.size() * 4, kFloat, "SCALAR", m.mTimes.size(),
                                   Bounds({0.0f}, {duration}));
    std::vector<AnimationChannel> channels;
    for (int b = 0; b < kHandsBones; ++b)
    {
        const int output =
            doc.Accessor(m.mRotations[b].data(), m.mRotations[b].size() * 4, kFloat, "VEC4", m.mTimes.size());
        channels.push_back(AnimationChannel{b, "rotation", input, output});
    }
    return AnimationJson(m.mName, channels);
}

} // namespace

const char* const kHandsBoneNames[kHandsBones] = {
    kBones[0].mName, kBones[1].mName, kBones[2].mName, kBones[3].mName, kBones[4].mName,  kBones[5].mName,
    kBones[6].mName, kBones[7].mName, kBones[8].mName, kBones[9].mName, kBones[10].mName,
};

std::string MakeHandsFigure()
{
    Document doc;
    // The boxes in the rest pose: each bone's box moved to the bone's rest position.
    SkinnedBoxes boxes;
    for (int b = 0; b < kHandsBones; ++b)
    {
        if (!HasBox(kBones[b]))
        {
            continue;
        }
        float at[3];
        RestPosition(b, at);
        const float minimum[3] = {at[0] + kBones[b].mBoxLo[0], at[1] + kBones[b].mBoxLo[1],
                                  at[2] + kBones[b].mBoxLo[2]};
        const float maximum[3] = {at[0] + kBones[b].mBoxHi[0], at[1] + kBones[b].mBoxHi[1],
                                  at[2] + kBones[b].mBoxHi[2]};
        boxes.Add(minimum, maximum, b);
    }
    const size_t vertices = boxes.mPositions.size() / 3;
    const int position = doc.Accessor(
        boxes.mPositions.data(), boxes.mPositions.size() * 4, kFloat, "VEC3", vertices,
        Bounds({boxes.mLo[0], boxes.mLo[1], boxes.mLo[2]}, {boxes.mHi[0], boxes.mHi[1], boxes.mHi[2]}), kArrayBuffer);
    const int uv = doc.Accessor(boxes.mUvs.data(), boxes.mUvs.size() * 4, kFloat, "VEC2", vertices, "", kArrayBuffer);
    const int joint =
        doc.Accessor(boxes.mJoints.data(), boxes.mJoints.size(), kUnsignedByte, "VEC4", vertices, "", kArrayBuffer);
    const int weight =
        doc.Accessor(boxes.mWeights.data(), boxes.mWeights.size() * 4, kFloat, "VEC4", vertices, "", kArrayBuffer);
    const int index = doc.Accessor(boxes.mIndices.data(), boxes.mIndices.size() * 2, kUnsignedShort, "SCALAR",
                                   boxes.mIndices.size(), "", kElementArrayBuffer);
    // Inverse bind matrices (column-major): no bone turns at rest, so each undoes its rest position.
    std::vector<float> inverseBind;
    for (int b = 0; b < kHandsBones; ++b)
    {
        float at[3];
        RestPosition(b, at);
        const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -at[0], -at[1], -at[2], 1};
        inverseBind.insert(inverseBind.end(), m, m + 16);
    }
    const int bind = doc.Accessor(inverseBind.data(), inverseBind.size() * 4, kFloat, "MAT4", kHandsBones);

    const std::string idle = AddAnimation(
        doc, MakeMotion("idle", 2.0f,
                        [](int b, float u, float*) { return b == kRoot ? 0.02f * std::sin(2.0f * kPi * u) : 0.0f; }));
    const std::string fire = AddAnimation(
        doc, MakeMotion("fire", 0.25f,
                        [](int b, float u, float*) { return b == kRightHand ? -0.15f * std::sin(kPi * u) : 0.0f; }));
    const std::string reload = AddAnimation(
        doc, MakeMotion("reload", 1.5f,
                        [](int b, float u, float*) { return b == kLeftForearm ? 0.6f * std::sin(kPi * u) : 0.0f; }));

    std::string nodes;
    for (int b = 0; b < kHandsBones; ++b)
    {
        const HandsBone& bone = kBones[b];
        nodes += std::string(b ? "," : "") + "{\"name\":\"" + bone.mName + "\",\"translation\":[" +
                 Number(bone.mOffset[0]) + "," + Number(bone.mOffset[1]) + "," + Number(bone.mOffset[2]) + "]";
        std::string children;
        for (int c = 0; c < kHandsBones; ++c)
        {
            if (kBones[c].mParent == b)
            {
                children += (children.empty() ? "" : ",") + std::to_string(c);
            }
        }
        if (!children.empty())
        {
            nodes += ",\"children\":[" + children + "]";
        }
        nodes += "}";
    }
    nodes += ",{\"name\":\"Hands\",\"mesh\":0,\"skin\":0}";
    std::string joints;
    for (int b = 0; b < kHandsBones; ++b)
    {
        joints += (b ? "," : "") + std::to_string(b);
    }

    return "{\"asset\":{\"version\":\"2.0\",\"generator\":\"make_hands\"},\"scene\":0,\"scenes\":[{\"nodes\":[0," +
           std::to_string(kHandsBones) + "]}],\"nodes\":[" + nodes + "],\"skins\":[{\"joints\":[" + joints +
           "],\"skeleton\":0,\"inverseBindMatrices\":" + std::to_string(bind) +
           "}],\"meshes\":[{\"name\":\"Hands\",\"primitives\":[{\"attributes\":{\"POSITION\":" +
           std::to_string(position) + ",\"TEXCOORD_0\":" + std::to_string(uv) +
           ",\"JOINTS_0\":" + std::to_string(joint) + ",\"WEIGHTS_0\":" + std::to_string(weight) +
           "},\"indices\":" + std::to_string(index) + ",\"material\":0}]}],\"animations\":[" + idle + "," + fire + "," +
           reload +
           "],\"materials\":[{\"name\":\"Cloth\",\"pbrMetallicRoughness\":{\"baseColorTexture\":{\"index\":0}}}]," +
           "\"textures\":[{\"source\":0}],\"images\":[{\"uri\":\"cloth.png\"}],\"buffers\":[{\"byteLength\":" +
           std::to_string(doc.mBuffer.Bytes().size()) + ",\"uri\":\"data:application/octet-stream;base64," +
           Base64(doc.mBuffer.Bytes()) + "\"}],\"bufferViews\":[" + JoinJson(doc.mViews) + "],\"accessors\":[" +
           JoinJson(doc.mAccessors) + "]}\n";
}
