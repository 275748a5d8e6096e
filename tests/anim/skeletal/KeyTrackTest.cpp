/*
 * Checks the decoding of key tracks, compact records of animation values, against bytes assembled
 * by hand and against random bytes. A record starts with two header bytes and, unless its time
 * encoding is 0, a key count; the sample time then selects two keys and a fraction, and the two
 * key values are blended. The first tests take these stages one by one, while the later ones pass
 * whole records through Measure, GetSize and the samplers. The samplers are given no length, so
 * random bytes go through Measure first and are sampled only if it accepts them.
 */
#include "anim/skeletal/KeyTrack.h"

#include "anim/skeletal/DecodedKeyPair.h"
#include "tests/anim/skeletal/SkeletalTestSupport.h"

#include <array>
#include <bit>
#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr float kPi = 3.1415927f;

// Record bytes built by hand, in the order the reader meets them.
class RecordBytes
{
public:
    // Keeps the low 8 bits of v, so the wider writers can pass shifted values without masking.
    // Each writer returns the object, so that a record can be written as one chain.
    RecordBytes& U8(uint32_t v)
    {
        mBytes.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    RecordBytes& U16Le(uint32_t v) { return U8(v).U8(v >> 8); }
    // Key times and 16-bit angles are stored high byte first, unlike the quantised quaternion
    // components and the 32- and 64-bit words, so a record mixes both byte orders.
    RecordBytes& U16Be(uint32_t v) { return U8(v >> 8).U8(v); }
    RecordBytes& U32Le(uint32_t v) { return U16Le(v).U16Le(v >> 16); }
    RecordBytes& U64Le(uint64_t v) { return U32Le(static_cast<uint32_t>(v)).U32Le(static_cast<uint32_t>(v >> 32)); }
    RecordBytes& F32(float v) { return U32Le(std::bit_cast<uint32_t>(v)); }
    // A transform record's two header bytes.
    RecordBytes& Transform(int time, int rotation, int translation, int scale)
    {
        // First byte: time in bits 0 to 2, rotation in bits 3 to 5, scale in bits 6 and 7. Second
        // byte: translation in bits 0 to 2, and bit 3, which is set here and clear in Float. That
        // bit tells the two kinds of record apart, since their first bytes can be equal.
        return U8(time | rotation << 3 | scale << 6).U8(translation | 1 << 3);
    }
    RecordBytes& Float(int time, int encoding) { return U8(time | encoding << 3).U8(0); }

    const uint8_t* Data() const { return mBytes.data(); }
    size_t Size() const { return mBytes.size(); }

private:
    std::vector<uint8_t> mBytes;
};

// The 8-byte packed vector of three floats, truncated as the form keeps them.
uint64_t PackVector(float x, float y, float z)
{
    // A float loses its low 11 bits for x and y and its low 10 for z, which leaves 21 + 21 + 22 =
    // 64 bits: x on top, y from bit 22, z at the bottom.
    uint64_t bx = std::bit_cast<uint32_t>(x) >> 11;
    uint64_t by = std::bit_cast<uint32_t>(y) >> 11;
    uint64_t bz = std::bit_cast<uint32_t>(z) >> 10;
    return bx << 43 | by << 22 | bz;
}

// Quantised quaternion component: (c + 1) / step, rounded.
uint32_t Quantise(float c)
{
    // The step is 1 / 32767, so -1 gives 0, 0 gives 32767 and 1 gives 65534; the code 65535 is not
    // needed for a component within -1 to 1.
    return static_cast<uint32_t>((c + 1.0f) / std::bit_cast<float>(0x38000101u) + 0.5f);
}

// The u16 angle nearest to a.
uint32_t Angle16(float a)
{
    // The step is a full turn divided by 65535, so -pi gives 0 and +pi gives 65535. Angle 0 falls
    // midway between the codes 32767 and 32768 and comes back off by half a step, about 4.8e-5,
    // which the tolerances of the tests have to allow.
    return static_cast<uint32_t>((a + kPi) / 9.5875264e-5f + 0.5f);
}

// Axis (0, 0, +1) as an axis word: x = 32767 / 32767 - 1, y = 16383 / 16383 - 1.
constexpr uint32_t kAxisZ = 16383u << 16 | 32767u;

// Destinations hold these values before sampling, so a channel that the record does not store can
// be seen to be left alone. A quaternion of nines is not a unit quaternion and cannot be mistaken
// for a decoded rotation.
const Quaternion kUnwrittenRotation(9, 9, 9, 9);
const Vector3 kUnwrittenVector(9, 9, 9);
constexpr float kUnwrittenFloat = 99.0f;
// Sine and cosine of 45 degrees: the quaternion (0, 0, kHalfTurn, kHalfTurn) turns by 90 degrees
// about z. Half way to it from the identity is a turn of 45 degrees, which is kEighthTurnZ.
const float kHalfTurn = 0.70710678f;
const Quaternion kEighthTurnZ(0, 0, 0.38268343f, 0.92387953f);
} // namespace

