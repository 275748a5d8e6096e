/*
 * Builds a head and shoulders out of boxes, with three bones and four morph targets, as glTF text,
 * and a second text with the keys that drive those targets. A shape's number ties the two
 * together: ShapeDelta, kMenuHeadShapeNames and the channels of MenuHeadMoodWeight share one
 * order. The boxes are laid out facing +Z, and Face turns vertices and deltas alike before they
 * are stored. MakeMenuHeadMoodsText samples MenuHeadMoodWeight at a fixed rate and links its
 * objects by running number, so the order in which it writes them matters.
 */
#include "tools/animpack/MenuHeadFigure.h"

#include "tools/animpack/GltfDocument.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace
{

using namespace gltfdoc;

constexpr float kKeysPerSecond = 24.0f;
// The turn about +Y that sends the face's front (+Z) toward the default camera, which stands at (0.6, 0.6) of the
// engine's ground plane (glTF's x and -z).
const float kFacing = std::atan2(0.664981f, -0.733301f);

// Corner c of a box takes the maximum's x for bit 0, its z for bit 1 and its y for bit 2 (SkinnedBoxes).
struct Part
{
    float mMin[3];
    float mMax[3];
    int mBone;
};
// The order must match kFigure: the boxes are added to the mesh in that order, and ShapeDelta
// knows a part by its place in it.
enum PartIndex
{
    kShoulders,
    kNeck,
    kHead,
    kLeftEye,
    kRightEye,
    kLeftLid,
    kRightLid,
    kNose,
    kMouth,
    kParts,
};
// In the face's own frame: +Z in front, +X the character's left.
constexpr Part kFigure[kParts] = {
    {{-0.22f, 1.10f, -0.10f}, {0.22f, 1.40f, 0.10f}, 0},    {{-0.05f, 1.40f, -0.05f}, {0.05f, 1.53f, 0.05f}, 1},
    {{-0.10f, 1.52f, -0.11f}, {0.10f, 1.78f, 0.11f}, 2},    {{0.03f, 1.665f, 0.10f}, {0.07f, 1.69f, 0.125f}, 2},
    {{-0.07f, 1.665f, 0.10f}, {-0.03f, 1.69f, 0.125f}, 2},  {{0.025f, 1.69f, 0.10f}, {0.075f, 1.705f, 0.13f}, 2},
    {{-0.075f, 1.69f, 0.10f}, {-0.025f, 1.705f, 0.13f}, 2}, {{-0.012f, 1.62f, 0.10f}, {0.012f, 1.66f, 0.14f}, 2},
    {{-0.04f, 1.58f, 0.10f}, {0.04f, 1.595f, 0.12f}, 2},
};
// A closed lid reaches down over its eye; a smile lifts the mouth's corners and a frown lowers them.
constexpr float kLidDrop = 0.03f;
constexpr float kCornerLift = 0.015f;

// The morph target's delta of one corner of a part, in the face's frame.
void ShapeDelta(int shape, int part, int corner, float delta[3])
{
    delta[0] = delta[1] = delta[2] = 0.0f;
    // Bit 2 clear means the lower y, and bit 0 set the larger x, the character's left: corner 5 is
    // at the top left.
    const bool bottom = (corner & 4) == 0;
    const bool left = (corner & 1) != 0;
    if ((shape == 0 && part == kLeftLid) || (shape == 1 && part == kRightLid))
    {
        // Only the lower edge moves, so the lid stretches: its bottom goes from 1.69 to 1.66, just
        // below the eye's at 1.665, while its top stays at 1.705. Its front at z = 0.13 lies
        // before the eye's at 0.125, so the closed lid covers the eye.
        if (bottom)
        {
            delta[1] = -kLidDrop;
        }
        return;
    }
    if ((shape == 2 || shape == 3) && part == kMouth)
    {
        // All eight corners shift by the same height, so the mouth moves as a whole: a smile takes
        // its top from 1.595 to 1.61, still below the nose at 1.62. The smile also widens it by
        // 0.01 on each side; a frown keeps the width.
        const float lift = shape == 2 ? kCornerLift : -kCornerLift;
        delta[0] = shape == 2 ? (left ? 0.01f : -0.01f) : 0.0f;
        delta[1] = lift;
    }
}

// Turned about +Y by the facing.
void Face(const float in[3], float out[3])
{
    // The two arrays must not overlap, as in[0] is read again after out[0] is written. The front
    // (0, 0, 1) becomes about (0.67, 0, -0.74).
    const float c = std::cos(kFacing);
    const float s = std::sin(kFacing);
    out[0] = in[0] * c + in[2] * s;
    out[1] = in[1];
    out[2] = -in[0] * s + in[2] * c;
}

void Extend(std::vector<float>& lo, std::vector<float>& hi, const float p[3])
{
    for (int a = 0; a < 3; ++a)
    {
        lo[size_t(a)] = std::min(lo[size_t(a)], p[a]);
        hi[size_t(a)] = std::max(hi[size_t(a)], p[a]);
    }
}

float Ramp(float t, float seconds)
{
    return std::clamp(t / seconds, 0.0f, 1.0f);
}

} // namespace

