/*
 * Builds key tracks in memory, has the writer turn them into compact records and reads those
 * records back with the engine's KeyTrack reader. The helpers at the top make the motion (Uniform
 * for times, Wander and Drift for channels) and do the read-back, with
 * ExpectKeysWithinReportedError as the common check that the record is whole and its keys decode
 * close enough. The tests then go from exact expected bytes, through time forms, forced encodings
 * and freely chosen ones, to float tracks and refused input. Encodings are steered by
 * keytrack::Forms: a default one leaves the choice to the writer, and a field set to a form
 * constant forces it.
 */
#include "tools/animpack/KeyTrackWriter.h"

#include "anim/skeletal/KeyTrack.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

// The writer's records are read back with the engine's own reader, which was written from the format and tested
// against hand-assembled bytes; so a fault the two shared would have to be in both.

namespace
{

using keytrack::Quat;
using keytrack::Vec3;

// The default rate of Uniform. Its keys then lie on whole 24ths of a second, which
// TimeFormsFollowTheKeyTimes relies on to get kTimeUniform24.
constexpr float kRate = 24.0f;
// Float rounding between the writer's estimate of a decoded value and the reader's decoding of it.
constexpr float kRounding = 2e-5f;

// Key i is at i / rate, so Uniform(3) gives 0, 1/24 and 2/24 s. Dividing afresh for each key keeps
// rounding from adding up, as it would if a step were summed over hundreds of keys.
std::vector<float> Uniform(int count, float rate = kRate)
{
    std::vector<float> times;
    for (int i = 0; i < count; ++i)
    {
        times.push_back(static_cast<float>(i) / rate);
    }
    return times;
}

// The axis may have any length but zero, because its length n is divided out together with the
// half-angle sine. A quarter turn about (0, 0, 1) gives z = w = 0.7071.
Quat AxisAngle(float x, float y, float z, float angle)
{
    float n = std::sqrt(x * x + y * y + z * z);
    float s = std::sin(angle * 0.5f) / n;
    return Quat{x * s, y * s, z * s, std::cos(angle * 0.5f)};
}

// A smooth turn that wanders about a changing axis.
std::vector<Quat> Wander(const std::vector<float>& times, float amplitude, uint32_t seed)
{
    // The fixed seed gives the same two phases on each run with the same standard library, so a
    // failing case can be repeated.
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> phase(0.0f, 6.0f);
    float a = phase(random);
    float b = phase(random);
    std::vector<Quat> out;
    for (float t : times)
    {
        // The constant 0.5 in z keeps the axis from ever being zero, which AxisAngle could not
        // normalise. The angle swings between -amplitude and +amplitude.
        out.push_back(AxisAngle(std::sin(t + a), std::cos(2.0f * t + b), 0.5f, amplitude * std::sin(3.0f * t + a)));
    }
    return out;
}

// The offset shifts x and y but not z, which climbs from 0 in a straight line. At time 0,
// Drift(times, 0.3, 1) gives (1, 0.7, 0).
std::vector<Vec3> Drift(const std::vector<float>& times, float scale, float offset)
{
    std::vector<Vec3> out;
    for (float t : times)
    {
        out.push_back(Vec3{offset + scale * std::sin(t), offset - scale * std::cos(1.5f * t), scale * t});
    }
    return out;
}

// Starts as the identity transform, so the members hold defined values before the reader is
// called.
struct Sampled
{
    Quaternion mRotation = Quaternion::Identity;
    Vector3 mTranslation = Vector3(0.0f, 0.0f, 0.0f);
    Vector3 mScale = Vector3(1.0f, 1.0f, 1.0f);
};

// The pointer borrows the string's storage, so it is good only while that string lives unchanged.
const uint8_t* Data(const std::string& bytes)
{
    return reinterpret_cast<const uint8_t*>(bytes.data());
}

// The reader gets no length here, unlike in Measure, so the bytes have to be a whole record.
Sampled Sample(const std::string& bytes, float t)
{
    Sampled s;
    KeyTrack::SampleTransform(Data(bytes), t, &s.mRotation, &s.mTranslation, &s.mScale);
    return s;
}

// The largest difference on a single axis, not the straight-line distance: (1, 2, 3) against (1.5,
// 2, 2) gives 1. The writer's translation and scale errors are therefore held to a per-axis bound.
float Gap(const Vector3& a, const Vec3& b)
{
    return std::max({std::fabs(a.x - b.x), std::fabs(a.y - b.y), std::fabs(a.z - b.z)});
}

// The record passes the reader's own checks and is exactly as long as the reader measures it.
void ExpectWholeRecord(const std::string& bytes)
{
    uint32_t size = 0;
    const char* reason = nullptr;
    // The size is compared only once Measure has succeeded, since a failed ASSERT_TRUE returns
    // from this helper. The reason may still be null, and a null char pointer must not be
    // streamed.
    ASSERT_TRUE(KeyTrack::Measure(Data(bytes), bytes.size(), size, &reason)) << (reason ? reason : "");
    EXPECT_EQ(size, bytes.size());
}

// Every key, read back by the engine at its time, lies within the error the writer reported (and that within the
// tolerance when asked).
void ExpectKeysWithinReportedError(const keytrack::TransformKeys& keys, const keytrack::Result& result)
{
    ExpectWholeRecord(result.mBytes);
    for (size_t i = 0; i < keys.mTimes.size(); ++i)
    {
        SCOPED_TRACE("key " + std::to_string(i));
        Sampled s = Sample(result.mBytes, keys.mTimes[i]);
        // An empty channel is one the track does not have, so there is nothing to compare. A
        // channel that is present needs one entry per time, as it shares the index i.
        if (!keys.mRotations.empty())
        {
            Quat got{s.mRotation.x, s.mRotation.y, s.mRotation.z, s.mRotation.w};
            EXPECT_LE(keytrack::RotationDistance(got, keys.mRotations[i]), result.mRotationError + 4 * kRounding);
        }
        if (!keys.mTranslations.empty())
        {
            EXPECT_LE(Gap(s.mTranslation, keys.mTranslations[i]), result.mTranslationError + kRounding);
        }
        if (!keys.mScales.empty())
        {
            EXPECT_LE(Gap(s.mScale, keys.mScales[i]), result.mScaleError + kRounding);
        }
    }
}

// Turns bytes into text so that a mismatch prints legibly, zero bytes included.
std::string Hex(const std::string& bytes)
{
    std::string out;
    // Two digits, a space and the terminator fill the four characters exactly.
    char digits[4];
    // Taking the bytes as unsigned matters: a negative char would widen to a negative int, and
    // 0xc8 would print as ffffffc8, cut short by the buffer.
    for (unsigned char c : bytes)
    {
        std::snprintf(digits, sizeof(digits), "%02x ", c);
        out += digits;
    }
    return out;
}

} // namespace