// The first count byte holds 7 bits, and its top bit says that a second byte follows with the
// higher bits: 0x85 0x01 is 5 + 1 * 128 = 133, and 0xff 0xff is 127 + 255 * 128 = 32767. The data
// offset is the two header bytes plus the count bytes, even where two bytes spell a count of 0.
TEST(KeyTrack, KeyCountTakesOneOrTwoBytes)
{
    struct Case
    {
        std::vector<uint8_t> countBytes;
        int time;
        int count;
        uint32_t dataOffset;
    } cases[] = {
        {{0x85, 0x01}, 3, 133, 4},
        {{0x05}, 3, 5, 3},
        {{0xff, 0xff}, 3, 32767, 4},
        {{0x80, 0x00}, 3, 0, 4},
        // Time encoding 0 stores no count: one key.
        {{}, 0, 1, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.count);
        RecordBytes record;
        record.Transform(c.time, 0, 0, 0);
        for (uint8_t b : c.countBytes)
        {
            record.U8(b);
        }
        KeyTrackHeader header = KeyTrack::ReadHeader(record.Data());
        EXPECT_EQ(header.mKeyCount, c.count);
        EXPECT_EQ(header.mDataOffset, c.dataOffset);
    }
}

TEST(KeyTrack, SixteenBitTimeSearch)
{
    // Span 2 s; key times 0, 32767 and 65535 sixty-five-thousand-five-hundred-and-thirty-fifths of it.
    RecordBytes table;
    // The span is a little-endian integer number of seconds, not a float; the times after it are
    // big-endian fractions of the span.
    table.U32Le(2).U16Be(0).U16Be(32767).U16Be(65535);
    const float step = 2.0f * 1.5259022e-5f;
    const float second = step * 32767.0f;
    const float last = step * 65535.0f;
    struct Case
    {
        float t;
        int first;
        int second;
        float fraction;
    } cases[] = {
        {0.0f, 0, 0, 0.0f},
        {0.5f, 0, 1, 0.5f / second},
        {1.5f, 1, 2, (1.5f - second) / (last - second)},
        // After the last key time the last key alone; so too for a time that is not a number.
        {5.0f, 2, 2, 0.0f},
        {std::nanf(""), 0, 0, 0.0f},
        {-1.0f, 0, 0, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.t);
        const uint8_t* cursor = table.Data();
        KeyPair keys = KeyTrack::SampleTimes16(cursor, 3, c.t);
        // After settling, a pair with fraction 0 names the same key twice, which is how the table
        // above writes such cases.
        KeyTrack::SettleKeys(keys);
        EXPECT_EQ(keys.mFirst, c.first);
        EXPECT_EQ(keys.mSecond, c.second);
        EXPECT_FLOAT_EQ(keys.mFraction, c.fraction);
        EXPECT_EQ(cursor, table.Data() + 4 + 2 * 3) << "the cursor passes the span and the times";
    }
}

// The first key of the second table lies at 30000 / 65535 * 4 = 1.83 s, so at 0.5 s key 0 is held
// and nothing is extrapolated backwards. The single key is used whatever the time.
TEST(KeyTrack, OneKeyOrATimeBeforeTheFirstKeyGivesKeyZero)
{
    RecordBytes single;
    single.U32Le(4).U16Be(30000);
    const uint8_t* cursor = single.Data();
    KeyPair keys = KeyTrack::SampleTimes16(cursor, 1, 3.0f);
    EXPECT_EQ(keys.mFirst, 0);
    EXPECT_EQ(keys.mSecond, 0);
    EXPECT_EQ(keys.mFraction, 0.0f);

    RecordBytes late;
    late.U32Le(4).U16Be(30000).U16Be(60000);
    cursor = late.Data();
    keys = KeyTrack::SampleTimes16(cursor, 2, 0.5f);
    KeyTrack::SettleKeys(keys);
    EXPECT_EQ(keys.mFirst, 0);
    EXPECT_EQ(keys.mSecond, 0);
    EXPECT_EQ(keys.mFraction, 0.0f);
}

// Times are bytes counting 1/24 s with no span before them, so the latest possible time is 255 /
// 24 = 10.625 s and the cursor moves by one byte per key. Key 1 at 12 / 24 = 0.5 s puts 0.25 s
// half way from key 0.
TEST(KeyTrack, EightBitTimesClampToTheirLastTime)
{
    RecordBytes times;
    times.U8(0).U8(12).U8(255);
    // 12 s is searched as 10.625 s: q = 255, the last key alone.
    const uint8_t* cursor = times.Data();
    KeyPair keys = KeyTrack::SampleTimes8(cursor, 3, 12.0f);
    KeyTrack::SettleKeys(keys);
    EXPECT_EQ(keys.mFirst, 2);
    EXPECT_EQ(keys.mSecond, 2);
    EXPECT_EQ(keys.mFraction, 0.0f);
    EXPECT_EQ(cursor, times.Data() + 3);

    cursor = times.Data();
    keys = KeyTrack::SampleTimes8(cursor, 3, 0.25f);
    EXPECT_EQ(keys.mFirst, 0);
    EXPECT_EQ(keys.mSecond, 1);
    EXPECT_FLOAT_EQ(keys.mFraction, 0.25f / (12.0f * 0.041666668f));
}

// At 1 s the search lands on 24, the time of both key 1 and key 2. The interval between them is 0
// long, so dividing by it would give 0 / 0 in place of a fraction.
TEST(KeyTrack, EqualNeighbouringTimesGiveTheFirstKey)
{
    RecordBytes times;
    times.U8(0).U8(24).U8(24).U8(48);
    const uint8_t* cursor = times.Data();
    KeyPair keys = KeyTrack::SampleTimes8(cursor, 4, 1.0f);
    KeyTrack::SettleKeys(keys);
    EXPECT_EQ(keys.mFirst, keys.mSecond);
    EXPECT_EQ(keys.mFraction, 0.0f);
}