const char* const kMenuHeadBoneNames[kMenuHeadBones] = {"Upper_Back", "Neck", "Head"};
// Heights above the figure's origin, not offsets from the parent: the nodes get the differences
// (1.25, 0.17, 0.10), the bind matrices the heights themselves.
const float kMenuHeadBoneHeights[kMenuHeadBones] = {1.25f, 1.42f, 1.52f};
const char* const kMenuHeadShapeNames[kMenuHeadShapes] = {"LeftLidClosed", "RightLidClosed", "Smile", "Frown"};

std::vector<MenuHeadMood> MenuHeadMoods()
{
    // The names must be those MenuHeadMoodWeight compares with; an unknown one would get the
    // weights of "head_reject".
    return {{"head_enter", 1.0f}, {"head_idle", 4.0f}, {"head_accept", 1.0f}, {"head_reject", 1.0f}};
}

// Gives the weight, from 0 to 1, of one shape t seconds into a mood. A smile of 0.5 is where the
// moods meet: "head_enter" ends on it, "head_idle" holds it, and "head_accept" and "head_reject"
// start from it, so the smile does not jump between them.
float MenuHeadMoodWeight(const std::string& mood, int channel, float t)
{
    if (mood == "head_enter")
    {
        // Comes up with a growing smile.
        return channel == 2 ? 0.5f * Ramp(t, 1.0f) : 0.0f;
    }
    if (mood == "head_idle")
    {
        // A steady half smile, and both lids close once about the middle.
        if (channel < 2)
        {
            // A triangle: 0 at 2.0 s, 1 at 2.125 s and 0 again at 2.25 s. The peak falls on key 51
            // (51 / 24 = 2.125), so the lids close fully in the sampled keys too.
            return std::max(0.0f, 1.0f - std::fabs(t - 2.125f) / 0.125f);
        }
        return channel == 2 ? 0.5f : 0.0f;
    }
    if (mood == "head_accept")
    {
        return channel == 2 ? 0.5f + 0.5f * Ramp(t, 0.5f) : 0.0f;
    }
    // Rejected: the smile gives way to a frown.
    if (channel == 2)
    {
        return 0.5f * (1.0f - Ramp(t, 0.5f));
    }
    return channel == 3 ? Ramp(t, 0.5f) : 0.0f;
}

