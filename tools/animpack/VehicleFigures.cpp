/*
 * Turns tables of bones into complete glTF documents held in a string. Each public function fills
 * a table and passes it to MakeRigidFigure, which sums the offsets into rest positions, places the
 * boxes there and appends the vertex, skin and animation data to one Document before joining the
 * JSON. A bone's row number ties everything together: it serves as its node index, its joint
 * index, the target of its animation channels and the value its children give as parent. Inserting
 * or moving a row therefore means renumbering the parents that refer to rows after it.
 */
#include "tools/animpack/VehicleFigures.h"

#include "tools/animpack/GltfDocument.h"

#include <string>
#include <vector>

namespace
{

using namespace gltfdoc;

constexpr float kRate = 24.0f;
constexpr float kIdleSeconds = 1.0f;

// One bone in glTF's axes: its name, its parent (-1 for the root), its offset from the parent at rest, whether it is
// turned over (half a turn about the forward axis, Z), and the box of its body about its joint (none for the bones
// that only mark a place). Only bones without a parent's turn may be turned over, and those carry no body.
struct BoneSpec
{
    const char* mName;
    // A row number in the same table. The parent must stand in an earlier row, because rest
    // positions are summed in a single pass.
    int mParent;
    float mOffset[3];
    bool mTurnedOver;
    // When false, mMin and mMax are not read, so the tables leave them empty.
    bool mHasBox;
    float mMin[3];
    float mMax[3];
};

// The rotation of a bone at rest, (x, y, z, w).
void RestRotation(const BoneSpec& bone, float* q)
{
    q[0] = 0.0f;
    q[1] = 0.0f;
    // Half a turn as a quaternion is sin 90° = 1 on the axis and cos 90° = 0 in w, giving (0, 0,
    // 1, 0); otherwise this is the identity (0, 0, 0, 1).
    q[2] = bone.mTurnedOver ? 1.0f : 0.0f;
    q[3] = bone.mTurnedOver ? 0.0f : 1.0f;
}

// Every bone at rest, the root in place.
std::string AddIdle(Document& doc, const std::vector<BoneSpec>& bones)
{
    std::vector<float> times;
    // Adding 0.5 rounds the product instead of truncating it, and the last 1 counts the closing
    // key: 1 s at 24 a second gives 25 keys, from 0 to 24/24 = 1 s.
    const int keys = static_cast<int>(kIdleSeconds * kRate + 0.5f) + 1;
    for (int k = 0; k < keys; ++k)
    {
        times.push_back(static_cast<float>(k) / kRate);
    }
    // All channels share this one list of times, so each output below must hold exactly one value
    // per key. glTF requires the bounds on an animation's input.
    const int input =
        doc.Accessor(times.data(), times.size() * 4, kFloat, "SCALAR", times.size(), Bounds({0.0f}, {times.back()}));
    std::vector<AnimationChannel> channels;
    for (size_t b = 0; b < bones.size(); ++b)
    {
        float q[4];
        RestRotation(bones[b], q);
        std::vector<float> rotations;
        for (int k = 0; k < keys; ++k)
        {
            rotations.insert(rotations.end(), q, q + 4);
        }
        const int output = doc.Accessor(rotations.data(), rotations.size() * 4, kFloat, "VEC4", times.size());
        channels.push_back(AnimationChannel{static_cast<int>(b), "rotation", input, output});
    }
    std::vector<float> roots;
    for (int k = 0; k < keys; ++k)
    {
        // Only the root gets a translation channel; the other bones keep the translation written
        // in their nodes.
        roots.insert(roots.end(), bones[0].mOffset, bones[0].mOffset + 3);
    }
    const int root = doc.Accessor(roots.data(), roots.size() * 4, kFloat, "VEC3", times.size());
    channels.push_back(AnimationChannel{0, "translation", input, root});
    return AnimationJson("idle", channels);
}

// Expects at least one row, with the root in row 0: the scene, the skin's skeleton and the idle's
// translation channel all name node 0. The names go into the JSON unescaped, so they must hold no
// quotes or backslashes.
std::string MakeRigidFigure(const char* name, const char* generator, const std::vector<BoneSpec>& bones)
{
    Document doc;
    const size_t count = bones.size();
    std::vector<float> rest(count * 3, 0.0f);
    for (size_t b = 0; b < count; ++b)
    {
        for (int a = 0; a < 3; ++a)
        {
            // The parent's turn is not applied to the offset, which is why a turned bone can have
            // no children here. For the sentry's "Censor_Bone" the heights add up to 0 + 1.5 +
            // 0.15 + 0 = 1.65.
            const float parent = bones[b].mParent >= 0 ? rest[size_t(bones[b].mParent) * 3 + size_t(a)] : 0.0f;
            rest[b * 3 + size_t(a)] = parent + bones[b].mOffset[a];
        }
    }
    SkinnedBoxes boxes;
    for (size_t b = 0; b < count; ++b)
    {
        if (!bones[b].mHasBox)
        {
            continue;
        }
        float minimum[3];
        float maximum[3];
        for (int a = 0; a < 3; ++a)
        {
            // Vertices are stored in model space, not relative to their bone; the inverse bind
            // matrices take them back. "Wing_Right" rests at x = 0.3, so its box runs from 0.3 to
            // 0.75.
            minimum[a] = rest[b * 3 + size_t(a)] + bones[b].mMin[a];
            maximum[a] = rest[b * 3 + size_t(a)] + bones[b].mMax[a];
        }
        boxes.Add(minimum, maximum, static_cast<int>(b));
    }
    const std::vector<float>& positions = boxes.mPositions;
    const size_t vertices = positions.size() / 3;
    const int position = doc.Accessor(
        positions.data(), positions.size() * 4, kFloat, "VEC3", vertices,
        Bounds({boxes.mLo[0], boxes.mLo[1], boxes.mLo[2]}, {boxes.mHi[0], boxes.mHi[1], boxes.mHi[2]}), kArrayBuffer);
    const int uv = doc.Accessor(boxes.mUvs.data(), boxes.mUvs.size() * 4, kFloat, "VEC2", vertices, "", kArrayBuffer);
    // Joint numbers are single bytes, so the size needs no factor and a skinned bone's row must
    // stay below 256.
    const int joint =
        doc.Accessor(boxes.mJoints.data(), boxes.mJoints.size(), kUnsignedByte, "VEC4", vertices, "", kArrayBuffer);
    const int weight =
        doc.Accessor(boxes.mWeights.data(), boxes.mWeights.size() * 4, kFloat, "VEC4", vertices, "", kArrayBuffer);
    const int index = doc.Accessor(boxes.mIndices.data(), boxes.mIndices.size() * 2, kUnsignedShort, "SCALAR",
                                   boxes.mIndices.size(), "", kElementArrayBuffer);
    // Inverse bind matrices (column-major): each undoes its bone's place and, for a bone turned over, its half turn
    // about Z (which is its own inverse: x and y change sign).
    std::vector<float> inverseBind;
    for (size_t b = 0; b < count; ++b)
    {
        const float s = bones[b].mTurnedOver ? -1.0f : 1.0f;
        const float* t = &rest[b * 3];
        // The last four numbers are the translation, already multiplied by the turn. For
        // "Wheel_FR" at (1, 0.4, -1.5), s is -1 and they are (1, 0.4, 1.5), which sends the joint
        // itself to the origin: -1 + 1, -0.4 + 0.4, -1.5 + 1.5.
        const float m[16] = {s, 0, 0, 0, 0, s, 0, 0, 0, 0, 1, 0, -s * t[0], -s * t[1], -t[2], 1};
        inverseBind.insert(inverseBind.end(), m, m + 16);
    }
    const int bind = doc.Accessor(inverseBind.data(), inverseBind.size() * 4, kFloat, "MAT4", count);
    // Must run before the views, accessors and buffer are written out below, since it adds to all
    // of them.
    const std::string idle = AddIdle(doc, bones);

    std::string nodes;
    std::string jointList;
    for (size_t b = 0; b < count; ++b)
    {
        nodes += std::string(b ? "," : "") + "{\"name\":\"" + bones[b].mName + "\",\"translation\":[";
        // The node takes the offset from its parent, not the summed rest position, because glTF
        // applies the parents' transforms itself.
        AppendNumbers(nodes, {bones[b].mOffset[0], bones[b].mOffset[1], bones[b].mOffset[2]});
        nodes += "]";
        if (bones[b].mTurnedOver)
        {
            float q[4];
            RestRotation(bones[b], q);
            nodes += ",\"rotation\":[";
            AppendNumbers(nodes, {q[0], q[1], q[2], q[3]});
            nodes += "]";
        }
        std::string children;
        // glTF links nodes downwards, so the children are found by searching the table for this
        // row as parent; the sentry's "Body_Bone" gets "2,4,5". The list is left out when empty,
        // as glTF allows no empty one.
        for (size_t c = 0; c < count; ++c)
        {
            if (bones[c].mParent == static_cast<int>(b))
            {
                children += (children.empty() ? "" : ",") + std::to_string(c);
            }
        }
        if (!children.empty())
        {
            nodes += ",\"children\":[" + children + "]";
        }
        nodes += "}";
        jointList += (b ? "," : "") + std::to_string(b);
    }
    // The mesh's node follows the bones, so its index is count, and the scene lists it beside the
    // root.
    nodes += std::string(",{\"name\":\"") + name + "\",\"mesh\":0,\"skin\":0}";

    const std::string views = JoinJson(doc.mViews);
    const std::string accessors = JoinJson(doc.mAccessors);
    return std::string("{\"asset\":{\"version\":\"2.0\",\"generator\":\"") + generator +
           "\"},\"scene\":0,\"scenes\":[{\"nodes\":[0," + std::to_string(count) + "]}],\"nodes\":[" + nodes +
           "],\"skins\":[{\"joints\":[" + jointList +
           "],\"skeleton\":0,\"inverseBindMatrices\":" + std::to_string(bind) + "}],\"meshes\":[{\"name\":\"" + name +
           "\",\"primitives\":[{\"attributes\":{\"POSITION\":" + std::to_string(position) +
           ",\"TEXCOORD_0\":" + std::to_string(uv) + ",\"JOINTS_0\":" + std::to_string(joint) +
           ",\"WEIGHTS_0\":" + std::to_string(weight) + "},\"indices\":" + std::to_string(index) +
           ",\"material\":0}]}],\"animations\":[" + idle +
           "],\"materials\":[{\"name\":\"Cloth\",\"pbrMetallicRoughness\":{\"baseColorTexture\":{\"index\":0}}}]," +
           "\"textures\":[{\"source\":0}],\"images\":[{\"uri\":\"cloth.png\"}],\"buffers\":[{\"byteLength\":" +
           std::to_string(doc.mBuffer.Bytes().size()) + ",\"uri\":\"data:application/octet-stream;base64," +
           Base64(doc.mBuffer.Bytes()) + "\"}],\"bufferViews\":[" + views + "],\"accessors\":[" + accessors + "]}\n";
}

} // namespace