// The position is t * rate: 0.0625 * 12 = 0.75 lies between keys 0 and 1, while 0.5 * 24 = 12 lies
// past the last of ten keys. The extreme times matter because converting 1.2e31 or a NaN to int is
// undefined in C++, so they have to be caught before any such cast.
TEST(KeyTrack, UniformKeysClampIntoTheTable)
{
    struct Case
    {
        int n;
        float t;
        float rate;
        int first;
        int second;
        float fraction;
    } cases[] = {
        {10, 0.5f, 24.0f, 9, 9, 0.0f},         // keys 12 and 13, both clamped to 9
        {10, 0.125f, 24.0f, 3, 3, 0.0f},       // exactly on key 3: that key alone
        {10, 0.0625f, 12.0f, 0, 1, 0.75f},     // 0.75 of the way from key 0
        {4, -3.0f, 24.0f, 0, 0, 0.0f},         // before the first key
        {4, 1.0e30f, 12.0f, 3, 3, 0.0f},       // far beyond the last key
        {4, std::nanf(""), 12.0f, 0, 0, 0.0f}, // not a number: key 0
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.t);
        KeyPair keys = KeyTrack::UniformKeys(c.n, c.t, c.rate);
        KeyTrack::SettleKeys(keys);
        EXPECT_EQ(keys.mFirst, c.first);
        EXPECT_EQ(keys.mSecond, c.second);
        EXPECT_FLOAT_EQ(keys.mFraction, c.fraction);
    }
}

TEST(KeyTrack, ValueForms)
{
    // Each 10-bit field decodes as v / 511 - 1, so 511 is 0 and 1023 is slightly above 1. Three
    // such components leave nothing for w, which becomes 0, and the vector part is scaled to unit
    // length, 0.57735 on each axis.
    Quaternion packed = UnpackQuaternion32(1023u | 1023u << 10 | 1023u << 20);
    ExpectNear(packed, Quaternion(0.57735f, 0.57735f, 0.57735f, 0.0f), 1e-5f);
    Quaternion small = UnpackQuaternion32(767u | 511u << 10 | 511u << 20 | 0xc0000000u);
    float x = 767.0f * 0.0019569471f - 1.0f;
    float y = 511.0f * 0.0019569471f - 1.0f;
    EXPECT_FLOAT_EQ(small.x, x) << "bits 30 and 31 are not read";
    EXPECT_FLOAT_EQ(small.w, std::sqrt(1.0f - (x * x + y * y + y * y)));

    // No code stands for exactly 0: 32767 lies half a step below it.
    EXPECT_NEAR(KeyTrack::DecodeAngle16(32767), -4.79e-5f, 1e-7f);
    EXPECT_FLOAT_EQ(KeyTrack::DecodeAngle16(0), -kPi);
    EXPECT_NEAR(KeyTrack::DecodeAngle16(65535), kPi, 1e-6f);
    // A range may be negative: half of -pi/2 down from +pi/2.
    EXPECT_NEAR(KeyTrack::DecodeAngleRange(Angle16(kPi / 2) << 16 | Angle16(-kPi / 2), 128),
                kPi / 2 * (1.0f - 128.0f / 255.0f), 1e-3f);

    // x takes the low 16 bits, y the next 15, and bit 31 is the sign of z. The length of z follows
    // from the other two: with x and y at 0 it is 1, and the sign bit makes it -1.
    Vector3 axis = KeyTrack::DecodeAxis(kAxisZ | 0x80000000u);
    ExpectNear(axis, Vector3(0, 0, -1), 1e-4f);
    // x^2 + y^2 above 1 leaves z at 0 and the axis as it is.
    Vector3 flat = KeyTrack::DecodeAxis(0x7fffu << 16 | 0xffffu);
    EXPECT_EQ(flat.z, 0.0f);
    EXPECT_FLOAT_EQ(flat.x, 65535.0f / 32767.0f - 1.0f);

    // Each field decodes as (v - 512) / 1024, so 768 is 0.25, 0 is -0.5 and 1023 is 511 / 1024.
    // These values are exact in a float, hence the tolerance of 0; the top two bits are set to
    // show that they are ignored.
    ExpectNear(KeyTrack::DecodeTranslation30(768u | 0u << 10 | 1023u << 20 | 0xc0000000u),
               Vector3(0.25f, -0.5f, 511.0f / 1024.0f), 0.0f);

    Quaternion quantised =
        KeyTrack::DecodeQuantisedQuaternion(RecordBytes().U16Le(32767).U16Le(65534).U16Le(0).U16Le(32767).Data());
    ExpectNear(quantised, Quaternion(0, 1, -1, 0), 1e-4f);
}

// Compares bit patterns, since the values should be cut and not rounded: the low digits fff of x
// become 800, abc of y become 800, and 7ff of z become 400.
TEST(KeyTrack, PackedVectorKeepsTheTopBitsOfEachFloat)
{
    // x and y lose their low 11 bits, z its low 10.
    float x = std::bit_cast<float>(0x3f800fffu);
    float y = std::bit_cast<float>(0xc0000abcu);
    float z = std::bit_cast<float>(0x3e8007ffu);
    RecordBytes bytes;
    bytes.U64Le(PackVector(x, y, z));
    Vector3 v = UnpackVector64(bytes.Data());
    EXPECT_EQ(std::bit_cast<uint32_t>(v.x), 0x3f800800u);
    EXPECT_EQ(std::bit_cast<uint32_t>(v.y), 0xc0000800u);
    EXPECT_EQ(std::bit_cast<uint32_t>(v.z), 0x3e800400u);
}

