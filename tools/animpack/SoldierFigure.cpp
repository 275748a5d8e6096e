/*
 * Builds the soldier as a glTF text: a table of bones with boxes becomes nodes, a skin and a mesh,
 * and pose functions sampled at a fixed rate become animations. A bone's index in Bones() serves
 * as its node number, joint number and animation target alike, so the table, the Bone enum, the
 * parent numbers and kSoldierBoneNames must agree. Body motions come from Motions() and face
 * motions from SoldierFaceTurns, and both pass through AddAnimation. Binary data gathers in one
 * Document, whose buffer, views and accessors are put into the text last, after everything has
 * been added.
 */
#include "tools/animpack/SoldierFigure.h"

#include "tools/animpack/GltfDocument.h"
#include "tools/animpack/SoldierFace.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace
{

using namespace gltfdoc;

constexpr int kBones = kSoldierBones;
constexpr float kRate = 24.0f;
constexpr float kPi = 3.14159265f;
// Fits the leg offsets: 0.95 - 0.05 - 0.42 - 0.42 puts the ankle at 0.06 and the toe joint at 0. A
// change to the leg lengths needs a matching change here.
constexpr float kHipHeight = 0.95f;
// How far the walk and the run carry the soldier in a second.
constexpr float kWalkSpeed = 1.4f;
constexpr float kRunSpeed = 4.0f;

// One bone: its parent (-1 for the root), its offset from the parent at rest (no bone turns at rest), and the box of
// its body about its joint (none for the bones that only mark a place).
struct BoneSpec
{
    const char* mName;
    int mParent;
    float mOffset[3];
    bool mHasBox;
    float mMin[3];
    float mMax[3];
};

// Mirrors a left-side spec onto the right (x negated, the box flipped).
BoneSpec Mirror(const BoneSpec& left, const char* name, int parent)
{
    BoneSpec right = left;
    right.mName = name;
    right.mParent = parent;
    right.mOffset[0] = -left.mOffset[0];
    // Negating x swaps the order of the box's ends, so the old maximum gives the new minimum: 0 to
    // 0.15 becomes -0.15 to 0. Copying without the swap would leave the minimum above the maximum.
    right.mMin[0] = -left.mMax[0];
    right.mMax[0] = -left.mMin[0];
    return right;
}

// The place in the returned list is the bone's number. A parent has to stand before its children,
// since MakeSoldierFigure adds up rest places in one pass. Inserting a bone in the middle shifts
// the later numbers, and with them the parent numbers here, the Bone enum and kSoldierBoneNames;
// the jaw and the left eye's aimer stand at the end and shift nothing.
std::vector<BoneSpec> Bones()
{
    const BoneSpec clavicle{"Body Left Clavicle", 4, {0.05f, 0.22f, 0.0f}, true, {0, -0.04f, -0.04f},
                            {0.15f, 0.04f, 0.04f}};
    const BoneSpec upperArm{"Arm Left Upper", 12, {0.15f, 0, 0}, true, {0, -0.05f, -0.05f}, {0.28f, 0.05f, 0.05f}};
    const BoneSpec forearm{"elbow_left", 13, {0.28f, 0, 0}, true, {0, -0.045f, -0.045f}, {0.25f, 0.045f, 0.045f}};
    // The left hand hangs directly from the elbow. On the right a wrist bone stands between the
    // two, so that hand is written out in the list instead of mirrored, and it sits 0.02 farther
    // out.
    const BoneSpec hand{"Arm Left Hand", 14, {0.25f, 0, 0}, true, {0, -0.04f, -0.02f}, {0.09f, 0.04f, 0.02f}};
    const BoneSpec fingers{"Hand_Left_Fingers",    15, {0.09f, 0, 0}, true, {0, -0.035f, -0.015f},
                           {0.07f, 0.035f, 0.015f}};
    const BoneSpec thumb{"Hand_Left_Thumb", 15, {0.02f, 0, 0.04f}, true, {0, -0.015f, 0}, {0.05f, 0.015f, 0.03f}};
    const BoneSpec thigh{"Leg Left Thigh", 1, {0.1f, -0.05f, 0}, true, {-0.07f, -0.42f, -0.07f}, {0.07f, 0, 0.07f}};
    const BoneSpec shin{"knee_left", 25, {0, -0.42f, 0}, true, {-0.06f, -0.42f, -0.06f}, {0.06f, 0, 0.06f}};
    const BoneSpec foot{"Leg Left Foot", 26, {0, -0.42f, 0}, true, {-0.05f, -0.08f, -0.05f}, {0.05f, 0, 0.12f}};
    const BoneSpec toe{"Leg_Left_Toe", 27, {0, -0.06f, 0.12f}, true, {-0.05f, -0.02f, 0}, {0.05f, 0.02f, 0.06f}};
    // Parent numbers in these specs hold for the left side; Mirror takes the right side's parent
    // as an argument, which is the same number where both sides share a parent, as the pouches and
    // chest plates do.
    const BoneSpec pouch{"Bag_Pouch_Left", 2, {0.15f, 0, 0.06f}, true, {-0.04f, -0.06f, -0.03f}, {0.04f, 0.04f, 0.04f}};
    const BoneSpec chest{"Body Left Chest", 4, {0.09f, 0.1f, 0.08f}, true, {-0.06f, -0.06f, 0}, {0.06f, 0.06f, 0.05f}};
    return {
        {"center_of_world_bone", -1, {0, 0, 0}, false, {}, {}},
        {"Pelvis", 0, {0, kHipHeight, 0}, true, {-0.16f, -0.08f, -0.1f}, {0.16f, 0.08f, 0.1f}},
        {"Upper_Pelvis", 1, {0, 0.08f, 0}, true, {-0.14f, 0, -0.09f}, {0.14f, 0.1f, 0.09f}},
        {"Body_Bone", 2, {0, 0.1f, 0}, true, {-0.15f, 0, -0.1f}, {0.15f, 0.18f, 0.1f}},
        {"Body_Chest", 3, {0, 0.18f, 0}, true, {-0.18f, 0, -0.11f}, {0.18f, 0.25f, 0.11f}},
        chest,
        Mirror(chest, "Body Right Chest", 4),
        {"Neck_Bone", 4, {0, 0.27f, 0}, true, {-0.05f, 0, -0.05f}, {0.05f, 0.08f, 0.05f}},
        {"Head_Bone", 7, {0, 0.08f, 0}, true, {-0.1f, 0, -0.11f}, {0.1f, 0.22f, 0.11f}},
        {"Helmet", 8, {0, 0.17f, 0}, true, {-0.12f, 0, -0.13f}, {0.12f, 0.1f, 0.13f}},
        {"right_eye_aimer", 8, {-0.04f, 0.1f, 0.1f}, false, {}, {}},
        {"camera_loc", 8, {0, 0.1f, 0.12f}, false, {}, {}},
        clavicle,                                   // 12
        upperArm,                                   // 13
        forearm,                                    // 14
        hand,                                       // 15
        fingers,                                    // 16
        thumb,                                      // 17
        Mirror(clavicle, "Body Right Clavicle", 4), // 18
        Mirror(upperArm, "Arm Right Upper", 18),    // 19
        Mirror(forearm, "elbow_right", 19),         // 20
        {"wrist_right", 20, {-0.25f, 0, 0}, true, {-0.02f, -0.03f, -0.03f}, {0, 0.03f, 0.03f}},
        {"Arm Right Hand", 21, {-0.02f, 0, 0}, true, {-0.09f, -0.04f, -0.02f}, {0, 0.04f, 0.02f}},
        Mirror(fingers, "Hand_Right_Fingers", 22), // 23
        Mirror(thumb, "Hand_Right_Thumb", 22),     // 24
        thigh,                                     // 25
        shin,                                      // 26
        foot,                                      // 27
        toe,                                       // 28
        Mirror(thigh, "Leg Right Thigh", 1),       // 29
        Mirror(shin, "knee_right", 29),            // 30
        Mirror(foot, "Leg Right Foot", 30),        // 31
        Mirror(toe, "Leg_Right_Toe", 31),          // 32
        {"Directional_Pointer_Bone", 0, {0, 0, 0.5f}, false, {}, {}},
        {"Bag_Pack", 4, {0, 0.05f, -0.12f}, true, {-0.14f, -0.05f, -0.12f}, {0.14f, 0.2f, 0}},
        pouch,                               // 35
        Mirror(pouch, "Bag_Pouch_Right", 2), // 36
        {"Bag_Canteen", 1, {0.17f, -0.04f, -0.06f}, true, {-0.04f, -0.07f, -0.04f}, {0.04f, 0.04f, 0.04f}},
        {"Head_Visor", 8, {0, 0.12f, 0.11f}, true, {-0.08f, -0.02f, 0}, {0.08f, 0.02f, 0.02f}},
        {"Body_Belt", 1, {0, 0.02f, 0}, true, {-0.17f, -0.03f, -0.11f}, {0.17f, 0.03f, 0.11f}},
        // The face's own bones: the jaw (skinned, so speech shows) and the left eye's aimer.
        {"Jaw_Bone", 8, {0, 0.03f, 0.07f}, true, {-0.05f, -0.04f, -0.02f}, {0.05f, 0.01f, 0.05f}},
        {"left_eye_aimer", 8, {0.04f, 0.1f, 0.1f}, false, {}, {}},
    };
}

// Bone indexes the animations move.
enum Bone : int
{
    // The numbers are places in the list of Bones(); nothing checks them against it, so a wrong
    // one would bend another bone without an error.
    kRoot = 0,
    kPelvis = 1,
    kSpine = 3,
    kChest = 4,
    kNeck = 7,
    kHead = 8,
    kLeftUpperArm = 13,
    kLeftForearm = 14,
    kRightUpperArm = 19,
    kRightForearm = 20,
    kLeftThigh = 25,
    kLeftShin = 26,
    kLeftFoot = 27,
    kRightThigh = 29,
    kRightShin = 30,
    kRightFoot = 31,
};

// One frame of an animation: a rotation per bone and the translations of the root and the pelvis.
struct Frame
{
    float mRotations[kBones][4];
    float mRoot[3] = {0, 0, 0};
    // The key replaces the pelvis's rest offset instead of adding to it, so a pose that leaves
    // this alone still needs the full hip height here.
    float mPelvis[3] = {0, kHipHeight, 0};

    Frame()
    {
        // Starts from the identity quaternion (x, y, z, w with w = 1), so a bone that a pose
        // leaves alone stays at rest.
        for (auto& q : mRotations)
        {
            q[0] = q[1] = q[2] = 0.0f;
            q[3] = 1.0f;
        }
    }
    // Turns the bone further, about an axis of its parent's frame: the new turn comes first.
    void Turn(int bone, float ax, float ay, float az, float angle)
    {
        float q[4];
        AxisAngle(ax, ay, az, angle, q);
        // The result goes back into the rotation that is also an input. Because turns refer to the
        // parent's fixed axes, their order matters: an arm lowered by ArmsDown and then pitched
        // swings forward and back like a hanging arm.
        Multiply(q, mRotations[bone], mRotations[bone]);
    }
    // A positive pitch tips +Y toward +Z: a head nods forward and down, while a leg, which hangs
    // along -Y, swings back.
    void Pitch(int bone, float angle) { Turn(bone, 1, 0, 0, angle); }
    void Yaw(int bone, float angle) { Turn(bone, 0, 1, 0, angle); }
    void Roll(int bone, float angle) { Turn(bone, 0, 0, 1, angle); }
};

// The arms hang from the shoulders (at rest they reach out sideways), a little bent at the elbows.
void ArmsDown(Frame& f)
{
    // The left arm points along +X at rest and the right along -X, so lowering them takes opposite
    // signs. 1.3 radians is about 74 degrees, which leaves the arms slightly away from the body.
    f.Roll(kLeftUpperArm, -1.3f);
    f.Roll(kRightUpperArm, 1.3f);
    f.Yaw(kLeftForearm, -0.2f);
    f.Yaw(kRightForearm, 0.2f);
}

// Both arms forward, holding a rifle at the shoulder.
void ArmsAiming(Frame& f)
{
    // The forearm's turn adds to that of the upper arm: 1.45 + 0.5 = 1.95 on the right and 1.2 +
    // 0.9 = 2.1 on the left. Both exceed a quarter turn (1.57), so the forearms point inward and
    // the hands meet in front of the chest.
    f.Yaw(kRightUpperArm, 1.45f);
    f.Yaw(kRightForearm, 0.5f);
    f.Yaw(kLeftUpperArm, -1.2f);
    f.Yaw(kLeftForearm, -0.9f);
}

// A leg's stride: the thigh swings forward (positive) or back, the knee bends on the swing back.
void Stride(Frame& f, int thigh, int shin, int foot, float swing, float bend)
{
    // The sign is turned round because a positive pitch takes a hanging leg back. The foot undoes
    // part of the knee's bend: a bend of 0.6 tips it by -0.18.
    f.Pitch(thigh, -swing);
    f.Pitch(shin, bend);
    f.Pitch(foot, -0.3f * bend);
}

struct Motion
{
    // Not owned: the string has to live as long as the Motion. The face motions point this into
    // the list of face animations.
    const char* mName;
    float mSeconds;
    // Poses a frame that starts at rest. The phase runs from 0 to 2 pi over the motion's length,
    // and t is the time in seconds.
    std::function<void(Frame&, float phase, float t)> mPose;
};

std::vector<Motion> Motions()
{
    return {
        {"idle", 2.0f,
         [](Frame& f, float phase, float)
         {
             ArmsDown(f);
             f.Pitch(kChest, 0.03f * std::sin(phase));
             f.Yaw(kHead, 0.25f * std::sin(phase));
             // The term in brackets runs from 0 to 2, so the pelvis sinks by at most 0.02, halfway
             // through, and is back at its height at the end.
             f.mPelvis[1] = kHipHeight - 0.01f * (1.0f - std::cos(phase));
         }},
        {"walk", 1.0f,
         [](Frame& f, float phase, float t)
         {
             ArmsDown(f);
             const float s = std::sin(phase);
             // The legs get opposite swings, and a knee bends only while its thigh is behind. At a
             // quarter of the cycle s is 1: the left thigh is 0.45 forward with a straight knee,
             // the right one 0.45 back with its knee bent by 0.6.
             Stride(f, kLeftThigh, kLeftShin, kLeftFoot, 0.45f * s, 0.6f * std::max(0.0f, -s));
             Stride(f, kRightThigh, kRightShin, kRightFoot, -0.45f * s, 0.6f * std::max(0.0f, s));
             // With s positive the left leg is forward and the left arm goes back, so arms and
             // legs swing against each other. The chest's yaw below likewise counters most of the
             // pelvis's.
             f.Pitch(kLeftUpperArm, 0.35f * s);
             f.Pitch(kRightUpperArm, -0.35f * s);
             f.Yaw(kPelvis, 0.12f * s);
             f.Yaw(kChest, -0.1f * s);
             // Travel goes into the root and grows with t instead of the phase, so it doesn't
             // return to 0: the last key stands 1.4 ahead of the first.
             f.mRoot[2] = kWalkSpeed * t;
             // Twice the phase gives one rise per step: highest, 0.975, as the legs pass each
             // other and lowest, 0.925, when they are farthest apart.
             f.mPelvis[1] = kHipHeight + 0.025f * std::cos(2.0f * phase);
         }},
        {"run", 0.75f,
         [](Frame& f, float phase, float t)
         {
             ArmsDown(f);
             const float s = std::sin(phase);
             Stride(f, kLeftThigh, kLeftShin, kLeftFoot, 0.9f * s, 1.4f * std::max(0.0f, -s));
             Stride(f, kRightThigh, kRightShin, kRightFoot, -0.9f * s, 1.4f * std::max(0.0f, s));
             f.Pitch(kLeftUpperArm, 0.7f * s);
             f.Pitch(kRightUpperArm, -0.7f * s);
             // Adds to the bend from ArmsDown about the same axis, 0.2 + 0.8 = 1.0 in all.
             f.Yaw(kLeftForearm, -0.8f);
             f.Yaw(kRightForearm, 0.8f);
             f.Pitch(kSpine, 0.25f);
             f.mRoot[2] = kRunSpeed * t;
             // The offset of -0.04 keeps the bent-legged run lower than the walk: the pelvis moves
             // between 0.86 and 0.96.
             f.mPelvis[1] = kHipHeight - 0.04f + 0.05f * std::cos(2.0f * phase);
         }},
        {"crouch", 1.0f,
         [](Frame& f, float phase, float)
         {
             ArmsAiming(f);
             // Leg angles and pelvis height belong together. The left hip is at 0.55 - 0.05 = 0.5;
             // the thigh drops about 0.11 and the shin, turned 2.0 - 1.3 = 0.7 backward, about
             // 0.32, which leaves the ankle near 0.07, close to its 0.06 at rest. Changing one of
             // them alone lifts the foot or sinks it into the ground.
             Stride(f, kLeftThigh, kLeftShin, kLeftFoot, 1.3f, 2.0f);
             Stride(f, kRightThigh, kRightShin, kRightFoot, 1.1f, 2.1f);
             f.Pitch(kSpine, 0.3f + 0.02f * std::sin(phase));
             f.mPelvis[1] = 0.55f;
         }},
        {"stand", 1.0f,
         [](Frame& f, float phase, float)
         {
             // Upright and ready, weapon up: where a rise from crouching or lying ends.
             ArmsAiming(f);
             f.Pitch(kSpine, 0.05f + 0.01f * std::sin(phase));
             f.mPelvis[1] = kHipHeight;
         }},
        {"prone", 1.0f,
         [](Frame& f, float phase, float)
         {
             ArmsAiming(f);
             // Turning the pelvis tips the whole upper body and the legs with it, nearly a quarter
             // turn face down; the neck bends back so that the head looks ahead.
             f.Pitch(kPelvis, 1.45f);
             f.Pitch(kNeck, -0.9f);
             f.Pitch(kChest, 0.02f * std::sin(phase));
             f.mPelvis[1] = 0.15f;
         }},
        {"aim", 0.5f,
         [](Frame& f, float, float t)
         {
             ArmsAiming(f);
             // The head settles within the first 0.25 s and then holds still for the rest of the
             // motion.
             f.Pitch(kHead, 0.1f * std::min(1.0f, t * 4.0f));
             f.Yaw(kChest, -0.15f);
         }},
        {"fire", 0.25f,
         [](Frame& f, float, float t)
         {
             ArmsAiming(f);
             // The recoil is full at the first key and fades fast: about 0.37 of it is left after
             // 0.05 s and under 0.01 at the end, so the motion closes practically in the aiming
             // stance.
             const float kick = std::exp(-t * 20.0f);
             f.Pitch(kRightUpperArm, -0.15f * kick);
             f.Pitch(kChest, -0.06f * kick);
             f.Yaw(kChest, -0.15f);
         }},
        {"reload", 1.5f,
         [](Frame& f, float, float t)
         {
             ArmsAiming(f);
             // The left hand goes down to the pouch and comes back with the clip.
             const float reach = std::sin(kPi * t / 1.5f);
             // Takes back most of the arm's forward turn (-1.2 from ArmsAiming), after which the
             // roll can lower it at the side. The reach is 0 at both ends and 1 at 0.75 s; its
             // divisor has to match the motion's length for the arm to return.
             f.Yaw(kLeftUpperArm, 1.0f * reach);
             f.Roll(kLeftUpperArm, -1.2f * reach);
             f.Pitch(kHead, 0.3f * reach);
         }},
        {"death", 1.25f,
         [](Frame& f, float, float t)
         {
             // The fall takes one second and the remaining quarter holds the body on the ground.
             const float fall = std::min(1.0f, t / 1.0f);
             // Eases in and out, with no speed at either end: a quarter of the way gives 0.16,
             // half gives 0.5.
             const float eased = fall * fall * (3.0f - 2.0f * fall);
             // A negative pitch throws the body onto its back, while the pelvis sinks from 0.95 to
             // 0.15 on the same curve.
             f.Pitch(kPelvis, -1.5f * eased);
             f.Roll(kLeftUpperArm, -0.6f * eased);
             f.Roll(kRightUpperArm, 0.6f * eased);
             Stride(f, kLeftThigh, kLeftShin, kLeftFoot, 0.4f * eased, 0.3f * eased);
             f.mPelvis[1] = kHipHeight - 0.8f * eased;
         }},
    };
}

int BoneIndex(const char* name)
{
    for (int b = 0; b < kBones; ++b)
    {
        // Compares the text, not the pointers. A name that isn't in the list gives 0, the root, so
        // the bone names in SoldierFaceTurns must be spelled exactly as in kSoldierBoneNames.
        if (std::string(kSoldierBoneNames[b]) == name)
        {
            return b;
        }
    }
    return 0;
}

std::string AddAnimation(Document& doc, const Motion& motion)
{
    std::vector<float> times;
    std::vector<float> rotations[kBones];
    std::vector<float> roots;
    std::vector<float> pelvis;
    // Counts both ends: 1 s gives 25 keys and 0.25 s gives 7. The lengths in use are whole numbers
    // of 1/24 s, so the last key falls on the motion's end.
    const int keys = static_cast<int>(motion.mSeconds * kRate + 0.5f) + 1;
    for (int k = 0; k < keys; ++k)
    {
        const float t = static_cast<float>(k) / kRate;
        // A new frame per key, because poses add turns to what is there; reusing one would pile up
        // the turns of earlier keys.
        Frame frame;
        motion.mPose(frame, 2.0f * kPi * t / motion.mSeconds, t);
        times.push_back(t);
        for (int b = 0; b < kBones; ++b)
        {
            rotations[b].insert(rotations[b].end(), frame.mRotations[b], frame.mRotations[b] + 4);
        }
        roots.insert(roots.end(), frame.mRoot, frame.mRoot + 3);
        pelvis.insert(pelvis.end(), frame.mPelvis, frame.mPelvis + 3);
    }
    // The channels of this animation share one accessor of times. glTF requires the minimum and
    // maximum on an animation's times, hence the bounds.
    const int input =
        doc.Accessor(times.data(), times.size() * 4, kFloat, "SCALAR", times.size(), Bounds({0.0f}, {times.back()}));
    std::vector<AnimationChannel> channels;
    for (int b = 0; b < kBones; ++b)
    {
        // A bone gets a rotation track even if the motion leaves it at rest, so an animation sets
        // the whole pose and nothing remains of another one's turns.
        const int output = doc.Accessor(rotations[b].data(), rotations[b].size() * 4, kFloat, "VEC4", times.size());
        channels.push_back(AnimationChannel{b, "rotation", input, output});
    }
    // Translations are keyed for the root (travel) and the pelvis (height) alone; the other bones
    // keep the offsets written in their nodes.
    channels.push_back(AnimationChannel{kRoot, "translation", input,
                                        doc.Accessor(roots.data(), roots.size() * 4, kFloat, "VEC3", times.size())});
    channels.push_back(AnimationChannel{kPelvis, "translation", input,
                                        doc.Accessor(pelvis.data(), pelvis.size() * 4, kFloat, "VEC3", times.size())});
    return AnimationJson(motion.mName, channels);
}

} // namespace

