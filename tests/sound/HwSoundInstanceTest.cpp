/*
 * Checks how a sound instance turns position, volume, loop setting and markers into playback
 * values, by arithmetic first and on recorded output last. ComputeSpatial yields attenuation,
 * Doppler factor and pan; NearestPan then picks a pan close to the one sent before, and
 * SoundVolumePairs turns that into channel amplitudes. ComputeParameters stores what it sends and
 * raises mChanged when it differs from the last values. The device, the random generator and the
 * instance list are shared between tests, so a test must leave them as it found them.
 */
#include "sound/HwSoundInstance.h"

#include "base/math/Random.h"
#include "host/adapters/HostFolderDevice.h"
#include "host/spu2/SpuWavFile.h"
#include "sound/HwSoundDevice.h"
#include "sound/HwSoundResource.h"
#include "tests/sound/SoundDeviceFixture.h"
#include "tests/support/AudioAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
constexpr float kPi = std::numbers::pi_v<float>;

// The listener at the origin looking along +y with +z up: world x is the listener's side component.
class HwSoundInstanceTest : public testing::Test
{
protected:
    // The listener is set explicitly because each expected pan and Doppler factor below depends on
    // its position, its zero velocity and its axes.
    void SetUp() override
    {
        HwSoundDevice::ResetState();
        GetSoundDevice().SetListener(Vector4(0, 0, 0, 1), Vector4(), Vector4(0, 1, 0, 0), Vector4(0, 0, 1, 0));
    }
    void TearDown() override { HwSoundDevice::ResetState(); }
};

// ComputeSpatial takes no instance, so each row of the table is a complete input: the only outside
// state is the listener from SetUp.
TEST_F(HwSoundInstanceTest, DistanceDirectionAndMotionGiveAttenuationPanAndDoppler)
{
    struct Case
    {
        const char* mName;
        Vector4 mPosition;
        Vector4 mVelocity;
        float mMinDist;
        float mMaxDist;
        float mAttenuation;
        float mDoppler;
        float mPan;
    };
    const float c = SoundDeviceBase::kSpeedOfSound;
    // Attenuation falls linearly from 1 at MinDist to 0 at MaxDist: at distance 5 it is (21 - 5) /
    // (21 - 1) = 0.8. Doppler is c / (c + receding speed), so c / 10 away gives 1 / 1.1. Pan grows
    // anticlockwise from straight ahead, so left is pi / 2 and right 3 * pi / 2. Exactly at the
    // listener or past MaxDist the velocity is ignored. At distance 0.05 the forward axis stands
    // in for the direction, which is why a velocity along y still counts in full there.
    const Case cases[] = {
        {"at the listener", {0, 0, 0, 1}, {0, 50, 0, 0}, 1, 21, 1, 1, 0},
        {"inside MinDist", {0, 0.5f, 0, 1}, {}, 1, 21, 1, 1, 0},
        {"halfway", {0, 11, 0, 1}, {}, 1, 21, 0.5f, 1, 0},
        {"beyond MaxDist", {0, 30, 0, 1}, {0, c / 10, 0, 0}, 1, 21, 0, 1, 0},
        {"MinDist above MaxDist", {0, 100, 0, 1}, {}, 10, 5, 1, 1, 0},
        {"behind", {0, -5, 0, 1}, {}, 1, 21, 0.8f, 1, kPi},
        {"on the right", {5, 0, 0, 1}, {}, 1, 21, 0.8f, 1, 3 * kPi / 2},
        {"on the left", {-5, 0, 0, 1}, {}, 1, 21, 0.8f, 1, kPi / 2},
        {"moving away", {0, 5, 0, 1}, {0, c / 10, 0, 0}, 1, 21, 0.8f, 1 / 1.1f, 0},
        {"coming closer", {0, 5, 0, 1}, {0, -c / 10, 0, 0}, 1, 21, 0.8f, 1 / 0.9f, 0},
        {"too close for a direction", {0.05f, 0, 0, 1}, {0, c / 10, 0, 0}, 1, 21, 1, 1 / 1.1f, 0},
    };
    for (const Case& t : cases)
    {
        SCOPED_TRACE(t.mName);
        HwSoundInstance::Spatial s = HwSoundInstance::ComputeSpatial(t.mPosition, t.mVelocity, t.mMinDist, t.mMaxDist);
        EXPECT_NEAR(s.mAttenuation, t.mAttenuation, 1e-5f);
        EXPECT_NEAR(s.mDoppler, t.mDoppler, 1e-5f);
        EXPECT_NEAR(s.mPan, t.mPan, 1e-5f);
    }
}