// From 3 to -3 the plain difference is -6, but the short way is 2 pi - 6 = 0.2832. Three quarters
// of that gives 3.2124, which is brought back into range as 3.2124 - 2 pi = -3.0708.
TEST(KeyTrack, LerpAngleTakesTheShortWayRound)
{
    struct Case
    {
        float a;
        float b;
        float t;
        float expected;
    } cases[] = {
        {3.0f, -3.0f, 0.75f, -3.0708f},
        {-3.0f, 3.0f, 0.75f, 3.0708f},
        {1.0f, 2.0f, 0.5f, 1.5f},
        {3.0f, -3.0f, 0.0f, 3.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        EXPECT_NEAR(LerpAngle(c.a, c.b, c.t), c.expected, 1e-4f);
    }
}

// q and -q are the same rotation with a dot product of -1. The result has to keep the sign of the
// first operand for every t, without passing through zero half way.
TEST(KeyTrack, ShortestSlerpOfOppositeQuaternionsStaysPut)
{
    Quaternion q(0.1f, -0.5f, 0.3f, 0.8062258f);
    Quaternion minus(-q.x, -q.y, -q.z, -q.w);
    for (float t : {0.0f, 0.3f, 1.0f})
    {
        SCOPED_TRACE(t);
        Quaternion r;
        r.SlerpFast(q, minus, t);
        ExpectNear(r, q, 1e-6f);
    }
}

// Field i of width w starts at stream bit i * w, counted from the top of the first word. Field 2
// covers bits 48 to 71: def0 from the end of the first word, then fe from the start of the second.
// A width of 0 reads as 0 whatever the index.
TEST(KeyTrack, BitFieldsReadMostSignificantFirstAcrossWords)
{
    // Fields of 24 bits: the third one straddles the two words.
    RecordBytes words;
    words.U64Le(0x123456789abcdef0ull).U64Le(0xfedcba9876543210ull);
    EXPECT_EQ(ReadBitField(words.Data(), 24, 0), 0x123456u);
    EXPECT_EQ(ReadBitField(words.Data(), 24, 1), 0x789abcu);
    EXPECT_EQ(ReadBitField(words.Data(), 24, 2), 0xdef0feu);
    EXPECT_EQ(ReadBitField(words.Data(), 64, 1), 0xfedcba9876543210ull);
    EXPECT_EQ(ReadBitField(words.Data(), 0, 5), 0u);
}

// Fields of every width packed bit by bit, most significant first, into little-endian words, then read back.
TEST(KeyTrack, BitFieldsOfEveryWidthReadBackWhatWasPacked)
{
    std::mt19937_64 random(99);
    for (int width = 1; width <= 64; ++width)
    {
        SCOPED_TRACE(width);
        // With 37 fields, each width that does not divide 64 has a field across a word boundary:
        // at width 3, field 21 covers bits 63 to 65.
        const int count = 37;
        std::vector<uint64_t> fields(count);
        // Rounds the bits up to whole 8-byte words and adds one spare word: width 3 needs 111
        // bits, so 2 words and the spare make 24 bytes.
        std::vector<uint8_t> stream((width * count + 63) / 64 * 8 + 8);
        uint64_t bit = 0;
        for (uint64_t& field : fields)
        {
            // A shift of a 64-bit value by 64 is undefined, so the full width takes the random
            // number without a mask.
            field = width == 64 ? random() : random() & ((uint64_t(1) << width) - 1);
            for (int b = width - 1; b >= 0; --b, ++bit)
            {
                if ((field >> b) & 1)
                {
                    // Stream bit j is bit 63 - j % 64 of word j / 64, stored low byte first.
                    uint64_t position = 63 - bit % 64;
                    stream[bit / 64 * 8 + position / 8] |= static_cast<uint8_t>(1u << (position % 8));
                }
            }
        }
        for (int i = 0; i < count; ++i)
        {
            ASSERT_EQ(ReadBitField(stream.data(), width, static_cast<uint64_t>(i)), fields[i]) << i;
        }
    }
}

TEST(KeyTrack, RotationStreamRangesAndBitCounts)
{
    // Sign bit, x range with no bits (only its minimum stored), y flag clear with 3 bits, z range with 4 bits.
    RecordBytes stream;
    // Bit 0 gives the keys a sign bit, bits 1 to 3 flag a range for x, y and z, and the top four
    // bits count the bits of z. The second byte holds the bit counts of x, high half, and y, low
    // half.
    stream.U8(0x01 | 0x02 | 0x08 | 4 << 4).U8(0 << 4 | 3);
    stream.U16Be(16384);                         // x minimum
    stream.U16Be(uint16_t(-16384)).U16Be(16384); // z minimum and maximum
    // Key 0: sign 1, y 5, z 15; key 1: all zero.
    stream.U64Le(uint64_t(0xdf) << 56);
    // A key takes 1 + 0 + 3 + 4 = 8 bits, and 0xdf is 1 101 1111 in binary. Two keys need 16 bits
    // but occupy a whole 8-byte word, which follows 2 header bytes and 6 bytes of ranges.
    RotationStream header = RotationStream::ReadHeader(stream.Data());
    EXPECT_EQ(header.GetKeyBits(), 8);
    EXPECT_EQ(RotationStream::GetSize(stream.Data(), 2), 2u + 6u + 8u);

    float x = 16384.0f / 32767.0f;
    float zMin = -16384.0f / 32767.0f;
    // The code is moved to the top of 16 bits before it is scaled: 15 in 4 bits becomes 15 * 4096
    // = 61440 out of 65535. Even the largest code therefore stays a little below the maximum.
    float z = zMin + 61440.0f * (-2.0f * zMin) * (1.0f / 65535.0f);
    Quaternion key0 = header.DecodeKey(0);
    EXPECT_FLOAT_EQ(key0.x, x);
    EXPECT_EQ(key0.y, 0.0f) << "a component without a range is 0 whatever its bits";
    EXPECT_FLOAT_EQ(key0.z, z);
    // w is not stored: its size comes from the unit length and its sign from the key's sign bit,
    // which is set in key 0 and clear in key 1.
    EXPECT_FLOAT_EQ(key0.w, -std::sqrt(1.0f - x * x - z * z));
    Quaternion key1 = header.DecodeKey(1);
    EXPECT_FLOAT_EQ(key1.x, x) << "every key has the x minimum";
    EXPECT_FLOAT_EQ(key1.z, zMin);
    EXPECT_GT(key1.w, 0.0f);

    // 15 bits of value 32767 stand for 65534 / 65535 of the range.
    RecordBytes wide;
    wide.U8(0x08 | 15 << 4).U8(0).U16Be(0).U16Be(32767).U64Le(uint64_t(32767) << 49);
    EXPECT_FLOAT_EQ(RotationStream::ReadHeader(wide.Data()).DecodeKey(0).z,
                    0.0f + 65534.0f * (32767.0f / 32767.0f) * (1.0f / 65535.0f));
}

TEST(KeyTrack, VectorStreamForms)
{
    // Full form: ranges -1 to 1 on every axis; x 2 bits, y none, z 3 bits. Key 0: x 3, z 1.
    RecordBytes full;
    // The first byte's low bit selects the full form: a packed minimum, a packed maximum and three
    // bit counts, 8 + 8 + 3 = 19 bytes.
    full.U8(1).U64Le(PackVector(-1, -1, -1)).U64Le(PackVector(1, 1, 1)).U8(2).U8(0).U8(3);
    full.U64Le(uint64_t(3 << 3 | 1) << 59);
    VectorStream header = VectorStream::ReadHeader(full.Data());
    EXPECT_EQ(VectorStream::GetSize(full.Data(), 1), 1u + 19u + 8u);
    // A code is divided by 2 to the power of its bit count: x is 3 / 4 of the range and z 1 / 8,
    // giving 0.5 and -0.75. An axis with no bits stays at its minimum.
    EXPECT_EQ(header.DecodeKey(0), Vector3(-1.0f + 0.75f * 2.0f, -1.0f, -1.0f + 0.125f * 2.0f));

    // Compact form: x mode 1 (-0.5 to 0.5, 2 bits), y mode 2 (-4 to 4, 1 bit), z mode 3 (0x80 0x00: 0).
    RecordBytes compact;
    // Bit 0 is clear for the compact form, and each axis has a two-bit mode above it that sets how
    // many header bytes it takes: 4 for mode 1, 5 for mode 2 and 2 for mode 3.
    compact.U8(1 << 1 | 2 << 3 | 3 << 5);
    // Bit count in the low 6 bits, then two 13-bit limits, each decoded as (v - 4096) / 4096: 2048
    // is -0.5 and 6144 is 0.5.
    compact.U32Le(2u | 2048u << 6 | 6144u << 19);
    // Two 16-bit limits decoded as (v - 32768) / 4096, so 16384 is -4 and 49152 is 4, followed by
    // a byte with the bit count.
    compact.U32Le(16384u | 49152u << 16).U8(1);
    compact.U8(0x80).U8(0x00);
    compact.U64Le(uint64_t(3 << 1 | 1) << 61);
    VectorStream small = VectorStream::ReadHeader(compact.Data());
    EXPECT_EQ(VectorStream::GetSize(compact.Data(), 1), 1u + 4u + 5u + 2u + 8u);
    EXPECT_EQ(small.DecodeKey(0), Vector3(-0.5f + 0.75f, -4.0f + 0.5f * 8.0f, 0.0f));
}

namespace
{
// One record, the time to sample it at and the values expected. An empty optional means that the
// sampler must leave that destination as it was.
struct SampleCase
{
    const char* name;
    RecordBytes record;
    float t;
    std::optional<Quaternion> rotation;
    std::optional<Vector3> translation;
    std::optional<Vector3> scale;
    std::optional<float> value;
};

std::vector<SampleCase> SampleCases()
{
    std::vector<SampleCase> cases;
    // The reference returned points into the vector and is valid only until the next add, which
    // may move the elements. Set the expected values before adding another case.
    auto add = [&](const char* name, const RecordBytes& record, float t) -> SampleCase&
    {
        cases.push_back({name, record, t, {}, {}, {}, {}});
        return cases.back();
    };
    const uint32_t half = Quantise(kHalfTurn);
    const uint32_t zero = Quantise(0.0f);
    const uint32_t one = Quantise(1.0f);

    add("quantised", RecordBytes().Transform(0, 1, 0, 0).U16Le(zero).U16Le(zero).U16Le(zero).U16Le(one), 0.0f)
        .rotation = Quaternion::Identity;
    add("quantised keys, half way at 24 Hz",
        RecordBytes()
            .Transform(4, 2, 0, 0)
            .U8(2)
            .U16Le(zero)
            .U16Le(zero)
            .U16Le(zero)
            .U16Le(one)
            .U16Le(zero)
            .U16Le(zero)
            .U16Le(half)
            .U16Le(half),
        1.0f / 48.0f)
        .rotation = kEighthTurnZ;
    // Time encoding 3 places keys at 12 Hz and encoding 4 at 24 Hz, so 1/24 s here and 1/48 s in
    // the case above both fall half way between keys 0 and 1.
    add("axis and u16 angles at 12 Hz",
        RecordBytes().Transform(3, 3, 0, 0).U8(2).U32Le(kAxisZ).U16Be(Angle16(0.0f)).U16Be(Angle16(kPi / 2)),
        1.0f / 24.0f)
        .rotation = kEighthTurnZ;
    add("packed keys past the end",
        RecordBytes().Transform(4, 4, 0, 0).U8(2).U32Le(511u | 511u << 10 | 511u << 20).U32Le(0x3fffffffu), 1.0f)
        .rotation = Quaternion(0.57735f, 0.57735f, 0.57735f, 0.0f);
    add("one packed quaternion", RecordBytes().Transform(0, 5, 0, 0).U32Le(511u | 511u << 10 | 511u << 20), 0.0f)
        .rotation = Quaternion::Identity;
    // The word holds a start angle in its high half and a range in its low half, and each key is
    // one byte, a fraction of that range in 255ths. Half way between 0 and 255 gives half of pi /
    // 2.
    add("axis, angle word and fractions",
        RecordBytes()
            .Transform(4, 6, 0, 0)
            .U8(2)
            .U32Le(kAxisZ)
            .U32Le(Angle16(0.0f) << 16 | Angle16(kPi / 2))
            .U8(0)
            .U8(255),
        1.0f / 48.0f)
        .rotation = kEighthTurnZ;
    add("rotation stream",
        RecordBytes().Transform(0, 7, 0, 0).U8(0x08 | 8 << 4).U8(0).U16Be(0).U16Be(32767).U64Le(uint64_t(128) << 56),
        0.0f)
        .rotation =
        Quaternion(0, 0, 32768.0f / 65535.0f, std::sqrt(1.0f - (32768.0f / 65535.0f) * (32768.0f / 65535.0f)));
    add("no rotation", RecordBytes().Transform(0, 0, 0, 0), 0.0f);

    add("packed vector", RecordBytes().Transform(0, 0, 1, 0).U64Le(PackVector(1.5f, -2.0f, 0.25f)), 0.0f).translation =
        Vector3(1.5f, -2.0f, 0.25f);
    add("packed vector keys", RecordBytes().Transform(4, 0, 2, 0).U8(2).U64Le(0).U64Le(PackVector(2, 4, -8)),
        0.25f / 24.0f)
        .translation = Vector3(0.5f, 1.0f, -2.0f);
    add("10/10/10 keys", RecordBytes().Transform(3, 0, 3, 0).U8(2).U32Le(512u | 512u << 10 | 512u << 20).U32Le(768u),
        0.5f / 12.0f)
        .translation = Vector3(0.125f, -0.25f, -0.25f);
    add("one 10/10/10 word", RecordBytes().Transform(0, 0, 4, 0).U32Le(768u | 256u << 10 | 1023u << 20), 0.0f)
        .translation = Vector3(0.25f, -0.25f, 511.0f / 1024.0f);
    // The 4-bit codes are 0 and 15 on a range from -1 to 4095 / 4096. Half way between the keys x
    // is about -0.063; y and z are in mode 0, which takes no header bytes and gives 0.
    add("vector stream between keys",
        RecordBytes()
            .Transform(4, 0, 5, 0)
            .U8(2)
            .U8(1 << 1)
            .U32Le(4u | 0u << 6 | 8191u << 19)
            .U64Le(uint64_t(0x0f) << 56),
        0.5f / 24.0f)
        .translation = Vector3(-1.0f + 0.5f * (15.0f / 16.0f) * (8191.0f / 4096.0f), 0.0f, 0.0f);
    add("translation 6 writes nothing", RecordBytes().Transform(0, 0, 6, 0), 0.0f);
    add("translation 7 writes nothing", RecordBytes().Transform(0, 0, 7, 0), 0.0f);

    add("packed scale", RecordBytes().Transform(0, 0, 0, 1).U64Le(PackVector(2, 2, 2)), 0.0f).scale = Vector3(2, 2, 2);
    add("packed scale keys",
        RecordBytes().Transform(4, 0, 0, 2).U8(2).U64Le(PackVector(1, 1, 1)).U64Le(PackVector(3, 1, 1)), 1.0f / 48.0f)
        .scale = Vector3(2, 1, 1);
    add("unit scale", RecordBytes().Transform(0, 0, 0, 3), 0.0f).scale = Vector3::One;

    // The data of the channels follow one another, rotation before translation; scale encoding 3
    // means a scale of one and takes no bytes.
    SampleCase& all = add(
        "all three channels",
        RecordBytes().Transform(0, 5, 4, 3).U32Le(511u | 511u << 10 | 511u << 20).U32Le(768u | 512u << 10 | 512u << 20),
        0.0f);
    all.rotation = Quaternion::Identity;
    all.translation = Vector3(0.25f, 0, 0);
    all.scale = Vector3::One;

    add("float constant", RecordBytes().Float(0, 1).F32(1.25f), 0.0f).value = 1.25f;
    add("float u16 angles", RecordBytes().Float(4, 3).U8(2).U16Be(Angle16(3.0f)).U16Be(Angle16(-3.0f)), 0.75f / 24.0f)
        .value = -3.0708f;
    add("float angle word", RecordBytes().Float(4, 6).U8(2).U32Le(Angle16(0.0f) << 16 | Angle16(1.0f)).U8(0).U8(255),
        0.5f / 24.0f)
        .value = 0.5f;
    add("float zero", RecordBytes().Float(0, 7), 0.0f).value = 0.0f;
    add("float encoding 2 writes nothing", RecordBytes().Float(0, 2), 0.0f);
    // Nothing is written, but the count and the key's four bytes still belong to the record's
    // size.
    add("time encoding 5 selects no keys", RecordBytes().Transform(5, 5, 0, 0).U8(1).U32Le(0), 0.0f);
    add("a count of 0 selects no keys", RecordBytes().Transform(3, 2, 0, 0).U8(0), 0.0f);
    return cases;
}
} // namespace

// Each encoding sampled from a hand-assembled record: the channels it stores are written, the others keep what their
// destinations held, and the record's size is exactly its bytes.
TEST(KeyTrack, EveryEncodingSamplesFromItsRecord)
{
    for (const SampleCase& c : SampleCases())
    {
        SCOPED_TRACE(c.name);
        const uint8_t* record = c.record.Data();
        uint32_t size = 0;
        const char* reason = nullptr;
        ASSERT_TRUE(KeyTrack::Measure(record, c.record.Size(), size, &reason)) << reason;
        EXPECT_EQ(size, c.record.Size());
        EXPECT_EQ(KeyTrack::GetSize(record), c.record.Size());

        Quaternion rotation = kUnwrittenRotation;
        Vector3 translation = kUnwrittenVector;
        Vector3 scale = kUnwrittenVector;
        float value = kUnwrittenFloat;
        // Both samplers run on every record, so a transform record must also leave the float
        // alone, and a float record the three transform channels.
        KeyTrack::SampleTransform(record, c.t, &rotation, &translation, &scale);
        KeyTrack::SampleFloat(record, c.t, &value);
        ExpectNear(rotation, c.rotation.value_or(kUnwrittenRotation), 2e-4f);
        ExpectNear(translation, c.translation.value_or(kUnwrittenVector), 1e-5f);
        ExpectNear(scale, c.scale.value_or(kUnwrittenVector), 1e-6f);
        EXPECT_NEAR(value, c.value.value_or(kUnwrittenFloat), 1e-4f);
    }
}

// Tries each length from 0 to one byte short, so the cut falls in the header, in the count and in
// the values. The size starts at 1 to show that a refusal sets it to 0.
TEST(KeyTrack, MeasureRefusesARecordCutShort)
{
    for (const SampleCase& c : SampleCases())
    {
        SCOPED_TRACE(c.name);
        for (size_t cut = 0; cut < c.record.Size(); ++cut)
        {
            uint32_t size = 1;
            const char* reason = nullptr;
            EXPECT_FALSE(KeyTrack::Measure(c.record.Data(), cut, size, &reason)) << cut;
            EXPECT_NE(reason, nullptr);
            EXPECT_EQ(size, 0u);
        }
    }
}

TEST(KeyTrack, MeasureRefusesVectorStreamsTheDecoderCannotTake)
{
    struct Case
    {
        const char* name;
        RecordBytes record;
    } cases[] = {
        {"a full-form axis of 24 bits", RecordBytes().Transform(0, 0, 5, 0).U8(1).U64Le(0).U64Le(0).U8(24).U8(0).U8(0)},
        {"full-form keys of 69 bits", RecordBytes().Transform(0, 0, 5, 0).U8(1).U64Le(0).U64Le(0).U8(23).U8(23).U8(23)},
        {"a compact mode-1 axis of 40 bits", RecordBytes().Transform(0, 0, 5, 0).U8(1 << 1).U32Le(40)},
        {"a compact mode-2 axis of 200 bits", RecordBytes().Transform(0, 0, 5, 0).U8(2 << 1).U32Le(0).U8(200)},
    };
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Room enough for any stream the header could claim.
        for (int i = 0; i < 64; ++i)
        {
            c.record.U64Le(0);
        }
        // The padding rules out a refusal for lack of bytes, so only the bit counts can cause one.
        // In the second case each axis has fewer bits than the 24 of the first, but 23 * 3 = 69 is
        // more than a 64-bit word holds.
        uint32_t size = 0;
        const char* reason = nullptr;
        EXPECT_FALSE(KeyTrack::Measure(c.record.Data(), c.record.Size(), size, &reason));
        EXPECT_NE(reason, nullptr);
    }
}

