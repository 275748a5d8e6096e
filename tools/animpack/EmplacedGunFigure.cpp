/*
 * Builds a small skinned glTF figure from a fixed table of bones and returns the whole file as one
 * JSON string. Bone offsets are summed into model-space places, boxes are added there, and their
 * arrays go into one Document as accessors, whose returned numbers the closing JSON refers to.
 * Bone numbers serve as node numbers, joint numbers and name indices alike, so the table, the
 * names and the written nodes have to keep one order.
 */
#include "tools/animpack/EmplacedGunFigure.h"

#include "tools/animpack/GltfDocument.h"

#include <string>
#include <vector>

namespace
{

using namespace gltfdoc;

constexpr int kBones = kEmplacedGunBones;
constexpr float kRate = 24.0f;
constexpr float kIdleSeconds = 1.0f;

// One bone: its parent (-1 for the root), its offset from the parent at rest, and the box of its body about its
// joint (none for the mount point, which only marks a place).
struct BoneSpec
{
    int mParent;
    float mOffset[3];
    bool mHasBox;
    float mMin[3];
    float mMax[3];
};

// Parents stand before their children, since the rest places are summed in one pass. The body's
// box reaches from 0.7 in front of its joint along -Z to 0.25 behind it.
const BoneSpec kBoneSpecs[kBones] = {
    {-1, {0, 0, 0}, true, {-0.25f, 0, -0.25f}, {0.25f, 0.9f, 0.25f}},
    {0, {0, 1.0f, 0}, true, {-0.08f, -0.1f, -0.7f}, {0.08f, 0.12f, 0.25f}},
    {0, {0, 0, kEmplacedGunMountDistance}, false, {}, {}},
};

// The gun at rest: every bone unturned, the root in place.
std::string AddIdle(Document& doc)
{
    std::vector<float> times;
    std::vector<float> rotations;
    std::vector<float> roots;
    // Adding 0.5 rounds the product to the nearest whole number, and the extra one closes the
    // span: 1 s at 24 a second gives 25 keys, at 0/24 to 24/24, so the last falls on 1 s exactly.
    const int keys = static_cast<int>(kIdleSeconds * kRate + 0.5f) + 1;
    for (int k = 0; k < keys; ++k)
    {
        times.push_back(static_cast<float>(k) / kRate);
        rotations.insert(rotations.end(), {0.0f, 0.0f, 0.0f, 1.0f});
        roots.insert(roots.end(), {0.0f, 0.0f, 0.0f});
    }
    // glTF asks for min and max on an animation's input accessor. All the channels share this one,
    // so each output has to hold times.size() elements.
    const int input =
        doc.Accessor(times.data(), times.size() * 4, kFloat, "SCALAR", times.size(), Bounds({0.0f}, {times.back()}));
    std::vector<AnimationChannel> channels;
    for (int b = 0; b < kBones; ++b)
    {
        // Every bone gets its own copy of the same keys in the buffer. b is the node number too,
        // as the nodes are written in bone order.
        const int output = doc.Accessor(rotations.data(), rotations.size() * 4, kFloat, "VEC4", times.size());
        channels.push_back(AnimationChannel{b, "rotation", input, output});
    }
    const int root = doc.Accessor(roots.data(), roots.size() * 4, kFloat, "VEC3", times.size());
    channels.push_back(AnimationChannel{0, "translation", input, root});
    return AnimationJson("idle", channels);
}

} // namespace

const char* const kEmplacedGunBoneNames[kEmplacedGunBones] = {"Gun_Root", "Gun_Body", "Mount_Point"};

