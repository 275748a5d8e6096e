#pragma once

#include "base/math/Quaternion.h"
#include "base/math/Vector.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

// Compressed key tracks: the byte-packed records in which keyed skeletal animations store the motion of one bone (a
// transform record: rotation, translation, scale) or of one float channel. A record starts with two header bytes that
// name the encoding of its key times and of each channel, then the key count, the time table and the channel data, all
// read byte by byte at any alignment. The writer chose the smallest encoding per bone; this code only reads them.
//
// Records come from data. Measure checks a record against the bytes that remain in its block (and refuses bit counts
// that the decoders cannot take); a loader measures every record before it keeps it, and everything else here reads
// only records that passed. Sampling allocates nothing. Main thread only, like all animation code.

// The two keys around a sample time and how far the time lies between them.
struct KeyPair
{
    int mFirst = 0;
    int mSecond = 0;
    float mFraction = 0.0f;
};

// The fields of a record's two header bytes and its key count.
struct KeyTrackHeader
{
    uint8_t mTime = 0;        // T: how key times are stored
    uint8_t mValue = 0;       // R: rotation (transform record) or float encoding
    uint8_t mScale = 0;       // S
    uint8_t mTranslation = 0; // P
    uint8_t mKind = 0;        // K: 0 float channel, anything else transform
    int mKeyCount = 1;
    uint32_t mDataOffset = 2; // where the time table starts

    bool IsFloatChannel() const { return mKind == 0; }
};

struct KeyTrackStreams;

// What a record's channels hold for one pair of keys: everything of a sample but the fraction.
struct KeyPairValues
{
    // How a channel is had from the values.
    enum Form : uint8_t
    {
        kFormNone,      // the record does not store it: nothing is written
        kFormValue,     // one value, whatever the fraction
        kFormPair,      // between the two keys (slerp, straight line or angle)
        kFormAxisAngle, // rotation about a stored axis by the angle between the two keys
    };

    Form mRotationForm = kFormNone;
    Form mTranslationForm = kFormNone;
    Form mScaleForm = kFormNone;
    Form mFloatForm = kFormNone;
    // The value, or the axis (x, y, z) of the axis-angle forms.
    Quaternion mRotation;
    QuaternionArc mArc;
    // The angles of the axis-angle forms and of float channels at the two keys.
    float mAngles[2] = {};
    Vector3 mTranslations[2];
    Vector3 mScales[2];
};

class KeyTrack
{
public:
    enum TimeEncoding : uint8_t
    {
        kTimeSingleKey = 0,
        kTimeTable16 = 1,
        kTimeTable8 = 2,
        kTimeUniform12 = 3,
        kTimeUniform24 = 4,
    };
    enum RotationEncoding : uint8_t
    {
        kRotationNone = 0,
        kRotationQuantised = 1,
        kRotationQuantisedKeys = 2,
        kRotationAxisAngle16 = 3,
        kRotationPackedKeys = 4,
        kRotationPacked = 5,
        kRotationAxisAngleRange = 6,
        kRotationStream = 7,
    };
    enum TranslationEncoding : uint8_t
    {
        kTranslationNone = 0,
        kTranslationPacked = 1,
        kTranslationPackedKeys = 2,
        kTranslation30Keys = 3,
        kTranslation30 = 4,
        kTranslationStream = 5,
    };
    enum ScaleEncoding : uint8_t
    {
        kScaleNone = 0,
        kScalePacked = 1,
        kScalePackedKeys = 2,
        kScaleOne = 3,
    };
    enum FloatEncoding : uint8_t
    {
        kFloatConstant = 1,
        kFloatAngles16 = 3,
        kFloatAngleRange = 6,
        kFloatZero = 7,
    };

    // The highest key count the two count bytes can hold.
    static constexpr int kMaxKeyCount = 32767;
    // Times of the 8-bit table are 24ths of a second up to this.
    static constexpr float kLastTime8 = 10.625f;

    // The header bytes and the count. Unchecked: the record must have passed Measure.
    static KeyTrackHeader ReadHeader(const uint8_t* record);
    // The record's size in bytes, from its header and the headers of its streams. Unchecked.
    static uint32_t GetSize(const uint8_t* record);
    // The record's size when it lies wholly within `available` bytes and every stream's bit counts can be decoded;
    // otherwise false, with a reason for the caller's report.
    [[nodiscard]] static bool Measure(const uint8_t* record, size_t available, uint32_t& size, const char** reason);
    // Both header bytes, the sizes and every byte after the header equal (bits without meaning included).
    static bool Equals(const uint8_t* a, const uint8_t* b);