TEST(KeyTrack, EqualityComparesEveryByte)
{
    RecordBytes a;
    a.Transform(0, 5, 4, 0).U32Le(0x12345678u).U32Le(0x9abcdefu);
    RecordBytes same;
    same.Transform(0, 5, 4, 0).U32Le(0x12345678u).U32Le(0x9abcdefu);
    RecordBytes otherValue;
    otherValue.Transform(0, 5, 4, 0).U32Le(0x12345678u).U32Le(0x9abcdeeu);
    RecordBytes spareBit;
    // Builds the header by hand because Transform cannot set bit 5 of the second byte. The bit
    // does not change the size, yet it makes the records unequal.
    spareBit.U8(0 | 5 << 3).U8(4 | 1 << 3 | 1 << 5).U32Le(0x12345678u).U32Le(0x9abcdefu);
    EXPECT_TRUE(KeyTrack::Equals(a.Data(), same.Data()));
    EXPECT_FALSE(KeyTrack::Equals(a.Data(), otherValue.Data()));
    EXPECT_FALSE(KeyTrack::Equals(a.Data(), spareBit.Data())) << "bit 5 of header B still counts";
    EXPECT_EQ(KeyTrack::GetSize(spareBit.Data()), KeyTrack::GetSize(a.Data()));
}

