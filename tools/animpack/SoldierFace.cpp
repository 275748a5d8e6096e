/*
 * Holds the soldier's expressions and speech line as tables and turns them into two results: bone
 * turns for the figure's animations and an object file text for the blend shapes.
 * SoldierSpeechOpening drives both the jaw bone and the mouth channel, which keeps them in step.
 * MakeSoldierFaceText numbers its objects in advance so that later records can refer to earlier
 * ones; the order in which objects are written has to follow that numbering. The expression list
 * and the table of channel values are read with the same index.
 */
#include "tools/animpack/SoldierFace.h"

#include <cmath>
#include <cstdio>

namespace
{

constexpr float kPi = 3.14159265f;
constexpr float kKeysPerSecond = 24.0f;
// The speech line's syllables (start, end in seconds): the recipe data/sounds/speech.recipe sounds them at these times.
constexpr float kSyllables[][2] = {{0.05f, 0.3f}, {0.4f, 0.65f}, {0.75f, 1.05f}, {1.15f, 1.45f}};
// Must lie past the last syllable's end (1.45), so that the speech closes with the mouth shut.
constexpr float kSpeechSeconds = 1.5f;
// How far the jaw turns when the mouth is fully open.
constexpr float kJawOpen = 0.35f;

// The face mesh's channels: mouth open, smile, brows down, eyelids closed; each expression's values.
constexpr int kChannels = 4;
// One row per entry of kSoldierExpressions, in the same order; MakeSoldierFaceText picks the row
// by the expression's index, so a new expression needs a row at the same place.
struct ExpressionChannels
{
    float mValues[kChannels];
};
constexpr ExpressionChannels kExpressionChannels[] = {
    {{0.0f, 0.1f, 0.0f, 0.0f}},  // neutral
    {{0.0f, 0.0f, 1.0f, 0.3f}},  // angry
    {{0.1f, 0.0f, 0.4f, 0.4f}},  // sad
    {{0.0f, 0.0f, 0.6f, 0.1f}},  // frown
    {{0.6f, 0.0f, -0.3f, 0.0f}}, // fear
    {{0.0f, 0.0f, 0.0f, 1.0f}},  // blink
};

// Appends a quoted text with make_core_file's escapes.
void AppendQuoted(std::string& out, const std::string& text)
{
    out += '"';
    for (char c : text)
    {
        if (c == '"' || c == '\\')
        {
            out += '\\';
            out += c;
        }
        else if (c == '\n')
        {
            // Key lists hold one number per line; escaping the line break keeps such a list on a
            // single line of the object file.
            out += "\\n";
        }
        else
        {
            out += c;
        }
    }
    out += '"';
}

std::string Number(float value)
{
    char text[32];
    // Nine significant digits are enough to bring back the same float when the text is read.
    std::snprintf(text, sizeof(text), "%.9g", static_cast<double>(value));
    return text;
}

} // namespace

// "neutral" has to stay first: the expression set names the first expression as its neutral one
// and lists the others from index 1.
const std::vector<std::string> kSoldierExpressions = {"neutral", "angry", "sad", "frown", "fear", "blink"};

std::vector<SoldierFaceAnimation> SoldierFaceAnimations()
{
    std::vector<SoldierFaceAnimation> animations;
    for (const std::string& expression : kSoldierExpressions)
    {
        // The "face_" prefix is repeated in SoldierFaceTurns and in the text's bone animation
        // references; the three have to agree.
        animations.push_back({"face_" + expression, 1.0f});
    }
    animations.push_back({kSoldierSpeech, kSpeechSeconds});
    return animations;
}

float SoldierSpeechOpening(float t)
{
    // The syllables don't overlap, so at most one matches. Within it the mouth follows half a sine
    // wave: for 0.05 to 0.3 the opening is 1 at 0.175 and falls to 0 at both ends, which joins up
    // with the closed mouth between syllables.
    for (const auto& syllable : kSyllables)
    {
        if (t > syllable[0] && t < syllable[1])
        {
            return std::sin(kPi * (t - syllable[0]) / (syllable[1] - syllable[0]));
        }
    }
    return 0.0f;
}