// The wings are mirror images: each box starts at its joint, on the body's side at x = 0.3 or
// -0.3, and reaches 0.45 outwards.
std::string MakeSentryBotFigure()
{
    // The root on the ground under the body, which hovers at 1.5 m.
    const std::vector<BoneSpec> bones = {
        {"Sentry_Root", -1, {0, 0, 0}, false, false, {}, {}},
        {"Body_Bone", 0, {0, 1.5f, 0}, false, true, {-0.3f, -0.25f, -0.35f}, {0.3f, 0.25f, 0.35f}},
        {"Head_Bone", 1, {0, 0.15f, -0.35f}, false, true, {-0.15f, -0.12f, -0.2f}, {0.15f, 0.12f, 0.05f}},
        {"Censor_Bone", 2, {0, 0, -0.22f}, false, true, {-0.05f, -0.05f, -0.08f}, {0.05f, 0.05f, 0}},
        {"Wing_Right", 1, {0.3f, 0.05f, 0}, false, true, {0, -0.03f, -0.2f}, {0.45f, 0.03f, 0.2f}},
        {"Wing_Left", 1, {-0.3f, 0.05f, 0}, false, true, {-0.45f, -0.03f, -0.2f}, {0, 0.03f, 0.2f}},
    };
    return MakeRigidFigure("SentryBot", "make_vehicle_figures", bones);
}

