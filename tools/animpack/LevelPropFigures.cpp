/*
 * Builds two glTF files in memory, each from a table of bones and a table of turns, and returns
 * them as JSON text with the binary data embedded in base64. MakePropFigure turns the bones into a
 * skinned box mesh, bind matrices and nodes, and calls AddTurn once for each animation. Both add
 * to one Document, whose accessor numbers link the parts of the JSON. The buffer, views and
 * accessors are therefore put into the text last, once nothing more is added.
 */
#include "tools/animpack/LevelPropFigures.h"

#include "tools/animpack/GltfDocument.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{

using namespace gltfdoc;

constexpr float kRate = 24.0f;
constexpr float kQuarterTurn = 1.5707964f;
constexpr float kLeverThrow = 1.0471976f;

// One bone: its name, its parent (-1 for the root), its offset from the parent at rest and the box of its body
// about its joint.
struct PropBone
{
    const char* mName;
    // A parent must stand before its children in the table, because MakePropFigure sums the rest
    // places in one forward pass. Entry 0 must be the root, as the skeleton, the scene and the
    // translation channel all name node 0.
    int mParent;
    float mOffset[3];
    float mMin[3];
    float mMax[3];
};

// One animation: one bone turning about an axis from one angle to another over the span, the others at rest.
struct PropTurn
{
    const char* mName;
    int mBone;
    float mAxis[3];
    float mFrom;
    float mTo;
    float mSeconds;
};

// Adds one animation's keys to the document and returns its JSON. Bones that stay still get a
// rotation channel too, so the clip states the whole pose by itself.
std::string AddTurn(Document& doc, const std::vector<PropBone>& bones, const PropTurn& turn)
{
    std::vector<float> times;
    // Both ends get a key: 1.5 s gives 36 + 1 = 37 keys, the last at 36 / 24 = 1.5 s. The added
    // half rounds to the nearest count, where a bare cast would lose a key if the product fell
    // just below a whole number.
    const int keys = static_cast<int>(turn.mSeconds * kRate + 0.5f) + 1;
    for (int k = 0; k < keys; ++k)
    {
        times.push_back(static_cast<float>(k) / kRate);
    }
    // One time accessor serves all channels of the clip; glTF requires the minimum and maximum on
    // animation times.
    const int input =
        doc.Accessor(times.data(), times.size() * 4, kFloat, "SCALAR", times.size(), Bounds({0.0f}, {times.back()}));
    std::vector<AnimationChannel> channels;
    for (int b = 0; b < static_cast<int>(bones.size()); ++b)
    {
        std::vector<float> rotations;
        for (int k = 0; k < keys; ++k)
        {
            float q[4] = {0.0f, 0.0f, 0.0f, 1.0f};
            if (b == turn.mBone)
            {
                // Runs from 0 at the first key to 1 at the last, so the turn covers both its end
                // angles. A single key would divide by zero and takes mTo instead.
                const float t = keys > 1 ? static_cast<float>(k) / static_cast<float>(keys - 1) : 1.0f;
                AxisAngle(turn.mAxis[0], turn.mAxis[1], turn.mAxis[2], turn.mFrom + (turn.mTo - turn.mFrom) * t, q);
            }
            rotations.insert(rotations.end(), q, q + 4);
        }
        const int output = doc.Accessor(rotations.data(), rotations.size() * 4, kFloat, "VEC4", times.size());
        channels.push_back(AnimationChannel{b, "rotation", input, output});
    }
    // The root stays where the level puts it.
    std::vector<float> roots(static_cast<size_t>(keys) * 3, 0.0f);
    // These zero keys replace the root node's own translation while the clip plays, so they agree
    // with the rest pose only for a root whose offset is zero, as in both tables below.
    const int root = doc.Accessor(roots.data(), roots.size() * 4, kFloat, "VEC3", times.size());
    channels.push_back(AnimationChannel{0, "translation", input, root});
    return AnimationJson(turn.mName, channels);
}