std::vector<SoldierFaceTurn> SoldierFaceTurns(const std::string& animation, float t)
{
    // Pitch turns about x (down for the head, open for the jaw), yaw about y, roll about z.
    if (animation == "face_angry")
    {
        // Angles are in radians and measured from the rest pose, not from another expression. Like
        // the other expressions this pose ignores t, so it is held for the animation's whole
        // length.
        return {{"Head_Bone", {1, 0, 0}, 0.12f},
                {"Jaw_Bone", {1, 0, 0}, -0.04f},
                {"left_eye_aimer", {1, 0, 0}, 0.08f},
                {"right_eye_aimer", {1, 0, 0}, 0.08f}};
    }
    if (animation == "face_sad")
    {
        return {{"Neck_Bone", {1, 0, 0}, 0.1f},
                {"Head_Bone", {1, 0, 0}, 0.2f},
                {"left_eye_aimer", {1, 0, 0}, 0.2f},
                {"right_eye_aimer", {1, 0, 0}, 0.2f}};
    }
    if (animation == "face_frown")
    {
        return {{"Head_Bone", {0, 0, 1}, 0.1f},
                {"left_eye_aimer", {0, 1, 0}, 0.06f},
                {"right_eye_aimer", {0, 1, 0}, -0.06f}};
    }
    if (animation == "face_fear")
    {
        return {{"Neck_Bone", {1, 0, 0}, -0.08f},
                {"Head_Bone", {1, 0, 0}, -0.12f},
                {"Jaw_Bone", {1, 0, 0}, 0.2f},
                {"left_eye_aimer", {1, 0, 0}, -0.15f},
                {"right_eye_aimer", {1, 0, 0}, -0.15f}};
    }
    if (animation == "face_blink")
    {
        return {{"left_eye_aimer", {1, 0, 0}, 0.3f}, {"right_eye_aimer", {1, 0, 0}, 0.3f}};
    }
    if (animation == kSoldierSpeech)
    {
        // The one pose that depends on t: at 0.175 s the opening is 1 and the jaw turns by 0.35,
        // between syllables by 0.
        return {{"Jaw_Bone", {1, 0, 0}, kJawOpen * SoldierSpeechOpening(t)}};
    }
    // The neutral face: every bone at rest.
    return {};
}