std::string MakeMenuHeadFigure()
{
    Document doc;
    SkinnedBoxes boxes;
    for (const Part& part : kFigure)
    {
        boxes.Add(part.mMin, part.mMax, part.mBone);
    }
    const size_t vertices = boxes.mPositions.size() / 3;
    std::vector<float> positions(boxes.mPositions.size());
    // The range starts inside out, so that the first vertex sets both of its ends.
    std::vector<float> lo(3, 1e9f);
    std::vector<float> hi(3, -1e9f);
    for (size_t v = 0; v < vertices; ++v)
    {
        Face(&boxes.mPositions[v * 3], &positions[v * 3]);
        Extend(lo, hi, &positions[v * 3]);
    }
    std::string targets;
    for (int shape = 0; shape < kMenuHeadShapes; ++shape)
    {
        std::vector<float> deltas(positions.size(), 0.0f);
        // Here the range starts at zero, since each shape leaves the other parts unmoved and zero
        // belongs to its bounds.
        std::vector<float> deltaLo(3, 0.0f);
        std::vector<float> deltaHi(3, 0.0f);
        for (size_t v = 0; v < vertices; ++v)
        {
            float delta[3];
            // Each box has eight vertices in corner order, so vertex 67 is corner 3 of part 8, the
            // mouth.
            ShapeDelta(shape, int(v / 8), int(v % 8), delta);
            // The deltas are added to turned positions, so they need the same turn.
            Face(delta, &deltas[v * 3]);
            Extend(deltaLo, deltaHi, &deltas[v * 3]);
        }
        const int target = doc.Accessor(deltas.data(), deltas.size() * 4, kFloat, "VEC3", vertices,
                                        Bounds(deltaLo, deltaHi), kArrayBuffer);
        targets += std::string(shape != 0 ? "," : "") + "{\"POSITION\":" + std::to_string(target) + "}";
    }
    const int position =
        doc.Accessor(positions.data(), positions.size() * 4, kFloat, "VEC3", vertices, Bounds(lo, hi), kArrayBuffer);
    const int uv = doc.Accessor(boxes.mUvs.data(), boxes.mUvs.size() * 4, kFloat, "VEC2", vertices, "", kArrayBuffer);
    const int joint =
        doc.Accessor(boxes.mJoints.data(), boxes.mJoints.size(), kUnsignedByte, "VEC4", vertices, "", kArrayBuffer);
    const int weight =
        doc.Accessor(boxes.mWeights.data(), boxes.mWeights.size() * 4, kFloat, "VEC4", vertices, "", kArrayBuffer);
    const int index = doc.Accessor(boxes.mIndices.data(), boxes.mIndices.size() * 2, kUnsignedShort, "SCALAR",
                                   boxes.mIndices.size(), "", kElementArrayBuffer);
    // The bones stand on the axis the figure turns about and carry no rotation, so each bind undoes its height.
    std::vector<float> inverseBind;
    for (float height : kMenuHeadBoneHeights)
    {
        const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -height, 0, 1};
        inverseBind.insert(inverseBind.end(), m, m + 16);
    }
    const int bind = doc.Accessor(inverseBind.data(), inverseBind.size() * 4, kFloat, "MAT4", kMenuHeadBones);

    // "rest": every bone at rest for a second.
    const float times[2] = {0.0f, 1.0f};
    const int input = doc.Accessor(times, sizeof(times), kFloat, "SCALAR", 2, Bounds({0.0f}, {1.0f}));
    const float still[8] = {0, 0, 0, 1, 0, 0, 0, 1};
    std::vector<AnimationChannel> channels;
    for (int b = 0; b < kMenuHeadBones; ++b)
    {
        const int output = doc.Accessor(still, sizeof(still), kFloat, "VEC4", 2);
        channels.push_back(AnimationChannel{b, "rotation", input, output});
    }
    const std::string rest = AnimationJson("rest", channels);

    std::string nodes;
    // The height of the bone before, needed because a glTF node's translation is relative to its
    // parent.
    float below = 0.0f;
    for (int b = 0; b < kMenuHeadBones; ++b)
    {
        nodes += std::string(b != 0 ? "," : "") + "{\"name\":\"" + kMenuHeadBoneNames[b] + "\",\"translation\":[0," +
                 Number(kMenuHeadBoneHeights[b] - below) + ",0]";
        below = kMenuHeadBoneHeights[b];
        if (b + 1 < kMenuHeadBones)
        {
            nodes += ",\"children\":[" + std::to_string(b + 1) + "]";
        }
        nodes += "}";
    }
    nodes += ",{\"name\":\"MenuHead\",\"mesh\":0,\"skin\":0}";
    std::string names;
    for (int shape = 0; shape < kMenuHeadShapes; ++shape)
    {
        names += std::string(shape != 0 ? "," : "") + "\"" + kMenuHeadShapeNames[shape] + "\"";
    }
    // The joint list [0,1,2] and the four zero weights are written out, so they must change along
    // with the bone and shape counts. The mesh node comes right after the bones, which makes its
    // number kMenuHeadBones. The buffer is read here, after the last Accessor call has added to
    // it.
    return "{\"asset\":{\"version\":\"2.0\",\"generator\":\"make_menu_head\"},\"scene\":0,\"scenes\":[{\"nodes\":[0," +
           std::to_string(kMenuHeadBones) + "]}],\"nodes\":[" + nodes +
           "],\"skins\":[{\"joints\":[0,1,2],\"skeleton\":0,\"inverseBindMatrices\":" + std::to_string(bind) +
           "}],\"meshes\":[{\"name\":\"MenuHead\",\"primitives\":[{\"attributes\":{\"POSITION\":" +
           std::to_string(position) + ",\"TEXCOORD_0\":" + std::to_string(uv) +
           ",\"JOINTS_0\":" + std::to_string(joint) + ",\"WEIGHTS_0\":" + std::to_string(weight) +
           "},\"indices\":" + std::to_string(index) + ",\"material\":0,\"targets\":[" + targets +
           "]}],\"weights\":[0,0,0,0],\"extras\":{\"targetNames\":[" + names + "]}}],\"animations\":[" + rest +
           "],\"materials\":[{\"name\":\"Cloth\",\"pbrMetallicRoughness\":{\"baseColorTexture\":{\"index\":0}}}]," +
           "\"textures\":[{\"source\":0}],\"images\":[{\"uri\":\"cloth.png\"}],\"buffers\":[{\"byteLength\":" +
           std::to_string(doc.mBuffer.Bytes().size()) + ",\"uri\":\"data:application/octet-stream;base64," +
           Base64(doc.mBuffer.Bytes()) + "\"}],\"bufferViews\":[" + JoinJson(doc.mViews) + "],\"accessors\":[" +
           JoinJson(doc.mAccessors) + "]}\n";
}

