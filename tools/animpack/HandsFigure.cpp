#include "tools/animpack/HandsFigure.h"

#include "tools/animpack/GltfDocument.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace
{

using namespace gltfdoc;

constexpr int kBones = kHandsBones;
constexpr float kRate = 24.0f;
constexpr float kPi = 3.14159265f;
constexpr float kEyeHeight = 1.6f;

// One bone: its parent (-1 for the root), its offset from the parent at rest, and the box of its body about its joint
// (none for the bones that only mark a place). Only the eye turns at rest; the boxes are laid along the bones' rest
// directions, forward being -Z.
struct BoneSpec
{
    const char* mName;
    int mParent;
    float mOffset[3];
    bool mHasBox;
    float mMin[3];
    float mMax[3];
};

std::vector<BoneSpec> Bones()
{
    return {
        {"Hands_Root", -1, {0, 0, 0}, false, {}, {}},
        {"camera_loc", 0, {0, kEyeHeight, 0}, false, {}, {}},
        // The right arm holds the rifle's grip low on the right; the left reaches across to its fore-end.
        {"Arm Right Upper", 0, {0.2f, 1.42f, 0.02f}, true, {-0.05f, -0.05f, -0.26f}, {0.05f, 0.05f, 0}},
        {"elbow_right", 2, {-0.03f, 0.0f, -0.26f}, true, {-0.045f, -0.045f, -0.24f}, {0.045f, 0.045f, 0}},
        {"Arm Right Hand", 3, {-0.03f, 0.02f, -0.24f}, true, {-0.04f, -0.05f, -0.09f}, {0.04f, 0.03f, 0}},
        {"Arm Left Upper", 0, {-0.2f, 1.42f, 0.02f}, true, {-0.05f, -0.05f, -0.26f}, {0.05f, 0.05f, 0}},
        {"elbow_left", 5, {0.1f, 0.0f, -0.24f}, true, {-0.045f, -0.045f, -0.26f}, {0.045f, 0.045f, 0}},
        {"Arm Left Hand", 6, {0.1f, 0.03f, -0.26f}, true, {-0.04f, -0.05f, -0.09f}, {0.04f, 0.03f, 0}},
        // The rifle: stock at the right hand, barrel forward; its muzzle marks where the flash stands.
        {"Weapon_Bone", 4, {0.0f, 0.02f, -0.04f}, true, {-0.025f, -0.03f, -0.55f}, {0.025f, 0.05f, 0.1f}},
        {"Weapon_Magazine", 8, {0.0f, -0.03f, -0.2f}, true, {-0.02f, -0.12f, -0.05f}, {0.02f, 0, 0.03f}},
        {"Weapon_Sight", 8, {0.0f, 0.05f, -0.05f}, true, {-0.015f, 0, -0.08f}, {0.015f, 0.03f, 0}},
        {"Directional_Pointer_Bone", 8, {0.0f, 0.01f, -0.55f}, false, {}, {}},
        // The places the fire modes look up on the weapon: the plain names, and the rifle's prefixed ones.
        {"bullet_eject", 8, {0.0f, 0.01f, -0.5f}, false, {}, {}},
        {"muzzle_flash", 8, {0.0f, 0.01f, -0.55f}, false, {}, {}},
        {"case_eject", 8, {0.03f, 0.02f, -0.15f}, false, {}, {}},
        {"rifle_bullet_eject", 8, {0.0f, 0.01f, -0.53f}, false, {}, {}},
        {"rifle_muzzle_flash", 8, {0.0f, 0.01f, -0.56f}, false, {}, {}},
    };
}

enum Bone : int
{
    kRoot = 0,
    kEye = 1,
    kRightUpper = 2,
    kRightForearm = 3,
    kLeftUpper = 5,
    kLeftForearm = 6,
    kLeftHand = 7,
};

struct Frame
{
    float mRotations[kBones][4];
    float mRoot[3] = {0, 0, 0};

    Frame()
    {
        for (auto& q : mRotations)
        {
            q[0] = q[1] = q[2] = 0.0f;
            q[3] = 1.0f;
        }
        // The eye's axes: a quarter turn about x, so that its forward is the figure's.
        AxisAngle(1, 0, 0, 0.5f * kPi, mRotations[kEye]);
    }
    // Turns the bone further, about an axis of its parent's frame: the new turn comes first.
    void Turn(int bone, float ax, float ay, float az, float angle)
    {
        float q[4];
        AxisAngle(ax, ay, az, angle, q);
        Multiply(q, mRotations[bone], mRotations[bone]);
    }
    void Pitch(int bone, float angle) { Turn(bone, 1, 0, 0, angle); }
    void Yaw(int bone, float angle) { Turn(bone, 0, 1, 0, angle); }
    void Roll(int bone, float angle) { Turn(bone, 0, 0, 1, angle); }
    // Both arms together: the weapon follows the right.
    void Arms(float pitch, float yaw)
    {
        Pitch(kRightUpper, pitch);
        Pitch(kLeftUpper, pitch);
        Yaw(kRightUpper, yaw);
        Yaw(kLeftUpper, yaw);
    }
};

struct Motion
{
    const char* mName;
    float mSeconds;
    std::function<void(Frame&, float phase, float t)> mPose;
};

constexpr float kDiagonal = 0.70710678f;
// How far a sprint lowers the arms (radians about x): the rifle rides low, but its muzzle stays inside the lower edge
// of the hands' view (22.5 degrees below the eye line), so the hands do not vanish for as long as a sprint lasts.
constexpr float kSprintPitch = -0.2f;

// A walk whose root goes (x, z) metres a second in glTF's axes (+X the figure's right, -Z its forward). It lasts as
// long as the forward walk, and a sprint as long as the forward sprint, so that the hands' direction blend keeps them
// in step; the rifle leans a little the way they go.
Motion Walk(const char* name, float x, float z)
{
    return {name, 1.0f,
            [x, z](Frame& f, float phase, float t)
            {
                f.Arms(0.03f * std::sin(2.0f * phase), -0.04f * x + 0.03f * std::sin(phase));
                f.mRoot[0] = x * t;
                f.mRoot[2] = z * t;
            }};
}

Motion Sprint(const char* name, float x, float z)
{
    return {name, 0.75f,
            [x, z](Frame& f, float phase, float t)
            {
                f.mRoot[0] = x * t;
                f.mRoot[2] = z * t;
                f.Arms(kSprintPitch + 0.06f * std::sin(2.0f * phase), 0.35f - 0.03f * x + 0.08f * std::sin(phase));
                f.Roll(kRightUpper, -0.3f);
            }};
}

std::vector<Motion> Motions()
{
    return {
        {"idle", 2.0f, [](Frame& f, float phase, float) { f.Arms(0.01f * std::sin(phase), 0.0f); }},
        // The player walks and runs by the hands' root motion: 1.5 m forward a second walking, 4 m sprinting.
        {"walk", 1.0f,
         [](Frame& f, float phase, float t)
         {
             f.Arms(0.03f * std::sin(2.0f * phase), 0.03f * std::sin(phase));
             f.mRoot[2] = -1.5f * t;
         }},
        {"sprint", 0.75f,
         [](Frame& f, float phase, float t)
         {
             f.mRoot[2] = -4.0f * t;
             // The rifle swings low across the body.
             f.Arms(kSprintPitch + 0.06f * std::sin(2.0f * phase), 0.35f + 0.08f * std::sin(phase));
             f.Roll(kRightUpper, -0.3f);
         }},
        // The walks back, to the sides and on the diagonals, and the sprints to the sides and forward on the
        // diagonals (the view never sprints backward): the same strides, the root going that way.
        Walk("walk_back", 0.0f, 1.2f),
        Walk("walk_left", -1.3f, 0.0f),
        Walk("walk_right", 1.3f, 0.0f),
        Walk("walk_forward_left", -kDiagonal * 1.4f, -kDiagonal * 1.4f),
        Walk("walk_forward_right", kDiagonal * 1.4f, -kDiagonal * 1.4f),
        Walk("walk_back_left", -kDiagonal * 1.25f, kDiagonal * 1.25f),
        Walk("walk_back_right", kDiagonal * 1.25f, kDiagonal * 1.25f),
        Sprint("sprint_left", -3.0f, 0.0f),
        Sprint("sprint_right", 3.0f, 0.0f),
        Sprint("sprint_forward_left", -kDiagonal * 3.5f, -kDiagonal * 3.5f),
        Sprint("sprint_forward_right", kDiagonal * 3.5f, -kDiagonal * 3.5f),
        {"fire", 0.25f,
         [](Frame& f, float, float t)
         {
             const float kick = std::exp(-t * 20.0f);
             f.Arms(0.08f * kick, 0.0f);
             f.mRoot[2] = 0.03f * kick;
         }},
        {"reload_start", 0.5f,
         [](Frame& f, float, float t)
         {
             // The rifle tilts, the left hand drops to the magazine.
             const float in = std::min(1.0f, t / 0.5f);
             f.Roll(kRightUpper, 0.4f * in);
             f.Pitch(kLeftUpper, -0.5f * in);
             f.Pitch(kLeftForearm, 0.3f * in);
         }},
        {"reload_stop", 0.5f,
         [](Frame& f, float, float t)
         {
             const float out = 1.0f - std::min(1.0f, t / 0.5f);
             f.Roll(kRightUpper, 0.4f * out);
             f.Pitch(kLeftUpper, -0.5f * out);
             f.Pitch(kLeftForearm, 0.3f * out);
         }},
        {"grenade", 1.0f,
         [](Frame& f, float, float t)
         {
             // The rifle drops away and the left arm throws over the shoulder.
             const float swing = std::sin(kPi * std::min(1.0f, t));
             f.Pitch(kRightUpper, -0.6f * swing);
             f.Pitch(kLeftUpper, 1.2f * swing);
             f.Pitch(kLeftHand, 0.4f * swing);
         }},
        {"melee", 0.6f,
         [](Frame& f, float, float t)
         {
             // A butt stroke: the rifle swings across and forward.
             const float strike = std::sin(kPi * t / 0.6f);
             f.Arms(0.15f * strike, 0.5f * strike);
             f.Yaw(kRightForearm, -0.4f * strike);
         }},
        {"grenade_pull", 0.5f,
         [](Frame& f, float, float t)
         {
             // The rifle drops away and the left hand draws the grenade back behind the shoulder.
             const float back = std::min(1.0f, t / 0.5f);
             f.Pitch(kRightUpper, -0.6f * back);
             f.Pitch(kLeftUpper, 0.9f * back);
             f.Pitch(kLeftHand, -0.3f * back);
         }},
        {"grenade_throw", 0.5f,
         [](Frame& f, float, float t)
         {
             // The left arm comes over the shoulder and forward, then the rifle comes back up.
             const float through = std::min(1.0f, t / 0.5f);
             f.Pitch(kRightUpper, -0.6f * (1.0f - through));
             f.Pitch(kLeftUpper, 0.9f - 1.5f * std::sin(kPi * through));
             f.Pitch(kLeftHand, 0.4f * std::sin(kPi * through));
         }},
        {"draw", 0.4f,
         [](Frame& f, float, float t)
         {
             // A weapon just taken in hand comes up from low across the body; it is ready as the clip ends.
             const float low = 1.0f - std::min(1.0f, t / 0.4f);
             f.Arms(-0.6f * low * low, 0.2f * low);
         }},
        {"climb", 1.0f,
         [](Frame& f, float phase, float)
         {
             // Hand over hand: the arms reach up in turn, the rifle slung away.
             f.Pitch(kRightUpper, 1.0f + 0.4f * std::sin(phase));
             f.Pitch(kLeftUpper, 1.0f - 0.4f * std::sin(phase));
         }},
        {"climb_up", 1.0f,
         [](Frame& f, float phase, float t)
         {
             // One rung up a second, hand over hand: the climb goes by the root.
             f.Pitch(kRightUpper, 1.0f + 0.4f * std::sin(phase));
             f.Pitch(kLeftUpper, 1.0f - 0.4f * std::sin(phase));
             f.mRoot[1] = t;
         }},
        {"climb_down", 1.0f,
         [](Frame& f, float phase, float t)
         {
             f.Pitch(kRightUpper, 1.0f - 0.4f * std::sin(phase));
             f.Pitch(kLeftUpper, 1.0f + 0.4f * std::sin(phase));
             f.mRoot[1] = -t;
         }},
        {"ladder_mount", 0.5f,
         [](Frame& f, float, float t)
         {
             // From the rifle stowed up to the first rungs.
             const float in = std::min(1.0f, t / 0.5f);
             f.Pitch(kRightUpper, in);
             f.Pitch(kLeftUpper, in);
         }},
        {"ladder_dismount", 0.6f,
         [](Frame& f, float, float t)
         {
             const float out = 1.0f - std::min(1.0f, t / 0.6f);
             f.Pitch(kRightUpper, out);
             f.Pitch(kLeftUpper, out);
         }},
        {"stow", 0.4f,
         [](Frame& f, float, float t)
         {
             // The rifle goes down and away out of sight before the hands take hold of something.
             const float down = std::min(1.0f, t / 0.4f);
             f.Arms(-1.2f * down, 0.3f * down);
         }},
        {"vault", 1.25f,
         [](Frame& f, float, float t)
         {
             // Both hands come down on the wall and push off; the rifle comes back up as the feet land. The root goes
             // 1.5 m forward over the clip: the vault's own travel, which the vault takes off its move.
             const float push = std::sin(kPi * std::min(1.0f, t / 1.25f));
             f.Arms(-0.9f * push, 0.0f);
             f.mRoot[2] = -1.5f * std::min(1.0f, t / 1.25f);
         }},
        {"crawl", 1.0f,
         [](Frame& f, float phase, float t)
         {
             // Low on the elbows, the weapon held forward: 0.8 m a second.
             f.Arms(-0.35f + 0.05f * std::sin(phase), 0.05f * std::sin(phase));
             f.mRoot[2] = -0.8f * t;
         }},
        {"crawl_still", 1.0f, [](Frame& f, float phase, float) { f.Arms(-0.35f + 0.01f * std::sin(phase), 0.0f); }},
        {"peek", 0.5f,
         [](Frame& f, float, float t)
         {
             // Into cover: the weapon comes up close to the cheek.
             const float in = std::min(1.0f, t / 0.5f);
             f.Arms(0.1f * in, -0.15f * in);
             f.Roll(kRightUpper, 0.2f * in);
         }},
    };
}

std::string AddAnimation(Document& doc, const Motion& motion)
{
    std::vector<float> times;
    std::vector<float> rotations[kBones];
    std::vector<float> roots;
    const int keys = static_cast<int>(motion.mSeconds * kRate + 0.5f) + 1;
    for (int k = 0; k < keys; ++k)
    {
        const float t = static_cast<float>(k) / kRate;
        Frame frame;
        motion.mPose(frame, 2.0f * kPi * t / motion.mSeconds, t);
        times.push_back(t);
        for (int b = 0; b < kBones; ++b)
        {
            rotations[b].insert(rotations[b].end(), frame.mRotations[b], frame.mRotations[b] + 4);
        }
        roots.insert(roots.end(), frame.mRoot, frame.mRoot + 3);
    }
    const int input =
        doc.Accessor(times.data(), times.size() * 4, kFloat, "SCALAR", times.size(), Bounds({0.0f}, {times.back()}));
    std::vector<AnimationChannel> channels;
    for (int b = 0; b < kBones; ++b)
    {
        const int output = doc.Accessor(rotations[b].data(), rotations[b].size() * 4, kFloat, "VEC4", times.size());
        channels.push_back(AnimationChannel{b, "rotation", input, output});
    }
    channels.push_back(AnimationChannel{kRoot, "translation", input,
                                        doc.Accessor(roots.data(), roots.size() * 4, kFloat, "VEC3", times.size())});
    return AnimationJson(motion.mName, channels);
}

} // namespace