std::string MakeEmplacedGunFigure()
{
    Document doc;
    float rest[kBones][3] = {};
    for (int b = 0; b < kBones; ++b)
    {
        for (int a = 0; a < 3; ++a)
        {
            // Adding offsets is enough because no bone turns at rest, but the parent's sum must
            // already be in place. Bone 1 comes to 0 + 1.0 = 1.0 in y, bone 2 to 0.9 in z.
            const float parent = kBoneSpecs[b].mParent >= 0 ? rest[kBoneSpecs[b].mParent][a] : 0.0f;
            rest[b][a] = parent + kBoneSpecs[b].mOffset[a];
        }
    }
    SkinnedBoxes boxes;
    for (int b = 0; b < kBones; ++b)
    {
        if (!kBoneSpecs[b].mHasBox)
        {
            continue;
        }
        float minimum[3];
        float maximum[3];
        for (int a = 0; a < 3; ++a)
        {
            // The box moves from its joint to model space: bone 1's runs from 1.0 - 0.1 = 0.9 to
            // 1.0 + 0.12 = 1.12 in height.
            minimum[a] = rest[b][a] + kBoneSpecs[b].mMin[a];
            maximum[a] = rest[b][a] + kBoneSpecs[b].mMax[a];
        }
        boxes.Add(minimum, maximum, b);
    }
    const std::vector<float>& positions = boxes.mPositions;
    const size_t vertices = positions.size() / 3;
    const int position = doc.Accessor(
        positions.data(), positions.size() * 4, kFloat, "VEC3", vertices,
        Bounds({boxes.mLo[0], boxes.mLo[1], boxes.mLo[2]}, {boxes.mHi[0], boxes.mHi[1], boxes.mHi[2]}), kArrayBuffer);
    const int uv = doc.Accessor(boxes.mUvs.data(), boxes.mUvs.size() * 4, kFloat, "VEC2", vertices, "", kArrayBuffer);
    const int joint =
        doc.Accessor(boxes.mJoints.data(), boxes.mJoints.size(), kUnsignedByte, "VEC4", vertices, "", kArrayBuffer);
    const int weight =
        doc.Accessor(boxes.mWeights.data(), boxes.mWeights.size() * 4, kFloat, "VEC4", vertices, "", kArrayBuffer);
    const int index = doc.Accessor(boxes.mIndices.data(), boxes.mIndices.size() * 2, kUnsignedShort, "SCALAR",
                                   boxes.mIndices.size(), "", kElementArrayBuffer);
    // Inverse bind matrices (column-major): no bone turns at rest, so each undoes its place.
    std::vector<float> inverseBind;
    for (int b = 0; b < kBones; ++b)
    {
        const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -rest[b][0], -rest[b][1], -rest[b][2], 1};
        inverseBind.insert(inverseBind.end(), m, m + 16);
    }
    const int bind = doc.Accessor(inverseBind.data(), inverseBind.size() * 4, kFloat, "MAT4", kBones);
    // Has to run before the views, accessors and buffer are written out below, since it appends to
    // all three.
    const std::string idle = AddIdle(doc);

    std::string nodes;
    std::string jointList;
    for (int b = 0; b < kBones; ++b)
    {
        nodes += std::string(b ? "," : "") + "{\"name\":\"" + kEmplacedGunBoneNames[b] + "\",\"translation\":[";
        AppendNumbers(nodes, {kBoneSpecs[b].mOffset[0], kBoneSpecs[b].mOffset[1], kBoneSpecs[b].mOffset[2]});
        nodes += "]";
        std::string children;
        for (int c = 0; c < kBones; ++c)
        {
            if (kBoneSpecs[c].mParent == b)
            {
                children += (children.empty() ? "" : ",") + std::to_string(c);
            }
        }
        // glTF allows no empty children array, so a leaf leaves the key out. Bone 0 gets "1,2".
        if (!children.empty())
        {
            nodes += ",\"children\":[" + children + "]";
        }
        nodes += "}";
        jointList += (b ? "," : "") + std::to_string(b);
    }
    // This node follows the bones, so its number is kBones; the scene lists it beside bone 0 as a
    // second root.
    nodes += ",{\"name\":\"EmplacedGun\",\"mesh\":0,\"skin\":0}";

    const std::string views = JoinJson(doc.mViews);
    const std::string accessors = JoinJson(doc.mAccessors);
    // The buffer's byteLength counts the raw bytes, not the longer base64 text.
    return "{\"asset\":{\"version\":\"2.0\",\"generator\":\"make_emplaced_gun\"},\"scene\":0,\"scenes\":[{\"nodes\":["
           "0," +
           std::to_string(kBones) + "]}],\"nodes\":[" + nodes + "],\"skins\":[{\"joints\":[" + jointList +
           "],\"skeleton\":0,\"inverseBindMatrices\":" + std::to_string(bind) +
           "}],\"meshes\":[{\"name\":\"EmplacedGun\",\"primitives\":[{\"attributes\":{\"POSITION\":" +
           std::to_string(position) + ",\"TEXCOORD_0\":" + std::to_string(uv) +
           ",\"JOINTS_0\":" + std::to_string(joint) + ",\"WEIGHTS_0\":" + std::to_string(weight) +
           "},\"indices\":" + std::to_string(index) + ",\"material\":0}]}],\"animations\":[" + idle +
           "],\"materials\":[{\"name\":\"Cloth\",\"pbrMetallicRoughness\":{\"baseColorTexture\":{\"index\":0}}}]," +
           "\"textures\":[{\"source\":0}],\"images\":[{\"uri\":\"cloth.png\"}],\"buffers\":[{\"byteLength\":" +
           std::to_string(doc.mBuffer.Bytes().size()) + ",\"uri\":\"data:application/octet-stream;base64," +
           Base64(doc.mBuffer.Bytes()) + "\"}],\"bufferViews\":[" + views + "],\"accessors\":[" + accessors + "]}\n";
}