// In the order of Bones(). The nodes take their names from that list, whereas BoneIndex searches
// this one, so a difference would send a face turn to the wrong bone.
const char* const kSoldierBoneNames[kSoldierBones] = {
    "center_of_world_bone",
    "Pelvis",
    "Upper_Pelvis",
    "Body_Bone",
    "Body_Chest",
    "Body Left Chest",
    "Body Right Chest",
    "Neck_Bone",
    "Head_Bone",
    "Helmet",
    "right_eye_aimer",
    "camera_loc",
    "Body Left Clavicle",
    "Arm Left Upper",
    "elbow_left",
    "Arm Left Hand",
    "Hand_Left_Fingers",
    "Hand_Left_Thumb",
    "Body Right Clavicle",
    "Arm Right Upper",
    "elbow_right",
    "wrist_right",
    "Arm Right Hand",
    "Hand_Right_Fingers",
    "Hand_Right_Thumb",
    "Leg Left Thigh",
    "knee_left",
    "Leg Left Foot",
    "Leg_Left_Toe",
    "Leg Right Thigh",
    "knee_right",
    "Leg Right Foot",
    "Leg_Right_Toe",
    "Directional_Pointer_Bone",
    "Bag_Pack",
    "Bag_Pouch_Left",
    "Bag_Pouch_Right",
    "Bag_Canteen",
    "Head_Visor",
    "Body_Belt",
    "Jaw_Bone",
    "left_eye_aimer",
};

