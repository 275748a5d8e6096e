#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes compressed key-track records: one record per animated bone (rotation, translation, scale) or float channel,
// in the byte format the engine's skeletal animations sample. The tool side of the format only: it runs on the build
// machine and links nothing of the engine.
//
// Every channel is given as one value per key time. The writer chooses, channel by channel, the smallest encoding
// whose decoded keys all lie within the channel's tolerance of the given keys (a caller may force an encoding instead,
// for fixtures), and reports the largest error it left. The precision it states:
// - rotations: the angle between a decoded key and the given key (both normalised), at most `mRotation` radians;
// - translations and scales: every component of a decoded key within `mTranslation` (`mScale`) of the given one;
// - float channels: within `mFloat`;
// - key times: exact for the uniform and 24-per-second forms; the 16-bit form of a span of D whole seconds moves a key
//   by at most D / 131070 seconds (reported as the time error).
// Between two keys the engine interpolates the decoded keys (shortest-arc slerp, linear for vectors, the shorter way
// round for angles), so a sample between keys differs from the same interpolation of the given keys by no more than
// the larger error of its two keys, plus the time error times the channel's speed there.
// When no encoding reaches a tolerance, the most precise one is used and its error reported.

namespace keytrack
{

struct Vec3
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// x, y, z, w; any sign (the writer stores the form with w >= 0 where an encoding needs it).
struct Quat
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;
};

// The encodings of header A and B, by the names of their values.
enum TimeForm : int
{
    kTimeSingle = 0,
    kTimeSpan16 = 1,
    kTimeFrames8 = 2,
    kTimeUniform12 = 3,
    kTimeUniform24 = 4,
};

enum RotationForm : int
{
    kRotationNone = 0,
    kRotationQuantised = 1,
    kRotationQuantisedKeys = 2,
    kRotationAxisAngle16 = 3,
    kRotationPackedKeys = 4,
    kRotationPacked = 5,
    kRotationAxisAngle8 = 6,
    kRotationStream = 7,
};

enum TranslationForm : int
{
    kTranslationNone = 0,
    kTranslationPacked = 1,
    kTranslationPackedKeys = 2,
    kTranslationWordKeys = 3,
    kTranslationWord = 4,
    kTranslationStream = 5,
};

enum ScaleForm : int
{
    kScaleNone = 0,
    kScalePacked = 1,
    kScalePackedKeys = 2,
    kScaleUnit = 3,
};

enum FloatForm : int
{
    kFloatValue = 1,
    kFloatAngles16 = 3,
    kFloatAngles8 = 6,
    kFloatZero = 7,
};

// Kind bits of header B: 0 a float channel, 1 a transform.
constexpr int kKindFloat = 0;
constexpr int kKindTransform = 1;

// At most this many keys fit the two count bytes.
constexpr int kMaxKeys = 32767;

struct Tolerance
{
    float mRotation = 0.0005f;
    float mTranslation = 0.0005f;
    float mScale = 0.0005f;
    float mFloat = 0.0005f;
};

// -1 lets the writer choose; any other value forces that encoding (it must suit the keys: a single-value encoding
// needs a constant channel, the 8-bit frame times need times on the 1/24 s grid below 10.625 s, and so on).
struct Forms
{
    int mTime = -1;
    int mRotation = -1;
    int mTranslation = -1;
    int mScale = -1;
    int mFloat = -1;
    // The bit counts of a stream encoding, per component x, y, z (-1: chosen).
    int mStreamBits[3] = {-1, -1, -1};
    // Stream translations in their full form (packed minimum and maximum) rather than the compact one.
    bool mFullVectorStream = false;
};

// The keys of one record: times in seconds, not decreasing; each channel empty (not written) or one value per time.
struct TransformKeys
{
    std::vector<float> mTimes;
    std::vector<Quat> mRotations;
    std::vector<Vec3> mTranslations;
    std::vector<Vec3> mScales;
};

struct FloatKeys
{
    std::vector<float> mTimes;
    std::vector<float> mValues;
};

struct Result
{
    std::string mBytes;
    int mTime = 0;
    int mRotation = 0;
    int mTranslation = 0;
    int mScale = 0;
    int mKeys = 0;
    float mRotationError = 0.0f;
    float mTranslationError = 0.0f;
    float mScaleError = 0.0f;
    float mFloatError = 0.0f;
    float mTimeError = 0.0f;
    // A channel whose error is above its tolerance.
    bool mOverTolerance = false;
};

// False, with a reason, for keys that no record can hold (no key, times that decrease or are negative, more than
// kMaxKeys keys, a channel of another length, a forced encoding that does not suit the keys, two keys closer than the
// 16-bit times can tell apart).
bool WriteTransformTrack(const TransformKeys& keys, const Tolerance& tolerance, const Forms& forms, Result& result,
                         std::string& error);
bool WriteFloatTrack(const FloatKeys& keys, const Tolerance& tolerance, const Forms& forms, Result& result,
                     std::string& error);

// The angle in radians between two rotations, each normalised first (0 for the same rotation, whatever the signs).
float RotationDistance(const Quat& a, const Quat& b);

} // namespace keytrack