    // Key search in a time table of n keys (cursor on the table; encoding 1 starts with the u32 span). The Sample forms
    // also give the fraction and move the cursor past the table.
    static KeyPair FindKeys16(const uint8_t* cursor, int n, float t);
    static KeyPair SampleTimes16(const uint8_t*& cursor, int n, float t);
    static KeyPair FindKeys8(const uint8_t* cursor, int n, float t);
    static KeyPair SampleTimes8(const uint8_t*& cursor, int n, float t);
    // The keys of a record at time t, the cursor (on the time table) moved past the time table; false when the time
    // encoding selects none.
    static bool SelectKeys(const KeyTrackHeader& header, const uint8_t*& cursor, float t, KeyPair& keys);
    // Keys at i / rate seconds.
    static KeyPair UniformKeys(int n, float t, float rate);
    // Equal keys get fraction 0; a fraction at or below 0 (or not a number) keeps the first key alone, one at or above
    // 1 the second.
    static void SettleKeys(KeyPair& keys);

    // Channel decoders; each moves the cursor past its data.
    static Quaternion SampleRotationStream(const uint8_t*& cursor, int first, int second, int n, float fraction);
    static Vector3 SampleVectorStream(const uint8_t*& cursor, int first, int second, int n, float fraction);
    static Vector3 SamplePackedVectors(const uint8_t*& cursor, int first, int second, int n, float fraction);
    static void SetZero(float* destination) { *destination = 0.0f; }

    // The values of a transform record's channels (from `channels`, past its time table) for settled keys, and the
    // samples they give at a fraction: the two halves of SampleTransform. With `held`, the values hold that pair of
    // the same record already, and a stream key the pairs share is taken from them rather than decoded again. The
    // streams' headers are read into `streams` unless it holds them from an earlier call on the same record.
    static void DecodeTransformKeys(const KeyTrackHeader& header, const uint8_t* channels, const KeyPair& keys,
                                    const KeyPair* held, KeyPairValues& values, KeyTrackStreams& streams);
    static void SampleTransformKeys(const KeyPairValues& values, float fraction, Quaternion* rotation,
                                    Vector3* translation, Vector3* scale);
    // The same for float-channel records.
    static void DecodeFloatKeys(const KeyTrackHeader& header, const uint8_t* channels, const KeyPair& keys,
                                KeyPairValues& values);
    static void SampleFloatKeys(const KeyPairValues& values, float fraction, float* value);

    // A whole record at time t: every channel the record stores is written to its destination (a null destination
    // takes nothing); channels it does not store, and records whose time encoding selects no keys, leave theirs as
    // they were. SampleTransform ignores float-channel records and SampleFloat transform records.
    static void SampleTransform(const uint8_t* record, float t, Quaternion* rotation, Vector3* translation,
                                Vector3* scale);
    static void SampleFloat(const uint8_t* record, float t, float* value);

    // Value forms.
    // 4 x u16 LE, each times the quantisation step minus 1; not renormalised.
    static Quaternion DecodeQuantisedQuaternion(const uint8_t* bytes);
    // u16 over [-pi, pi].
    static float DecodeAngle16(uint32_t value);
    // Angle word: base (high half) plus range (low half) times the byte over 255.
    static float DecodeAngleRange(uint32_t word, uint8_t fraction);
    // Axis word: 16 bits of x, 15 of y, z from the unit length with the sign in bit 31; not renormalised.
    static Vector3 DecodeAxis(uint32_t word);
    static Quaternion AxisAngleRotation(const Vector3& axis, float angle);
    // 10/10/10 word: each field (v - 512) / 1024.
    static Vector3 DecodeTranslation30(uint32_t word);
};

// Inline: they run at every sample, and a KeyPair returned through a call is stored and loaded again.

inline KeyPair KeyTrack::UniformKeys(int n, float t, float rate)
{
    float x = t * rate;
    // Keys are clamped to the table anyway: holding x inside [-2, n + 1] keeps the truncation defined and changes no
    // pair.
    if (!(x >= -2.0f))
    {
        x = std::isnan(x) ? 0.0f : -2.0f;
    }
    else if (x > static_cast<float>(n + 1))
    {
        x = static_cast<float>(n + 1);
    }
    int k = static_cast<int>(x);
    auto clamp = [n](int i) { return i < 0 ? 0 : (i > n - 1 ? n - 1 : i); };
    KeyPair keys;
    keys.mFirst = clamp(k);
    keys.mSecond = clamp(k + 1);
    keys.mFraction = x - static_cast<float>(k);
    return keys;
}