// The halves of a volume pair as signed amplitudes.
int32_t Half(uint32_t pair, int shift)
{
    // Each half is a 15-bit two's complement number, so 0x4000 and above are negative: 0x7fff
    // reads as -1. Without the sign, a small step through zero would look like a jump of nearly
    // 0x8000.
    int32_t half = int32_t((pair >> shift) & SoundProtocol::kVolumeHalfMask);
    return half >= 0x4000 ? half - 0x8000 : half;
}

TEST_F(HwSoundInstanceTest, ASoundCirclingTheListenerChangesItsChannelsSmoothlyWithoutAPhaseJump)
{
    // The pan sent last is fed back into NearestPan at each step, as the choice between equivalent
    // pans depends on it.
    float sent = 0.0f;
    uint32_t previous = 0;
    uint32_t wet = 0;
    SoundVolumePairs(1.0f, sent, 0.0f, 0, previous, wet);
    // Three full turns in 10 degree steps, so the wrap of the pan range is crossed more than once.
    for (int step = 1; step <= 3 * 36; ++step)
    {
        float angle = float(step) * 2.0f * kPi / 36.0f;
        Vector4 position(5.0f * std::sin(angle), 5.0f * std::cos(angle), 0, 1);
        // The circle runs to the right, so at step 1 ComputeSpatial gives 350 degrees. Against a
        // sent pan of 0 the near choice is 710 degrees, the same direction but only 10 degrees
        // away across the 720 degree wrap.
        float pan = HwSoundInstance::NearestPan(HwSoundInstance::ComputeSpatial(position, Vector4(), 1, 21).mPan, sent);
        SCOPED_TRACE(step);
        // The pan range covers two turns because a change of 2 pi inverts the signs of both
        // channels; only after 4 pi do the amplitudes repeat.
        EXPECT_GE(pan, 0.0f);
        EXPECT_LT(pan, 4.0f * kPi);
        uint32_t pair = 0;
        SoundVolumePairs(1.0f, pan, 0.0f, 0, pair, wet);
        // A 10 degree step moves each amplitude by well under a fifth of full scale; a jump by 2 pi would flip both.
        EXPECT_LT(std::abs(Half(pair, 0) - Half(previous, 0)), 16383 / 5);
        EXPECT_LT(std::abs(Half(pair, 16) - Half(previous, 16)), 16383 / 5);
        sent = pan;
        previous = pair;
    }
}

TEST_F(HwSoundInstanceTest, UnpositionedVoicesPlayCentredAndMonoOutputCentresEveryVoice)
{
    HwSoundResource resource;
    resource.mDefaultVolume = 0.5f;
    resource.mDefaultFrequencyFactor = 2.0f;
    HwSoundInstance instance;
    instance.SetResource(&resource);
    // Mode 0 is the unpositioned case: the pan becomes the centred constant instead of an angle
    // from ComputeSpatial.
    instance.mMode = 0;
    instance.mVolume = 0.5f;
    instance.ComputeParameters();
    EXPECT_TRUE(instance.mChanged);
    EXPECT_EQ(instance.mSentPan, kSoundPanCentred);
    // Instance and resource volumes multiply, 0.5 * 0.5 = 0.25.
    EXPECT_FLOAT_EQ(instance.mSentVolume, 0.25f);
    EXPECT_FLOAT_EQ(instance.mSentPitch, 2.0f);
    EXPECT_EQ(instance.mSentWet, 0.0f);
    // The same parameters again: nothing changed.
    instance.mChanged = false;
    // mChanged is only raised by ComputeParameters, so the test clears it by hand to see whether a
    // second pass raises it again.
    instance.ComputeParameters();
    EXPECT_FALSE(instance.mChanged);
    // Mono output is a device setting, and switching it must count as a change even though the
    // instance itself was not touched.
    GetSoundDevice().mMonoOutput = true;
    instance.ComputeParameters();
    EXPECT_TRUE(instance.mChanged);
    EXPECT_EQ(instance.mSentPan, 0.0f);
}