const std::vector<std::string> kSoldierAnimations = []
{
    std::vector<std::string> names = {"idle",  "walk", "run",  "crouch", "stand",
                                      "prone", "aim",  "fire", "reload", "death"};
    for (const SoldierFaceAnimation& face : SoldierFaceAnimations())
    {
        names.push_back(face.mName);
    }
    return names;
}();
// The motions whose turns depend on the phase alone and therefore end in the pose they began with,
// apart from the root's travel. The others run once from start to end.
const std::vector<std::string> kSoldierLoopingAnimations = {"idle", "walk", "run", "crouch", "stand", "prone"};

// Written as the set's name, "=" and the bones separated by spaces. Sets may overlap: the fingers
// are in both "Hands" and "Far".
const std::vector<std::string> kSoldierBoneSets = {
    "Feet=Leg_Left_Toe Leg_Right_Toe",
    "Hands=Hand_Left_Fingers Hand_Left_Thumb Hand_Right_Fingers Hand_Right_Thumb wrist_right",
    "Bags=Bag_Pack Bag_Pouch_Left Bag_Pouch_Right Bag_Canteen",
    "Head=Helmet Head_Visor camera_loc",
    "Far=Hand_Left_Fingers Hand_Left_Thumb Hand_Right_Fingers Hand_Right_Thumb Leg_Left_Toe Leg_Right_Toe "
    "Bag_Pouch_Left Bag_Pouch_Right Bag_Canteen Head_Visor",
    "Face=Neck_Bone Head_Bone Jaw_Bone left_eye_aimer right_eye_aimer",
};