std::string MakeSoldierFaceText()
{
    std::string out = "# The soldier's face (made by make_soldier): blend-shape channels, expressions, the "
                      "expression set\n# \"SoldierFace\", and the speech line \"" +
                      std::string(kSoldierSpeech) + "\" with its lip-sync animation.\n";
    // File indexes: the channels first, then one blend-shape animation per expression and the speech's, then the
    // expressions, the set, the lip-sync animation and the sound.
    const int expressions = static_cast<int>(kSoldierExpressions.size());
    // With six expressions and the speech there are 7 * 4 = 28 channel objects, numbered 1 to 28.
    // The blend-shape animations then take 29 to 35, the expressions 36 to 41, the set 42, the
    // lip-sync animation 43 and the sound 44.
    const int channelObjects = (expressions + 1) * kChannels;
    const int firstShapes = channelObjects + 1;
    const int firstExpression = firstShapes + expressions + 1;
    const int set = firstExpression + expressions;
    const int lipSync = set + 1;
    const int sound = lipSync + 1;

    out += "record \"BlendShapeAnimator\"\nentry \"General.Name\" string\nentry \"General.Channel Number\" int\n"
           "entry \"General.Compressed Keys\" code CKEY text\nentry \"General.Minimum key value\" float\n"
           "entry \"General.Maximum key value\" float\n";
    int index = 1;
    // The extra pass, e equal to expressions, is the speech line; it has no row in
    // kExpressionChannels, so the table is read only for smaller e.
    for (int e = 0; e <= expressions; ++e)
    {
        const std::string owner = e < expressions ? "face_" + kSoldierExpressions[size_t(e)] : kSoldierSpeech;
        for (int c = 0; c < kChannels; ++c)
        {
            out += "object " + std::to_string(index++) + "\nset \"General.Name\" ";
            AppendQuoted(out, owner + "_channel" + std::to_string(c));
            out += "\nset \"General.Channel Number\" " + std::to_string(c) + "\nset \"General.Compressed Keys\" ";
            std::string keys;
            float minimum = 0.0f;
            float maximum = 0.0f;
            if (e < expressions)
            {
                // One key; an empty range gives the minimum at every time.
                keys = "0\n";
                minimum = maximum = kExpressionChannels[e].mValues[c];
            }
            else if (c == 0)
            {
                // The mouth opens with each syllable, a key each 1/24 second from 0 (key -128) to 1 (key 127).
                const int last = static_cast<int>(kSpeechSeconds * kKeysPerSecond + 0.5f);
                for (int k = 0; k <= last; ++k)
                {
                    const float opening = SoldierSpeechOpening(static_cast<float>(k) / kKeysPerSecond);
                    // The range 0 to 1 is spread over 256 steps: an opening of 0.5 gives 127.5,
                    // rounded to 128, and so key 0.
                    keys += std::to_string(static_cast<int>(std::lround(opening * 255.0f)) - 128) + "\n";
                }
                maximum = 1.0f;
            }
            else
            {
                // Speech moves the mouth alone; the other channels keep the range 0 to 0 and so
                // stay at 0.
                keys = "0\n";
            }
            AppendQuoted(out, keys);
            out += "\nset \"General.Minimum key value\" " + Number(minimum) + "\nset \"General.Maximum key value\" " +
                   Number(maximum) + "\n";
        }
    }

    out += "record \"BlendShapeAnimationResource\"\nentry \"General.Name\" string\nentry \"General.Duration\" float\n"
           "entry \"General.Channels\" reslist\n";
    for (int e = 0; e <= expressions; ++e)
    {
        const std::string name = e < expressions ? "face_" + kSoldierExpressions[size_t(e)] : kSoldierSpeech;
        out += "object " + std::to_string(firstShapes + e) + "\nset \"General.Name\" ";
        AppendQuoted(out, name + "_shapes");
        out += "\nset \"General.Duration\" " + Number(e < expressions ? 1.0f : kSpeechSeconds) +
               "\nset \"General.Channels\"";
        for (int c = 0; c < kChannels; ++c)
        {
            // Must repeat the numbering of the channel loop above: for e = 2 ("sad") the channels
            // are objects 9 to 12.
            out += " " + std::to_string(e * kChannels + c + 1);
        }
        out += "\n";
    }

    out += "record \"FacialExpressionResource\"\nentry \"General.Name\" string\nentry \"General.BlendShape\" resref\n"
           "entry \"General.BoneAnimation\" resref\n";
    for (int e = 0; e < expressions; ++e)
    {
        const std::string& name = kSoldierExpressions[size_t(e)];
        out += "object " + std::to_string(firstExpression + e) + "\nset \"General.Name\" ";
        AppendQuoted(out, name);
        // The blend shapes are in this text and are referred to by number; the bone animation
        // lives in the skeleton's file and is referred to by name.
        out += "\nset \"General.BlendShape\" " + std::to_string(firstShapes + e) +
               "\nset \"General.BoneAnimation\" extern \"chars/soldier/soldier\" ";
        AppendQuoted(out, "face_" + name);
        out += "\n";
    }

    out += "record \"ExpressionSetResource\"\nentry \"General.Name\" string\nentry \"General.Neutral\" resref\n"
           "entry \"General.Expressions\" reslist\nobject " +
           std::to_string(set) + "\nset \"General.Name\" \"SoldierFace\"\nset \"General.Neutral\" " +
           std::to_string(firstExpression) + "\nset \"General.Expressions\"";
    // Starts at 1 because the neutral expression, object 36, has its own entry; the list holds 37
    // to 41.
    for (int e = 1; e < expressions; ++e)
    {
        out += " " + std::to_string(firstExpression + e);
    }
    out += "\n";

    out +=
        "record \"LipSyncAnimationResource\"\nentry \"General.Name\" string\nentry \"General.BoneAnimation\" resref\n"
        "entry \"General.BlendShapeAnimation\" resref\nobject " +
        std::to_string(lipSync) + "\nset \"General.Name\" ";
    AppendQuoted(out, kSoldierSpeech);
    out += "\nset \"General.BoneAnimation\" extern \"chars/soldier/soldier\" ";
    AppendQuoted(out, kSoldierSpeech);
    // The speech's blend shapes come after those of the expressions: 29 + 6 = 35.
    out += "\nset \"General.BlendShapeAnimation\" " + std::to_string(firstShapes + expressions) + "\n";

    out += "record \"SoundResource\"\nentry \"General.Name\" string\nentry \"Sound.Filename\" path\nobject " +
           std::to_string(sound) + "\nset \"General.Name\" ";
    AppendQuoted(out, kSoldierSpeech);
    out += "\nset \"Sound.Filename\" \"cdrom0:SOUND/SPEECH.VAG\"\n";
    return out;
}