TEST_F(HwSoundInstanceTest, StartDrawsAPitchVariationWithinTheClampedDeviation)
{
    HwSoundResource resource;
    resource.mLengthSamples = 100;
    HwSoundInstance instance;
    EXPECT_FALSE(instance.Start(0)) << "no resource";
    instance.SetResource(&resource);
    // Valid start positions run from 0 to length - 1: with 100 samples, 100 is refused and 99
    // accepted.
    EXPECT_FALSE(instance.Start(100)) << "at the length";
    // A fixed seed makes the 200 draws below repeatable, so the checks on the extremes cannot fail
    // by chance from run to run.
    SetRandomSeed(1234);
    resource.mRandomFrequencyDeviation = 0.0f;
    ASSERT_TRUE(instance.Start(99));
    EXPECT_EQ(instance.mPitchVariation, 1.0f);
    EXPECT_EQ(instance.mState, HwSoundInstance::StartRequested);
    resource.mRandomFrequencyDeviation = 0.9f;
    // Both extremes start outside or at the far end of the expected range, so the first draw
    // replaces them.
    float lowest = 2.0f;
    float highest = 0.0f;
    for (int i = 0; i < 200; ++i)
    {
        ASSERT_TRUE(instance.Start(0));
        lowest = std::min(lowest, instance.mPitchVariation);
        highest = std::max(highest, instance.mPitchVariation);
    }
    // A deviation above 0.5 counts as 0.5: between half and double speed, both sides reached.
    EXPECT_GE(lowest, 0.5f);
    EXPECT_LT(highest, 2.0f);
    // These two bounds show that the draws spread to both sides; a variation stuck at 1 would
    // satisfy the range checks alone.
    EXPECT_LT(lowest, 0.7f);
    EXPECT_GT(highest, 1.5f);
    SetRandomSeed(0);
}

TEST_F(HwSoundInstanceTest, LoopModeFollowsTheResourceUnlessTheInstanceSaysOtherwise)
{
    HwSoundResource resource;
    resource.mLengthSamples = 10;
    HwSoundInstance instance;
    instance.SetResource(&resource);
    struct Case
    {
        int32_t mMode;
        bool mResourceLoops;
        bool mLoops;
    };
    // Mode 0 takes the resource's setting, 1 plays once and 2 loops. The last two rows give the
    // resource the opposite setting to prove that the instance wins.
    const Case cases[] = {{0, true, true}, {0, false, false}, {2, false, true}, {1, true, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mMode);
        resource.mDefaultLooping = c.mResourceLoops;
        instance.mLoopMode = c.mMode;
        // The loop flag is worked out in Start, so a changed mLoopMode needs a new Start to show.
        ASSERT_TRUE(instance.Start(0));
        EXPECT_EQ(instance.mLoop, c.mLoops);
    }
}

TEST_F(HwSoundInstanceTest, MarkersPassedSinceTheLastPositionAreRecordedPerSlot)
{
    Array<SoundMarker> markers;
    // Slot 1 appears twice to test which marker wins, and slot 9 must not show up in any entry of
    // the result.
    const uint32_t slots[] = {0, 1, 1, 9, 2};
    const uint32_t positions[] = {100, 200, 300, 350, 900};
    for (int i = 0; i < 5; ++i)
    {
        SoundMarker marker;
        marker.mSlot = slots[i];
        marker.mPosition = positions[i];
        markers.Add(marker);
    }
    struct Case
    {
        const char* mName;
        int32_t mLast;
        int32_t mNow;
        uint16_t mSlot0;
        uint16_t mSlot1;
        uint16_t mSlot2;
    };
    constexpr uint16_t none = HwSoundInstance::kNoMarker;
    // The expected values are marker indices, not positions. The span excludes the old position
    // and includes the new one: from 100 to 200 only index 1 counts. When now is below last the
    // sound has looped, so 800 to 120 takes 900 and 100. A last position of -1 lets even a marker
    // at 0 count on the first scan.
    const Case cases[] = {
        {"forward past one", 50, 150, 0, none, none},
        {"exactly on a marker", 100, 200, none, 1, none},
        {"a later marker of the same slot wins", 150, 400, none, 2, none},
        {"looped: after the old and up to the new position", 800, 120, 0, none, 4},
        {"first scan", -1, 250, 0, 1, none},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        // Left uninitialised on purpose: FindMarkerHits has to write each slot, including those
        // without a hit.
        uint16_t hits[HwSoundInstance::kMarkerSlots];
        HwSoundInstance::FindMarkerHits(markers, c.mLast, c.mNow, hits);
        EXPECT_EQ(hits[0], c.mSlot0);
        EXPECT_EQ(hits[1], c.mSlot1);
        EXPECT_EQ(hits[2], c.mSlot2);
        for (int slot = 3; slot < HwSoundInstance::kMarkerSlots; ++slot)
        {
            EXPECT_EQ(hits[slot], none) << slot;
        }
    }
}