// Random records of every transform encoding: however the header bytes and counts fall, sampling reads only inside the
// size Measure gave, which the sanitizer build checks by giving each record a block of exactly that size.
TEST(KeyTrack, SamplingStaysInsideTheMeasuredRecord)
{
    std::mt19937 random(0x5eed);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int trial = 0; trial < 2000; ++trial)
    {
        std::vector<uint8_t> bytes(600);
        for (uint8_t& b : bytes)
        {
            b = static_cast<uint8_t>(byte(random));
        }
        // Counts that fit the buffer most of the time.
        bytes[2] &= 0x1f;
        uint32_t size = 0;
        if (!KeyTrack::Measure(bytes.data(), bytes.size(), size, nullptr))
        {
            // Skipping is required, since the samplers would read a refused record without knowing
            // where the buffer ends.
            continue;
        }
        std::vector<uint8_t> exact(bytes.begin(), bytes.begin() + size);
        Quaternion rotation;
        Vector3 translation, scale;
        float value = 0.0f;
        for (float t : {0.0f, 0.3f, 1.7f, 40.0f})
        {
            KeyTrack::SampleTransform(exact.data(), t, &rotation, &translation, &scale);
            KeyTrack::SampleFloat(exact.data(), t, &value);
        }
        ASSERT_EQ(KeyTrack::GetSize(exact.data()), size);
    }
}