std::string MakeSoldierFigure()
{
    const std::vector<BoneSpec> bones = Bones();
    Document doc;
    // Each bone's place in the figure at rest.
    std::vector<float> rest(bones.size() * 3, 0.0f);
    for (size_t b = 0; b < bones.size(); ++b)
    {
        for (int a = 0; a < 3; ++a)
        {
            // The parent's place is already final, as parents come first. With no turns at rest,
            // adding offsets is enough: the pelvis at 0.95 and the next bone's 0.08 give 1.03.
            const float parent = bones[b].mParent >= 0 ? rest[size_t(bones[b].mParent) * 3 + size_t(a)] : 0.0f;
            rest[b * 3 + size_t(a)] = parent + bones[b].mOffset[a];
        }
    }
    SkinnedBoxes boxes;
    for (size_t b = 0; b < bones.size(); ++b)
    {
        // A bone without a box adds no vertices but still becomes a node and a joint below.
        if (bones[b].mHasBox)
        {
            float minimum[3];
            float maximum[3];
            for (int a = 0; a < 3; ++a)
            {
                // Moves the box from its joint into the figure's space: the head's joint is at a
                // height of 1.66 and its box reaches 0.22 above that, so 1.88.
                minimum[a] = rest[b * 3 + size_t(a)] + bones[b].mMin[a];
                maximum[a] = rest[b * 3 + size_t(a)] + bones[b].mMax[a];
            }
            boxes.Add(minimum, maximum, static_cast<int>(b));
        }
    }
    const std::vector<float>& positions = boxes.mPositions;
    const float* lo = boxes.mLo;
    const float* hi = boxes.mHi;
    const size_t vertices = positions.size() / 3;
    // glTF requires the bounds for vertex positions; the other vertex data goes without.
    const int position = doc.Accessor(positions.data(), positions.size() * 4, kFloat, "VEC3", vertices,
                                      Bounds({lo[0], lo[1], lo[2]}, {hi[0], hi[1], hi[2]}), kArrayBuffer);
    const int uv = doc.Accessor(boxes.mUvs.data(), boxes.mUvs.size() * 4, kFloat, "VEC2", vertices, "", kArrayBuffer);
    // Joint numbers are stored as single bytes, so the byte count is the plain size and a bone's
    // number may not exceed 255.
    const int joint =
        doc.Accessor(boxes.mJoints.data(), boxes.mJoints.size(), kUnsignedByte, "VEC4", vertices, "", kArrayBuffer);
    const int weight =
        doc.Accessor(boxes.mWeights.data(), boxes.mWeights.size() * 4, kFloat, "VEC4", vertices, "", kArrayBuffer);
    // Indexes have 16 bits, which limits the number of vertices the boxes may produce.
    const int index = doc.Accessor(boxes.mIndices.data(), boxes.mIndices.size() * 2, kUnsignedShort, "SCALAR",
                                   boxes.mIndices.size(), "", kElementArrayBuffer);
    // Inverse bind matrices (column-major): no bone turns at rest, so each undoes its place.
    std::vector<float> inverseBind;
    for (size_t b = 0; b < bones.size(); ++b)
    {
        // Vertices lie in the figure's space, so skinning first has to subtract the joint's place;
        // in column-major order that translation takes the last row of four written here.
        const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -rest[b * 3], -rest[b * 3 + 1], -rest[b * 3 + 2], 1};
        inverseBind.insert(inverseBind.end(), m, m + 16);
    }
    const int bind = doc.Accessor(inverseBind.data(), inverseBind.size() * 4, kFloat, "MAT4", bones.size());

    std::string animations;
    for (const Motion& motion : Motions())
    {
        animations += (animations.empty() ? "" : ",") + AddAnimation(doc, motion);
    }
    // The face animations turn the face bones alone.
    const std::vector<SoldierFaceAnimation> faces = SoldierFaceAnimations();
    for (const SoldierFaceAnimation& face : faces)
    {
        const Motion motion{face.mName.c_str(), face.mSeconds,
                            [&face](Frame& f, float, float t)
                            {
                                for (const SoldierFaceTurn& turn : SoldierFaceTurns(face.mName, t))
                                {
                                    // Turns of several bones go into one frame. A bone absent from
                                    // the list keeps its identity rotation, so the neutral face is
                                    // a pose wholly at rest.
                                    f.Turn(BoneIndex(turn.mBone), turn.mAxis[0], turn.mAxis[1], turn.mAxis[2],
                                           turn.mAngle);
                                }
                            }};
        animations += "," + AddAnimation(doc, motion);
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
            // The table names parents, but glTF wants children, so they are gathered by searching
            // the whole table for each bone.
            if (bones[c].mParent == static_cast<int>(b))
            {
                children += (children.empty() ? "" : ",") + std::to_string(c);
            }
        }
        // glTF allows no empty list of children, so a bone at the end of a chain leaves the entry
        // out.
        if (!children.empty())
        {
            nodes += ",\"children\":[" + children + "]";
        }
        nodes += "}";
        // Joint b is node b. This lets the joint numbers in the vertices and the node numbers in
        // the animations both be plain bone indexes.
        jointList += (b ? "," : "") + std::to_string(b);
    }
    // Comes after the bones and so has the number bones.size(), the second root in the scene's
    // list.
    nodes += ",{\"name\":\"Soldier\",\"mesh\":0,\"skin\":0}";

    // Read only now, after the last accessor was added; one added later would be missing from the
    // text.
    const std::string views = JoinJson(doc.mViews);
    const std::string accessors = JoinJson(doc.mAccessors);
    // The buffer's length counts its raw bytes, not the longer Base64 text that carries them.
    return "{\"asset\":{\"version\":\"2.0\",\"generator\":\"make_soldier\"},\"scene\":0,\"scenes\":[{\"nodes\":[0," +
           std::to_string(bones.size()) + "]}],\"nodes\":[" + nodes + "],\"skins\":[{\"joints\":[" + jointList +
           "],\"skeleton\":0,\"inverseBindMatrices\":" + std::to_string(bind) +
           "}],\"meshes\":[{\"name\":\"Soldier\",\"primitives\":[{\"attributes\":{\"POSITION\":" +
           std::to_string(position) + ",\"TEXCOORD_0\":" + std::to_string(uv) +
           ",\"JOINTS_0\":" + std::to_string(joint) + ",\"WEIGHTS_0\":" + std::to_string(weight) +
           "},\"indices\":" + std::to_string(index) + ",\"material\":0}]}],\"animations\":[" + animations +
           "],\"materials\":[{\"name\":\"Cloth\",\"pbrMetallicRoughness\":{\"baseColorTexture\":{\"index\":0}}}]," +
           "\"textures\":[{\"source\":0}],\"images\":[{\"uri\":\"cloth.png\"}],\"buffers\":[{\"byteLength\":" +
           std::to_string(doc.mBuffer.Bytes().size()) + ",\"uri\":\"data:application/octet-stream;base64," +
           Base64(doc.mBuffer.Bytes()) + "\"}],\"bufferViews\":[" + views + "],\"accessors\":[" + accessors + "]}\n";
}