// Construction puts an instance at the head of the list and destruction unlinks it, so the inner
// scope must leave a as the only entry.
TEST_F(HwSoundInstanceTest, InstancesListNewestFirstAndLeaveTheListWhenDestroyed)
{
    HwSoundInstance a;
    {
        HwSoundInstance b;
        EXPECT_EQ(HwSoundInstance::GetFirst(), &b);
        EXPECT_EQ(b.GetNext(), &a);
    }
    EXPECT_EQ(HwSoundInstance::GetFirst(), &a);
    EXPECT_EQ(a.GetNext(), nullptr);
}

using HwSoundInstancePlayTest = SoundDeviceFixture;

TEST_F(HwSoundInstancePlayTest, ASoundHalfwayBetweenMinDistAndMaxDistIsAboutSixDecibelsQuieter)
{
    HostTemporaryFolder folder;
    std::string wav = StartWithWav(folder);
    HwSoundDevice& device = GetSoundDevice();
    ASSERT_TRUE(device.Initialize());
    // This fixture does not share the SetUp above, so the listener has to be placed here.
    device.SetListener(Vector4(0, 0, 0, 1), Vector4(), Vector4(0, 1, 0, 0), Vector4(0, 0, 1, 0));
    constexpr size_t kSamples = 9600;
    HwSoundResource resource;
    resource.mHandle = LoadSample(Tone(kSamples));
    resource.mLengthSamples = kSamples;
    resource.mMinDist = 1.0f;
    resource.mMaxDist = 21.0f;
    size_t starts[2] = {};
    {
        HwSoundInstance near;
        near.SetResource(&resource);
        near.mPosition = Vector4(0, 0.5f, 0, 1);
        ASSERT_TRUE(near.Start(0));
        // The first tone must end before the second starts, or the two would overlap in the
        // recording and could not be measured apart.
        Frames(20);
        HwSoundInstance halfway;
        halfway.SetResource(&resource);
        halfway.mPosition = Vector4(0, 11.0f, 0, 1);
        ASSERT_TRUE(halfway.Start(0));
        Frames(20);
        EXPECT_EQ(device.GetPlayCount(resource.mHandle), 0u);
    }
    // The handle came from the fixture's LoadSample, not from the resource's own loading, so the
    // resource drops it before the device stops.
    resource.mHandle = 0;
    Stop();
    SpuWavData data;
    AudioChannel left = ReadLeft(wav, data);
    starts[0] = AudioOnset(left, 0, 100);
    // The search resumes 1000 frames after the first tone's end, so its tail is not taken for the
    // second onset.
    starts[1] = AudioOnset(left, starts[0] + kSamples + 1000, 100);
    ASSERT_LT(starts[1], left.GetFrames());
    // The window covers frames 500 to 8500 of a 9600 frame tone, which keeps both the onset and
    // the end out of the measurement.
    double nearLevel = AudioToneAmplitude(left, starts[0] + 500, 8000, 48000, 1000);
    double farLevel = AudioToneAmplitude(left, starts[1] + 500, 8000, 48000, 1000);
    ASSERT_GT(farLevel, 0.0);
    // The gains are 1 and (21 - 11) / 20 = 0.5, and 20 * log10(2) is 6.02 dB.
    EXPECT_NEAR(20.0 * std::log10(nearLevel / farLevel), 6.02, 0.3);
}
} // namespace