// The wheels hang from the root, not the chassis, so their heights are measured from the ground.
// The gun's base rests at 0.5 + 0.8 = 1.3, the top of the chassis box.
std::string MakeWheeledVehicleFigure()
{
    constexpr float f = kVehicleWheelBase;
    constexpr float s = kVehicleWheelTrack;
    constexpr float h = kVehicleWheelHeight;
    const std::vector<BoneSpec> bones = {
        {"Vehicle_Root", -1, {0, 0, 0}, false, false, {}, {}},
        {"Chassis_Bone", 0, {0, 0.5f, 0}, false, true, {-0.9f, 0, -2.0f}, {0.9f, 0.8f, 2.0f}},
        {"Gun_Base_Bone", 1, {0, 0.8f, 0.3f}, false, true, {-0.3f, 0, -0.3f}, {0.3f, 0.3f, 0.3f}},
        {"observer", 1, {-0.4f, 0.9f, -0.8f}, false, false, {}, {}},
        {"Wheel_FL", 0, {-s, h, -f}, false, false, {}, {}},
        {"Wheel_FR", 0, {s, h, -f}, true, false, {}, {}},
        {"Wheel_RR", 0, {s, h, f}, true, false, {}, {}},
        {"Wheel_RL", 0, {-s, h, f}, false, false, {}, {}},
    };
    return MakeRigidFigure("WheeledVehicle", "make_vehicle_figures", bones);
}

// The exits are children of the root, which keeps them at height 0 while the hull is at 3. The
// chassis joint lies at 3 - 0.8 = 2.2, the hull's underside, and its box hangs down from there.
std::string MakeDropShipFigure()
{
    constexpr float d = kDropShipExitDistance;
    const std::vector<BoneSpec> bones = {
        {"Ship_Root", -1, {0, 0, 0}, false, false, {}, {}},
        {"Hull_Bone", 0, {0, 3.0f, 0}, false, true, {-1.2f, -0.8f, -3.0f}, {1.2f, 0.8f, 3.0f}},
        {"Chassis_Bone", 1, {0, -0.8f, 0}, false, true, {-0.6f, -0.3f, -1.5f}, {0.6f, 0, 1.5f}},
        {"Gun_Base_Bone", 1, {0, -0.8f, -2.5f}, false, true, {-0.2f, -0.3f, -0.2f}, {0.2f, 0, 0.2f}},
        {"observer", 1, {0, 0.3f, -2.6f}, false, false, {}, {}},
        {"Exit_Left", 0, {-d, 0, 0}, false, false, {}, {}},
        {"Exit_Right", 0, {d, 0, 0}, false, false, {}, {}},
    };
    return MakeRigidFigure("DropShip", "make_vehicle_figures", bones);
}