TEST(KeyTrackWriter, ConstantChannelsTakeOneKeyAndTheSmallestForm)
{
    struct Case
    {
        const char* mName;
        keytrack::TransformKeys mKeys;
        // The whole expected record. The cases pass an explicit length because a zero byte would
        // end a plain C string, leaving the identity's record empty. By the header layout below,
        // 0xc0 is S = 3, 0x28 is R = 5 and 0x0c is P = 4 beside the 1 << 3.
        std::string mBytes;
        float mRotationTolerance = keytrack::Tolerance{}.mRotation;
    };
    std::vector<float> three = Uniform(3);
    // Hand-derived: header A (T | R << 3 | S << 6), header B (P | 1 << 3), then the channel data.
    std::vector<Case> cases = {
        // The identity needs no rotation data (the engine resets to it).
        {"identity", {three, {Quat{}, Quat{}, Quat{}}, {}, {}}, std::string("\x00\x08", 2)},
        // (0.25, -0.5, 0) as one 10/10/10 word: 768 | 0 << 10 | 512 << 20.
        {"translation word",
         {{0.0f}, {Quat{}}, {Vec3{0.25f, -0.5f, 0.0f}}, {}},
         std::string("\x00\x0c\x00\x03\x00\x20", 6)},
        // Unit scale is written without data.
        {"unit scale",
         {three, {Quat{}, Quat{}, Quat{}}, {}, {Vec3{1, 1, 1}, Vec3{1, 1, 1}, Vec3{1, 1, 1}}},
         std::string("\xc0\x08", 2)},
        // A quarter turn about z in 4 bytes when 0.01 rad will do: x = y = 511, z = 1.7071 * 511 = 872.3 -> 872, so
        // 511 | 511 << 10 | 872 << 20 = 0x3687fdff.
        {"packed rotation",
         {{0.0f}, {AxisAngle(0, 0, 1, 1.5707964f)}, {}, {}},
         std::string("\x28\x08\xff\xfd\x87\x36", 6),
         0.01f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        keytrack::Tolerance tolerance;
        tolerance.mRotation = c.mRotationTolerance;
        keytrack::Result result;
        std::string error;
        ASSERT_TRUE(keytrack::WriteTransformTrack(c.mKeys, tolerance, keytrack::Forms{}, result, error)) << error;
        EXPECT_EQ(Hex(result.mBytes), Hex(c.mBytes));
        // One key is expected even where three equal ones went in. The check below still samples
        // at all the input times, so the single key must also serve at 2/24 s.
        EXPECT_EQ(result.mKeys, 1);
        ExpectKeysWithinReportedError(c.mKeys, result);
    }
}

TEST(KeyTrackWriter, TimeFormsFollowTheKeyTimes)
{
    struct Case
    {
        const char* mName;
        std::vector<float> mTimes;
        int mForm;
        // The count bytes and the start of the time table.
        std::string mPrefix;
    };
    // Frames 0, 2, 5 and 6 lie on the 24ths but are unevenly spaced, so the table has to list the
    // frame numbers, as the expected prefix 04 00 02 05 06 shows after the count.
    std::vector<float> frames = {0.0f, 2.0f / 24.0f, 5.0f / 24.0f, 6.0f / 24.0f};
    // 1/30 s is 0.8 of a 24th, so these times fit neither the uniform 24 or 12 forms nor whole
    // frames.
    std::vector<float> thirties = Uniform(4, 30.0f);
    // A count of 200 takes two bytes: the low seven bits of 0xc8 give 72 and 0x01 adds 128. A
    // count of 5 fits in one.
    std::vector<Case> cases = {
        {"uniform 24", Uniform(200), keytrack::kTimeUniform24, std::string("\xc8\x01", 2)},
        {"uniform 12", Uniform(5, 12.0f), keytrack::kTimeUniform12, std::string("\x05", 1)},
        {"24ths", frames, keytrack::kTimeFrames8, std::string("\x04\x00\x02\x05\x06", 5)},
        // A span of 1 s, then big-endian times: 1/30 s is 2184.5 steps of 1/65535 s, rounded to 2185 (0x0889).
        {"16-bit", thirties, keytrack::kTimeSpan16, std::string("\x04\x01\x00\x00\x00\x00\x00\x08\x89", 9)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        // The channel has to move, because a constant one would shrink to a single key and leave
        // no key times to encode.
        keytrack::TransformKeys keys{c.mTimes, Wander(c.mTimes, 1.0f, 3), {}, {}};
        keytrack::Result result;
        std::string error;
        ASSERT_TRUE(keytrack::WriteTransformTrack(keys, keytrack::Tolerance{}, keytrack::Forms{}, result, error))
            << error;
        EXPECT_EQ(result.mTime, c.mForm);
        // The low three bits of the first byte are T, so the record itself must name the form that
        // the result reports. The prefix is then compared from byte 2, past the two header bytes.
        EXPECT_EQ(static_cast<uint8_t>(result.mBytes[0]) & 7, c.mForm);
        EXPECT_EQ(Hex(result.mBytes.substr(2, c.mPrefix.size())), Hex(c.mPrefix));
        ExpectKeysWithinReportedError(keys, result);
        // Only the 16-bit table moves keys: by at most half a step of the 1 s span.
        EXPECT_LE(result.mTimeError, c.mForm == keytrack::kTimeSpan16 ? 0.5f / 65535.0f + 1e-7f : 1e-6f);
    }
}

TEST(KeyTrackWriter, EveryForcedEncodingReadsBackWithinItsReportedError)
{
    std::vector<float> times = Uniform(30);
    std::vector<Quat> wander = Wander(times, 1.2f, 7);
    // Turns about one fixed axis, with only the angle changing, for the axis-angle forms; the axis
    // of wander changes from key to key.
    std::vector<Quat> hinge;
    for (float t : times)
    {
        hinge.push_back(AxisAngle(0.3f, -0.4f, 0.8f, 2.5f * std::sin(2.0f * t)));
    }
    // Small stays between -0.1 and 0.3, while large has x and y around -20, so the translation
    // forms meet both a narrow range near zero and values far from it.
    std::vector<Vec3> small = Drift(times, 0.2f, 0.1f);
    std::vector<Vec3> large = Drift(times, 3.0f, -20.0f);
    std::vector<Vec3> scales = Drift(times, 0.3f, 1.0f);
    struct Case
    {
        const char* mName;
        keytrack::TransformKeys mKeys;
        keytrack::Forms mForms;
    };
    auto rotation = [&](const std::vector<Quat>& keys, int form)
    {
        keytrack::Forms forms;
        forms.mRotation = form;
        return Case{"rotation", {times, keys, {}, {}}, forms};
    };
    // The track also carries wander, whose encoding is left to the writer, so a forced translation
    // is read from a record that holds rotation data too.
    auto translation = [&](const std::vector<Vec3>& keys, int form, bool full = false)
    {
        keytrack::Forms forms;
        forms.mTranslation = form;
        forms.mFullVectorStream = full;
        return Case{"translation", {times, wander, keys, {}}, forms};
    };
    auto scale = [&](int form)
    {
        keytrack::Forms forms;
        forms.mScale = form;
        return Case{"scale", {times, wander, small, scales}, forms};
    };
    // Uneven widths, one of them zero, so the three stream components cannot be mixed up or
    // assumed equally wide without the read-back showing it.
    keytrack::Forms streamBits;
    streamBits.mRotation = keytrack::kRotationStream;
    streamBits.mStreamBits[0] = 15;
    streamBits.mStreamBits[1] = 0;
    streamBits.mStreamBits[2] = 9;
    std::vector<Case> cases = {
        rotation(wander, keytrack::kRotationQuantisedKeys),
        rotation(wander, keytrack::kRotationPackedKeys),
        rotation(wander, keytrack::kRotationStream),
        rotation(hinge, keytrack::kRotationAxisAngle16),
        rotation(hinge, keytrack::kRotationAxisAngle8),
        {"stream bits", {times, wander, {}, {}}, streamBits},
        translation(large, keytrack::kTranslationPackedKeys),
        translation(small, keytrack::kTranslationWordKeys),
        translation(small, keytrack::kTranslationStream),
        translation(large, keytrack::kTranslationStream),
        translation(small, keytrack::kTranslationStream, true),
        translation(large, keytrack::kTranslationStream, true),
        scale(keytrack::kScalePackedKeys),
    };
    for (const Case& c : cases)
    {
        // Several cases share a name, so the index is added. It comes from the element's address,
        // which works only while c is a reference into cases.
        SCOPED_TRACE(std::string(c.mName) + " " + std::to_string(&c - cases.data()));
        keytrack::Result result;
        std::string error;
        ASSERT_TRUE(keytrack::WriteTransformTrack(c.mKeys, keytrack::Tolerance{}, c.mForms, result, error)) << error;
        // A negative form means the case left that channel to the writer, so there is no expected
        // value.
        if (c.mForms.mRotation >= 0)
        {
            EXPECT_EQ(result.mRotation, c.mForms.mRotation);
        }
        if (c.mForms.mTranslation >= 0)
        {
            EXPECT_EQ(result.mTranslation, c.mForms.mTranslation);
        }
        if (c.mForms.mScale >= 0)
        {
            EXPECT_EQ(result.mScale, c.mForms.mScale);
        }
        ExpectKeysWithinReportedError(c.mKeys, result);
        // Between keys the engine interpolates the decoded keys: halfway, within the larger error of the two plus
        // what interpolation itself moves.
        Sampled mid = Sample(result.mBytes, 0.5f * (times[10] + times[11]));
        // The ends are the decoded keys, not the input ones, so quantisation error drops out and
        // the tight 1e-4 bound tests interpolation alone. Keys 10 and 11 are at 0.4167 and 0.4583
        // s, with the middle at 0.4375 s.
        Sampled a = Sample(result.mBytes, times[10]);
        Sampled b = Sample(result.mBytes, times[11]);
        EXPECT_NEAR(mid.mTranslation.x, 0.5f * (a.mTranslation.x + b.mTranslation.x), 1e-4f);
    }
}

TEST(KeyTrackWriter, ChosenEncodingsKeepEveryKeyWithinTheTolerance)
{
    keytrack::Tolerance tolerance;
    std::mt19937 random(11);
    std::uniform_real_distribution<float> amplitude(0.01f, 3.0f);
    for (int round = 0; round < 40; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        // Track lengths run from 5 keys to 122 over the 40 rounds. The round number also seeds
        // Wander, and even rounds shift the translation by 4.
        std::vector<float> times = Uniform(5 + round * 3);
        float size = amplitude(random);
        keytrack::TransformKeys keys{
            times, Wander(times, size, static_cast<uint32_t>(round)), Drift(times, size, round % 2 ? 0.0f : 4.0f), {}};
        keytrack::Result result;
        std::string error;
        ASSERT_TRUE(keytrack::WriteTransformTrack(keys, tolerance, keytrack::Forms{}, result, error)) << error;
        // With the choice left to the writer, the result must meet the tolerance. The forced
        // encodings above are held only to the error they report, since a forced form may be
        // coarser.
        EXPECT_FALSE(result.mOverTolerance);
        EXPECT_LE(result.mRotationError, tolerance.mRotation);
        EXPECT_LE(result.mTranslationError, tolerance.mTranslation);
        ExpectKeysWithinReportedError(keys, result);
        // Smaller than keeping every key whole: 8 bytes a rotation, 8 a translation.
        EXPECT_LT(result.mBytes.size(), times.size() * 16);
    }
}

TEST(KeyTrackWriter, FloatChannelsReadBackWithinTheirError)
{
    std::vector<float> times = Uniform(20);
    std::vector<float> angles;
    for (float t : times)
    {
        angles.push_back(3.0f * std::sin(4.0f * t));
    }
    struct Case
    {
        std::vector<float> mValues;
        int mForm;
        int mExpected;
    };
    // A form of -1 leaves the choice to the writer. The two constant tracks differ because zero
    // has a form of its own, while 12.5 needs its value stored.
    std::vector<Case> cases = {
        {angles, -1, keytrack::kFloatAngles16},
        {angles, keytrack::kFloatAngles8, keytrack::kFloatAngles8},
        {std::vector<float>(20, 0.0f), -1, keytrack::kFloatZero},
        {std::vector<float>(20, 12.5f), -1, keytrack::kFloatValue},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("form " + std::to_string(c.mExpected));
        keytrack::Forms forms;
        forms.mFloat = c.mForm;
        keytrack::Result result;
        std::string error;
        ASSERT_TRUE(keytrack::WriteFloatTrack({times, c.mValues}, keytrack::Tolerance{}, forms, result, error))
            << error;
        // For a float track the result gives the chosen float form in mRotation.
        EXPECT_EQ(result.mRotation, c.mExpected);
        ExpectWholeRecord(result.mBytes);
        for (size_t i = 0; i < times.size(); ++i)
        {
            // Far from all expected values, so a reader that left the output untouched would fail,
            // even for the all-zero track.
            float value = -99.0f;
            KeyTrack::SampleFloat(Data(result.mBytes), times[i], &value);
            EXPECT_NEAR(value, c.mValues[i], result.mFloatError + kRounding);
        }
    }
}

TEST(KeyTrackWriter, KeysNoRecordCanHoldAreRefused)
{
    // Forces a single-key form on a channel that moves, which cannot be reduced to one key.
    keytrack::Forms packed;
    packed.mRotation = keytrack::kRotationPacked;
    // With a span of 1 s, one 16-bit step is about 1.5e-5 s, so a key at 1e-6 s rounds to the same
    // step as the key at 0. Forcing the form keeps the writer from avoiding this with another one.
    keytrack::Forms span;
    span.mTime = keytrack::kTimeSpan16;
    std::vector<float> many = Uniform(keytrack::kMaxKeys + 1);
    struct Case
    {
        const char* mName;
        keytrack::TransformKeys mKeys;
        keytrack::Forms mForms;
    };
    std::vector<Case> cases = {
        {"no key", {{}, {}, {}, {}}, {}},
        {"decreasing times", {{0.0f, 0.5f, 0.25f}, {Quat{}, Quat{}, Quat{}}, {}, {}}, {}},
        {"negative time", {{-0.1f, 0.5f}, {Quat{}, Quat{}}, {}, {}}, {}},
        {"channel of another length", {{0.0f, 0.5f}, {Quat{}}, {}, {}}, {}},
        {"single form of a moving channel", {Uniform(3), Wander(Uniform(3), 1.0f, 1), {}, {}}, packed},
        {"keys closer than 16-bit times", {{0.0f, 1e-6f, 1.0f}, Wander({0.0f, 1e-6f, 1.0f}, 1.0f, 2), {}, {}}, span},
        {"too many keys", {many, Wander(many, 1.0f, 3), {}, {}}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        keytrack::Result result;
        std::string error;
        EXPECT_FALSE(keytrack::WriteTransformTrack(c.mKeys, keytrack::Tolerance{}, c.mForms, result, error));
        // A refusal has to explain itself as well as return false.
        EXPECT_FALSE(error.empty());
    }
}