// Random records of every encoding sampled through one DecodedKeyPair along a random walk of times (steps forward
// within and across pairs, jumps back, times before the first key and past the last, another record now and then)
// give, sample by sample, the bits a fresh decode gives.
TEST(KeyTrack, KeptKeysSampleAsAFreshDecode)
{
    std::mt19937 random(0x4b455953);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> pick(0, 9);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    // Comparing bits is stricter than comparing floats: 0 and -0 differ, and a NaN equals itself
    // if its bits match, as random records may well decode to one.
    auto bits = [](const auto& value) { return std::bit_cast<std::array<uint32_t, sizeof(value) / 4>>(value); };
    int sampled = 0;
    for (int trial = 0; trial < 400; ++trial)
    {
        // Two records side by side, for switching between them.
        std::vector<std::vector<uint8_t>> records;
        while (records.size() < 2)
        {
            std::vector<uint8_t> bytes(600);
            for (uint8_t& b : bytes)
            {
                b = static_cast<uint8_t>(byte(random));
            }
            // Byte 2 is the first count byte when there is one. Clearing its top three bits keeps
            // the count in one byte and at most 31, so that many random records fit into 600
            // bytes.
            bytes[2] &= 0x1f;
            uint32_t size = 0;
            if (KeyTrack::Measure(bytes.data(), bytes.size(), size, nullptr))
            {
                records.emplace_back(bytes.begin(), bytes.begin() + size);
            }
        }
        // Kept for the whole walk, so whatever it remembers from earlier steps meets a new time or
        // another record. Both records stay in memory unchanged until the walk ends.
        DecodedKeyPair kept;
        size_t which = 0;
        float t = 0.0f;
        for (int step = 0; step < 60; ++step)
        {
            // Out of ten, six steps move forward by less than 0.03 s, shorter than a 24 Hz
            // interval, one jumps to between -0.5 and 2.5 s, one goes to 40 s, and two switch
            // records at the same time value. After 40 s, small steps stay past the end until the
            // next jump.
            int kind = pick(random);
            if (kind < 6)
            {
                t += unit(random) * 0.03f;
            }
            else if (kind == 6)
            {
                t = unit(random) * 3.0f - 0.5f;
            }
            else if (kind == 7)
            {
                t = 40.0f;
            }
            else
            {
                which = 1 - which;
            }
            SCOPED_TRACE(testing::Message() << "trial " << trial << " step " << step << " time " << t);
            const uint8_t* record = records[which].data();
            // Both sides start from the same values, so a channel that only one of them writes
            // shows up as a difference.
            Quaternion rotation = kUnwrittenRotation, freshRotation = kUnwrittenRotation;
            Vector3 translation = kUnwrittenVector, freshTranslation = kUnwrittenVector;
            Vector3 scale = kUnwrittenVector, freshScale = kUnwrittenVector;
            float value = kUnwrittenFloat, freshValue = kUnwrittenFloat;
            kept.SampleTransform(record, t, &rotation, &translation, &scale);
            kept.SampleFloat(record, t, &value);
            KeyTrack::SampleTransform(record, t, &freshRotation, &freshTranslation, &freshScale);
            KeyTrack::SampleFloat(record, t, &freshValue);
            ASSERT_EQ(bits(rotation), bits(freshRotation));
            ASSERT_EQ(bits(translation), bits(freshTranslation));
            ASSERT_EQ(bits(scale), bits(freshScale));
            ASSERT_EQ(std::bit_cast<uint32_t>(value), std::bit_cast<uint32_t>(freshValue));
            ++sampled;
        }
    }
    // Guards against a pass in which no sample was compared.
    EXPECT_GT(sampled, 0);
}