std::string MakePropFigure(const char* name, const std::vector<PropBone>& bones, const std::vector<PropTurn>& turns)
{
    Document doc;
    const int count = static_cast<int>(bones.size());
    std::vector<std::vector<float>> rest(bones.size(), std::vector<float>(3, 0.0f));
    SkinnedBoxes boxes;
    for (int b = 0; b < count; ++b)
    {
        float minimum[3];
        float maximum[3];
        for (int a = 0; a < 3; ++a)
        {
            // Offsets simply add up because no bone is turned at rest: the lever handle's joint
            // lies at 0 + 0.15 = 0.15 m and its box reaches up to 0.15 + 0.5 = 0.65 m.
            const float parent = bones[b].mParent >= 0 ? rest[bones[b].mParent][a] : 0.0f;
            rest[b][a] = parent + bones[b].mOffset[a];
            minimum[a] = rest[b][a] + bones[b].mMin[a];
            maximum[a] = rest[b][a] + bones[b].mMax[a];
        }
        // The bone's number is its joint number too, since the skin lists the joints in table
        // order.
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
    for (int b = 0; b < count; ++b)
    {
        const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -rest[b][0], -rest[b][1], -rest[b][2], 1};
        inverseBind.insert(inverseBind.end(), m, m + 16);
    }
    const int bind = doc.Accessor(inverseBind.data(), inverseBind.size() * 4, kFloat, "MAT4", bones.size());
    std::string animations;
    for (const PropTurn& turn : turns)
    {
        animations += (animations.empty() ? "" : ",") + AddTurn(doc, bones, turn);
    }

    std::string nodes;
    std::string joints;
    for (int b = 0; b < count; ++b)
    {
        nodes += std::string(b ? "," : "") + "{\"name\":\"" + bones[b].mName + "\",\"translation\":[";
        AppendNumbers(nodes, {bones[b].mOffset[0], bones[b].mOffset[1], bones[b].mOffset[2]});
        nodes += "]";
        std::string children;
        for (int c = 0; c < count; ++c)
        {
            if (bones[c].mParent == b)
            {
                children += (children.empty() ? "" : ",") + std::to_string(c);
            }
        }
        // A bone without children gets no such entry, as glTF does not allow an empty array there.
        if (!children.empty())
        {
            nodes += ",\"children\":[" + children + "]";
        }
        nodes += "}";
        joints += (b ? "," : "") + std::to_string(b);
    }
    // The mesh node follows the bones, so its number is count, which the scene lists beside the
    // root bone.
    nodes += std::string(",{\"name\":\"") + name + "\",\"mesh\":0,\"skin\":0}";
    return "{\"asset\":{\"version\":\"2.0\",\"generator\":\"make_level_props\"},\"scene\":0,\"scenes\":[{\"nodes\":["
           "0," +
           std::to_string(count) + "]}],\"nodes\":[" + nodes + "],\"skins\":[{\"joints\":[" + joints +
           "],\"skeleton\":0,\"inverseBindMatrices\":" + std::to_string(bind) + "}],\"meshes\":[{\"name\":\"" + name +
           "\",\"primitives\":[{\"attributes\":{\"POSITION\":" + std::to_string(position) +
           ",\"TEXCOORD_0\":" + std::to_string(uv) + ",\"JOINTS_0\":" + std::to_string(joint) +
           ",\"WEIGHTS_0\":" + std::to_string(weight) + "},\"indices\":" + std::to_string(index) +
           ",\"material\":0}]}],\"animations\":[" + animations +
           "],\"materials\":[{\"name\":\"Cloth\",\"pbrMetallicRoughness\":{\"baseColorTexture\":{\"index\":0}}}]," +
           "\"textures\":[{\"source\":0}],\"images\":[{\"uri\":\"cloth.png\"}],\"buffers\":[{\"byteLength\":" +
           std::to_string(doc.mBuffer.Bytes().size()) + ",\"uri\":\"data:application/octet-stream;base64," +
           Base64(doc.mBuffer.Bytes()) + "\"}],\"bufferViews\":[" + JoinJson(doc.mViews) + "],\"accessors\":[" +
           JoinJson(doc.mAccessors) + "]}\n";
}

} // namespace

std::string MakeDoorFigure()
{
    // The leaf's box starts at x = 0 of its joint, so it turns about its edge and not its middle.
    // With the offset it spans x from 0.1 to 1.1 m, clear of the post, whose side is at 0.08 m.
    const std::vector<PropBone> bones = {
        {"Door_Frame", -1, {0, 0, 0}, {-0.08f, 0, -0.08f}, {0.08f, 2.2f, 0.08f}},
        {"Door_Leaf", 0, {0.1f, 0, 0}, {0, 0.02f, -0.03f}, {1.0f, 2.12f, 0.03f}},
    };
    const std::vector<PropTurn> turns = {
        {"closed", 1, {0, 1, 0}, 0.0f, 0.0f, 1.0f},
        {"open", 1, {0, 1, 0}, 0.0f, kQuarterTurn, kDoorOpenSeconds},
    };
    return MakePropFigure("Door", bones, turns);
}

std::string MakeLeverFigure()
{
    const std::vector<PropBone> bones = {
        {"Lever_Base", -1, {0, 0, 0}, {-0.15f, 0, -0.1f}, {0.15f, 0.15f, 0.1f}},
        {"Lever_Handle", 0, {0, 0.15f, 0}, {-0.025f, 0, -0.025f}, {0.025f, 0.5f, 0.025f}},
    };
    // "down" starts at the angle where "up" ends, so the one can follow the other without a jump.
    const std::vector<PropTurn> turns = {
        {"rest", 1, {1, 0, 0}, 0.0f, 0.0f, 1.0f},
        {"up", 1, {1, 0, 0}, 0.0f, -kLeverThrow, kLeverThrowSeconds},
        {"down", 1, {1, 0, 0}, -kLeverThrow, 0.0f, kLeverThrowSeconds},
    };
    return MakePropFigure("Lever", bones, turns);
}