std::string MakeMenuHeadMoodsText()
{
    std::string out = "# The character-select head's moods and composed mesh (made by make_menu_head).\n";
    const std::vector<MenuHeadMood> moods = MenuHeadMoods();
    out += "record \"BlendShapeAnimator\"\nentry \"General.Name\" string\nentry \"General.Channel Number\" int\n"
           "entry \"General.Compressed Keys\" code CKEY text\nentry \"General.Minimum key value\" float\n"
           "entry \"General.Maximum key value\" float\n";
    // Numbers run on through all the records: channels 1 to 16, moods 17 to 20, the state 21, its
    // manager 22 and the mesh 23. Later objects refer to earlier ones by them.
    int index = 1;
    for (const MenuHeadMood& mood : moods)
    {
        for (int c = 0; c < kMenuHeadShapes; ++c)
        {
            // A key each 1/24 second from 0 (key -128) to 1 (key 127).
            std::string keys;
            // The loop below includes this key, so a mood of 1 s has 25 keys and the one of 4 s
            // has 97.
            const int last = int(std::lround(mood.mSeconds * kKeysPerSecond));
            for (int k = 0; k <= last; ++k)
            {
                const float w = MenuHeadMoodWeight(mood.mName, c, float(k) / kKeysPerSecond);
                // A weight of 0.5 gives 127.5, which lround takes to 128, so its key is 0. Weights
                // outside 0 to 1 would leave the range of a signed byte. Each key ends in a
                // backslash and an n as two characters, which keeps the quoted string on one line.
                keys += std::to_string(int(std::lround(w * 255.0f)) - 128) + "\\n";
            }
            out += "object " + std::to_string(index++) + "\nset \"General.Name\" \"" + mood.mName + "_channel" +
                   std::to_string(c) + "\"\nset \"General.Channel Number\" " + std::to_string(c) +
                   "\nset \"General.Compressed Keys\" \"" + keys +
                   "\"\nset \"General.Minimum key value\" 0\nset \"General.Maximum key value\" 1\n";
        }
    }
    out += "record \"BlendShapeAnimationResource\"\nentry \"General.Name\" string\nentry \"General.Duration\" float\n"
           "entry \"General.Channels\" reslist\n";
    for (size_t m = 0; m < moods.size(); ++m)
    {
        out += "object " + std::to_string(index++) + "\nset \"General.Name\" \"" + moods[m].mName +
               "\"\nset \"General.Duration\" " + Number(moods[m].mSeconds) + "\nset \"General.Channels\"";
        for (int c = 0; c < kMenuHeadShapes; ++c)
        {
            // Works out again the numbers given to the channels above, so that loop must go by
            // mood first and then by shape: the second mood lists 5, 6, 7 and 8.
            out += " " + std::to_string(int(m) * kMenuHeadShapes + c + 1);
        }
        out += "\n";
    }
    // The bones rest: one state playing "rest", so that the head's pose is evaluated.
    out += "record \"AnimationState\"\nentry \"General.Name\" string\nentry \"Animation.Resource\" resref\nobject " +
           std::to_string(index) +
           "\nset \"General.Name\" \"Rest\"\nset \"Animation.Resource\" extern \"chars/menuhead/head\" \"rest\"\n"
           "record \"AnimationStateManager\"\nentry \"General.Name\" string\nentry \"Animation.DefaultState\" resref\n"
           "entry \"Animation.States\" reslist\nobject " +
           std::to_string(index + 1) + "\nset \"General.Name\" \"HeadStates\"\nset \"Animation.DefaultState\" " +
           std::to_string(index) + "\nset \"Animation.States\" " + std::to_string(index) + "\n";
    index += 2;
    out += "record \"MultiSkinnedMeshResource\"\nentry \"General.Name\" string\nentry \"General.Skeleton\" resref\n"
           "entry \"General.Parts\" reslist\nobject " +
           std::to_string(index) +
           "\nset \"General.Name\" \"MenuHead\"\nset \"General.Skeleton\" extern \"chars/menuhead/head\" \"head\"\n"
           "set \"General.Parts\" extern \"chars/menuhead/head_mesh\" \"head_mesh_shapes\"\n";
    return out;
}