inline void KeyTrack::SettleKeys(KeyPair& keys)
{
    if (keys.mFirst == keys.mSecond)
    {
        keys.mFraction = 0.0f;
    }
    else if (!(keys.mFraction > 0.0f))
    {
        keys.mFraction = 0.0f;
        keys.mSecond = keys.mFirst;
    }
    else if (keys.mFraction >= 1.0f)
    {
        keys.mFraction = 0.0f;
        keys.mFirst = keys.mSecond;
    }
}

inline bool KeyTrack::SelectKeys(const KeyTrackHeader& header, const uint8_t*& cursor, float t, KeyPair& keys)
{
    int n = header.mKeyCount;
    if (n <= 0)
    {
        return false;
    }
    switch (header.mTime)
    {
        case kTimeSingleKey:
            keys = KeyPair();
            break;
        case kTimeTable16:
            keys = SampleTimes16(cursor, n, t);
            break;
        case kTimeTable8:
            keys = SampleTimes8(cursor, n, t);
            break;
        case kTimeUniform12:
            keys = UniformKeys(n, t, 12.0f);
            break;
        case kTimeUniform24:
            keys = UniformKeys(n, t, 24.0f);
            break;
        default:
            return false;
    }
    SettleKeys(keys);
    return true;
}

// The fixed-point stream of rotation keys (x, y, z and an optional sign of w, each over its own range).
struct RotationStream
{
    Vector3 mMinimum;
    Vector3 mMaximum;
    int mBits[3] = {};                // x, y, z
    int mSignBits = 0;                // 1 when each key carries the sign of w
    const uint8_t* mStream = nullptr; // the first 64-bit word of keys

    static RotationStream ReadHeader(const uint8_t* stream);
    static uint32_t GetSize(const uint8_t* stream, int n);
    int GetKeyBits() const { return mBits[0] + mBits[1] + mBits[2] + mSignBits; }
    Quaternion DecodeKey(int key) const;
    void DecodeKeyPair(int first, int second, Quaternion& a, Quaternion& b) const;
};

// The fixed-point stream of vector keys (translations): a full header with packed-vector ranges, or a compact one with
// a small record per axis.
struct VectorStream
{
    static constexpr int kMaxComponentBits = 23;
    static constexpr int kMaxKeyBits = 64;

    Vector3 mMinimum;
    Vector3 mMaximum;
    int mBits[3] = {}; // x, y, z
    const uint8_t* mStream = nullptr;

    static VectorStream ReadHeader(const uint8_t* stream);
    static uint32_t GetSize(const uint8_t* stream, int n);
    int GetKeyBits() const { return mBits[0] + mBits[1] + mBits[2]; }
    Vector3 DecodeKey(int key) const;
    void DecodeKeyPair(int first, int second, Vector3& a, Vector3& b) const;
};

// The headers of a transform record's streams, read at its first decoding and kept with its decoded keys.
struct KeyTrackStreams
{
    bool mRead = false;
    RotationStream mRotation;
    VectorStream mTranslation;
};

// The index-th field of `width` bits (0 to 64) of a bit stream read most significant bit first from 64-bit words
// stored little-endian; right-aligned. A width of 0 gives 0.
uint64_t ReadBitField(const uint8_t* stream, int width, uint64_t index);
// 8 bytes LE holding three truncated floats: x and y with 12 mantissa bits, z with 13.
Vector3 UnpackVector64(const uint8_t* bytes);
// Three 10-bit fields over [-1, 1]; w from the unit length, never negative.
Quaternion UnpackQuaternion32(uint32_t word);
// a at 0, b at 1, in a straight line.
Vector3 LerpVector(const Vector3& a, const Vector3& b, float f);
// Quaternion::SlerpFast as a value.
inline Quaternion Slerp(const Quaternion& a, const Quaternion& b, float f)
{
    return QuaternionArc(a, b).At(f);
}
// Interpolates angles in [-pi, pi] the shorter way round and brings the result back into that range.
float LerpAngle(float a, float b, float t);