const char* const kHandsBoneNames[kHandsBones] = {
    "Hands_Root",         "camera_loc",      "Arm Right Upper", "elbow_right",
    "Arm Right Hand",     "Arm Left Upper",  "elbow_left",      "Arm Left Hand",
    "Weapon_Bone",        "Weapon_Magazine", "Weapon_Sight",    "Directional_Pointer_Bone",
    "bullet_eject",       "muzzle_flash",    "case_eject",      "rifle_bullet_eject",
    "rifle_muzzle_flash",
};

const std::vector<std::string> kHandsAnimations = []
{
    std::vector<std::string> names;
    for (const Motion& motion : Motions())
    {
        names.push_back(motion.mName);
    }
    return names;
}();
// Those that loop: the rest, the climb, the crawls, and every walk and sprint.
const std::vector<std::string> kHandsLoopingAnimations = []
{
    std::vector<std::string> names;
    for (const std::string& name : kHandsAnimations)
    {
        if (name == "idle" || name == "climb" || name.rfind("crawl", 0) == 0 || name.rfind("walk", 0) == 0 ||
            name.rfind("sprint", 0) == 0)
        {
            names.push_back(name);
        }
    }
    return names;
}();

std::string MakeHandsFigure()
{
    const std::vector<BoneSpec> bones = Bones();
    Document doc;
    std::vector<float> rest(bones.size() * 3, 0.0f);
    for (size_t b = 0; b < bones.size(); ++b)
    {
        for (int a = 0; a < 3; ++a)
        {
            const float parent = bones[b].mParent >= 0 ? rest[size_t(bones[b].mParent) * 3 + size_t(a)] : 0.0f;
            rest[b * 3 + size_t(a)] = parent + bones[b].mOffset[a];
        }
    }
    SkinnedBoxes boxes;
    for (size_t b = 0; b < bones.size(); ++b)
    {
        if (bones[b].mHasBox)
        {
            float minimum[3];
            float maximum[3];
            for (int a = 0; a < 3; ++a)
            {
                minimum[a] = rest[b * 3 + size_t(a)] + bones[b].mMin[a];
                maximum[a] = rest[b * 3 + size_t(a)] + bones[b].mMax[a];
            }
            boxes.Add(minimum, maximum, static_cast<int>(b));
        }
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
    // Inverse bind matrices (column-major): no bone turns at rest, so each undoes its place. The eye's quarter turn is
    // in every animation's keys instead: a rest turn equal to the keys would leave the eye's track out of the pack.
    std::vector<float> inverseBind;
    for (size_t b = 0; b < bones.size(); ++b)
    {
        const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -rest[b * 3], -rest[b * 3 + 1], -rest[b * 3 + 2], 1};
        inverseBind.insert(inverseBind.end(), m, m + 16);
    }
    const int bind = doc.Accessor(inverseBind.data(), inverseBind.size() * 4, kFloat, "MAT4", bones.size());

    std::string animations;
    for (const Motion& motion : Motions())
    {
        animations += (animations.empty() ? "" : ",") + AddAnimation(doc, motion);
    }

    std::string nodes;
    std::string jointList;
    for (size_t b = 0; b < bones.size(); ++b)
    {
        nodes += std::string(b ? "," : "") + "{\"name\":\"" + bones[b].mName + "\",\"translation\":[";
        AppendNumbers(nodes, {bones[b].mOffset[0], bones[b].mOffset[1], bones[b].mOffset[2]});
        nodes += "]";
        std::string children;
        for (size_t c = 0; c < bones.size(); ++c)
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
    nodes += ",{\"name\":\"Hands\",\"mesh\":0,\"skin\":0}";

    const std::string views = JoinJson(doc.mViews);
    const std::string accessors = JoinJson(doc.mAccessors);
    return "{\"asset\":{\"version\":\"2.0\",\"generator\":\"make_hands\"},\"scene\":0,\"scenes\":[{\"nodes\":[0," +
           std::to_string(bones.size()) + "]}],\"nodes\":[" + nodes + "],\"skins\":[{\"joints\":[" + jointList +
           "],\"skeleton\":0,\"inverseBindMatrices\":" + std::to_string(bind) +
           "}],\"meshes\":[{\"name\":\"Hands\",\"primitives\":[{\"attributes\":{\"POSITION\":" +
           std::to_string(position) + ",\"TEXCOORD_0\":" + std::to_string(uv) +
           ",\"JOINTS_0\":" + std::to_string(joint) + ",\"WEIGHTS_0\":" + std::to_string(weight) +
           "},\"indices\":" + std::to_string(index) + ",\"material\":0}]}],\"animations\":[" + animations +
           "],\"materials\":[{\"name\":\"Cloth\",\"pbrMetallicRoughness\":{\"baseColorTexture\":{\"index\":0}}}]," +
           "\"textures\":[{\"source\":0}],\"images\":[{\"uri\":\"cloth.png\"}],\"buffers\":[{\"byteLength\":" +
           std::to_string(doc.mBuffer.Bytes().size()) + ",\"uri\":\"data:application/octet-stream;base64," +
           Base64(doc.mBuffer.Bytes()) + "\"}],\"bufferViews\":[" + views + "],\"accessors\":[" + accessors + "]}\n";
}
