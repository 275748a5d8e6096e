/*
 * Instances sit in one global list and turn what their owner asks for into driver commands once a
 * frame. Start and Stop only record a request in mState; WriteCommands acts on it later, and a
 * start the device cannot take yet stays pending for the next call. While a voice plays,
 * ComputeParameters derives its volume, pitch, pan and wet level from the resource, the device
 * settings and, for positioned sounds, the listener. ScanMarkers then compares the play position
 * with the one it saw last to record which markers were passed.
 */
#include "sound/HwSoundInstance.h"

#include "base/math/Random.h"
#include "sound/HwSoundDevice.h"
#include "sound/HwSoundResource.h"

#include <cmath>
#include <numbers>

// Indices end at kMaxMarkers - 1, so equality still keeps kNoMarker distinct from a real index.
static_assert(HwSoundResource::kMaxMarkers <= HwSoundInstance::kNoMarker, "every marker index must be nameable");

namespace
{
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
constexpr float kMaxDeviation = 0.5f;
constexpr float kDefaultDryWet3D = 0.8f;
constexpr float kDefaultDryWet2D = 0.5f;
constexpr float kEffectTimeScale = 150.0f;
// Closer than this the direction is meaningless: the sound counts as straight ahead.
constexpr float kNearDistance = 0.1f;
// Below this the sound is at the listener (2^-79).
const float kAtListener = std::ldexp(1.0f, -79);
constexpr float kSilent = 0.005f;
constexpr uint32_t kChannels = 8;

HwSoundInstance* sFirst = nullptr;

// A row vector times the listener matrix: (side, forward, up).
Vector3 ToListener(const Vector4& v, const float (&m)[4][4])
{
    return Vector3(v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0] + v.w * m[3][0],
                   v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1] + v.w * m[3][1],
                   v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2] + v.w * m[3][2]);
}

Vector4 Difference(const Vector4& a, const Vector4& b)
{
    return Vector4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
}
} // namespace

// Links the new instance in at the head. mPrevious has to be null here, because the destructor
// takes a null mPrevious to mean the head of the list.
HwSoundInstance::HwSoundInstance()
{
    mNext = sFirst;
    if (sFirst)
    {
        sFirst->mPrevious = this;
    }
    sFirst = this;
}

// Unlinks first, then stops the voice, so that no driver voice outlives the object that holds its
// handle.
HwSoundInstance::~HwSoundInstance()
{
    if (mPrevious)
    {
        mPrevious->mNext = mNext;
    }
    else
    {
        sFirst = mNext;
    }
    if (mNext)
    {
        mNext->mPrevious = mPrevious;
    }
    Release();
}

HwSoundInstance* HwSoundInstance::GetFirst()
{
    return sFirst;
}

// Refuses a missing resource or a start at or past its end, leaving the state as it was. Otherwise
// the start waits for WriteCommands, and a Stop called before then replaces it.
bool HwSoundInstance::Start(uint32_t startSample)
{
    if (!mResource || startSample >= mResource->mLengthSamples)
    {
        return false;
    }
    mStartSample = startSample;
    mState = StartRequested;
    float range = mResource->mRandomFrequencyDeviation;
    // The bound keeps the divisor below at 0.5 or more for u up to 1.
    if (std::fabs(range) > kMaxDeviation)
    {
        range = kMaxDeviation;
    }
    float u = (SoundRandomFloat() - 0.5f) * 2.0f;
    // Symmetric as a ratio, not as a difference: with a range of 0.5, u = -1 gives 0.5 and u = 1
    // gives 1 / 0.5 = 2, an octave either way.
    mPitchVariation = u < 0.0f ? u * range + 1.0f : 1.0f / (1.0f - u * range);
    // Settled here, so a later change of mLoopMode takes effect at the next Start.
    mLoop = mLoopMode == LoopAsResource ? mResource->mDefaultLooping : mLoopMode == LoopAlways;
    return true;
}

// The voice plays on until WriteCommands sees the request; the result is the position at this
// moment, or -1 when nothing plays.
int32_t HwSoundInstance::Stop()
{
    mState = StopRequested;
    return GetPlayPosition();
}

int32_t HwSoundInstance::GetPlayPosition() const
{
    HwSoundDevice& device = GetSoundDevice();
    return mVoice && device.IsPlaying(mVoice) ? device.GetPosition(mVoice) : -1;
}

// Drops a start or stop still pending. The voice is given up only when the resource really
// changes, since it was created for the old one.
void HwSoundInstance::SetResource(HwSoundResource* resource)
{
    mState = Running;
    if (mResource && mResource != resource)
    {
        Release();
    }
    mResource = resource;
}

float HwSoundInstance::GetChannelVolume(uint32_t channel) const
{
    return channel >= kChannels ? -1.0f : GetSoundDevice().GetChannelVolume(mVoice, channel);
}

void HwSoundInstance::SetChannelVolume(uint32_t channel, float value)
{
    if (channel < kChannels)
    {
        HwSoundDevice& device = GetSoundDevice();
        device.SetChannelVolume(mVoice, channel, value * device.mEffectiveVolumeB);
    }
}

// Clearing the handle makes a second call harmless. Forgetting it at once is fine because
// StopVoice sends a call of its own when the batch is full.
void HwSoundInstance::Release()
{
    if (mVoice)
    {
        GetSoundDevice().StopVoice(mVoice);
        mVoice = 0;
    }
}

HwSoundInstance::Spatial HwSoundInstance::ComputeSpatial(const Vector4& position, const Vector4& velocity,
                                                         float minDist, float maxDist)
{
    const SoundListener& listener = GetSoundDevice().GetListener();
    Spatial result;
    Vector3 local = ToListener(Difference(position, listener.mPosition), listener.mMatrix);
    float distance = std::sqrt(local.x * local.x + local.y * local.y + local.z * local.z);
    if (distance < kAtListener)
    {
        return result;
    }
    Vector3 direction(0.0f, 1.0f, 0.0f);
    bool panned = false;
    if (distance >= kNearDistance)
    {
        // Without a proper range there is no fading with distance, and the division below is never
        // reached with a zero divisor.
        if (minDist < maxDist)
        {
            if (distance >= maxDist)
            {
                result.mAttenuation = 0.0f;
                return result;
            }
            if (distance >= minDist)
            {
                // Linear fade: with limits 1 and 20, a distance of 10.5 gives 9.5 / 19 = 0.5.
                result.mAttenuation = (maxDist - distance) / (maxDist - minDist);
                if (result.mAttenuation < kSilent)
                {
                    result.mAttenuation = 0.0f;
                    return result;
                }
            }
        }
        direction = Vector3(local.x / distance, local.y / distance, local.z / distance);
        panned = true;
    }
    Vector3 relative = ToListener(Difference(velocity, listener.mVelocity), listener.mMatrix);
    float speedOfSound = SoundDeviceBase::kSpeedOfSound / listener.mDistanceScale;
    float along = direction.x * relative.x + direction.y * relative.y + direction.z * relative.z;
    // A positive value along the direction means the sound is receding, which lowers the pitch:
    // 34.3 units per second at a distance scale of 1 gives 1 / 1.1, about 0.91.
    result.mDoppler = 1.0f / (1.0f + along / speedOfSound);
    if (panned)
    {
        // The listener's frame has x to the right, but the volume law reads the pan as turning toward the left (a
        // quarter turn is all on the left): measured the other way, every sound was heard on the wrong side.
        result.mPan = std::fmod(std::atan2(-direction.x, direction.y) + kTwoPi, kTwoPi);
    }
    return result;
}

// Picks pan or pan plus a full turn, whichever is closer to the last value on a circle of two
// turns, so that crossing straight ahead causes no jump. With 6.2 sent and a new pan of 0.1, the
// candidates are 6.1 and about 0.18 away, so 6.38 is chosen.
float HwSoundInstance::NearestPan(float pan, float sentPan)
{
    auto distance = [sentPan](float candidate)
    {
        float d = std::fabs(sentPan - candidate);
        return d > kTwoPi ? 2.0f * kTwoPi - d : d;
    };
    float other = pan + kTwoPi;
    return distance(other) < distance(pan) ? other : pan;
}

void HwSoundInstance::ComputeParameters()
{
    HwSoundDevice& device = GetSoundDevice();
    const HwSoundResource* resource = mResource;
    float defaultVolume = resource ? resource->mDefaultVolume : 1.0f;
    float frequency = resource ? resource->mDefaultFrequencyFactor : 1.0f;
    float volume = 0.0f;
    float pitch = 0.0f;
    float pan = 0.0f;
    float wet = 0.0f;
    int32_t effectTime = 0;
    if (mMode == kPositioned)
    {
        Spatial spatial = ComputeSpatial(mPosition, mVelocity, resource ? resource->mMinDist : 1.0f,
                                         resource ? resource->mMaxDist : 20.0f);
        volume = spatial.mAttenuation * defaultVolume * mVolume * device.mEffectiveVolumeB;
        effectTime = int32_t(spatial.mAttenuation * kEffectTimeScale);
        pitch = spatial.mDoppler * frequency * mPitchVariation * mPitch;
        pan = NearestPan(spatial.mPan, mSentPan);
        float ratio = resource ? resource->mMaxDspDryWetRatio : kDefaultDryWet3D;
        // No reverb beats every wet mode, and the fixed bit beats the distance bit when both are
        // set.
        if (device.mReverbType == 0)
        {
            wet = 0.0f;
        }
        else if (device.mWetMode & SoundDeviceBase::kWet3DFixed)
        {
            wet = device.mWetLevel3D;
        }
        else if (device.mWetMode & SoundDeviceBase::kWet3DByDistance)
        {
            constexpr float kWetPerRootUnit = 0.1f;
            Vector4 offset = Difference(device.GetListener().mPosition, mPosition);
            float d = std::sqrt(offset.x * offset.x + offset.y * offset.y + offset.z * offset.z + offset.w * offset.w);
            // Grows with the root of the distance up to the resource's ratio: 9 units give 0.1 x 3
            // + 0.1 = 0.4, and a ratio of 0.8 is reached at 49 units.
            wet = std::min(ratio, kWetPerRootUnit * std::sqrt(d) + kWetPerRootUnit);
        }
        else
        {
            wet = ratio;
        }
    }
    else
    {
        volume = defaultVolume * mVolume * device.mEffectiveVolumeB;
        pan = kSoundPanCentred;
        pitch = frequency * mPitchVariation * mPitch;
        if (device.mReverbType == 0)
        {
            wet = 0.0f;
        }
        else if (device.mWetMode & SoundDeviceBase::kWet2DFixed)
        {
            wet = device.mWetLevel2D;
        }
        else
        {
            wet = resource ? resource->mMaxDspDryWetRatio : kDefaultDryWet2D;
        }
    }
    if (device.mMonoOutput)
    {
        pan = 0.0f;
    }
    if (volume != mSentVolume || pitch != mSentPitch || pan != mSentPan || effectTime != mSentEffectTime ||
        wet != mSentWet)
    {
        // Only ever set here, never cleared: the mSent values are overwritten even if the update
        // then fails, so this flag is what carries the change over to the next frame.
        mChanged = true;
    }
    mSentVolume = volume;
    mSentPitch = pitch;
    mSentPan = pan;
    mSentEffectTime = effectTime;
    mSentWet = wet;
}

void HwSoundInstance::WriteCommands()
{
    HwSoundDevice& device = GetSoundDevice();
    if (mState == StopRequested)
    {
        Release();
        mState = Running;
        return;
    }
    if (mState == StartRequested)
    {
        ComputeParameters();
        // Play carries the full set of values, so no separate update is owed for them.
        mChanged = false;
        if (!mResource || !mResource->mHandle)
        {
            mState = Running;
            return;
        }
        if (!device.IsReady(mResource->mHandle))
        {
            // Loading has ended without the resource becoming ready, so waiting is pointless and
            // the start is dropped. While the load is still running, the request stays pending.
            if (device.IsLoadFinished(mResource->mHandle))
            {
                mState = Running;
            }
            return;
        }
        if (!mVoice)
        {
            mVoice = device.CreateInstance(mResource->mHandle);
            if (!mVoice)
            {
                // The state is still StartRequested, so the next frame tries again; the same holds
                // when Play fails, which then reuses the voice created here.
                return;
            }
        }
        if (!device.Play(mVoice, mStartSample, mLoop, mSentEffectTime, mSentPitch, mSentVolume, mSentPan, mSentWet))
        {
            return;
        }
        // Makes the first scan count markers from sample 0 on, including one at 0 itself.
        mLastPosition = -1;
        mState = Running;
        return;
    }
    if (mVoice)
    {
        if (device.IsPlaying(mVoice))
        {
            ComputeParameters();
            if (device.SetVoiceParameters(mVoice, mChanged, mSentPitch, mSentVolume, mSentPan, mSentWet))
            {
                mChanged = false;
            }
        }
        else
        {
            // The sound ended by itself; the instance has to be handed back before its handle is
            // forgotten.
            device.StopVoice(mVoice);
            mVoice = 0;
        }
    }
}

void HwSoundInstance::ScanMarkers()
{
    if (mState != Running || !mVoice || !mResource || mResource->mMarkers.GetCount() == 0)
    {
        return;
    }
    int32_t position = GetSoundDevice().GetPosition(mVoice);
    // An unchanged position must not reach FindMarkerHits, where equal positions would count every
    // marker as passed.
    if (position == mLastPosition || position == -1)
    {
        return;
    }
    FindMarkerHits(mResource->mMarkers, mLastPosition, position, mMarkerHits);
    mLastPosition = position;
}

// Stores, for each slot, the index of a marker passed since the last scan, or kNoMarker. When
// several markers share a slot, the one with the highest index wins.
void HwSoundInstance::FindMarkerHits(const Array<SoundMarker>& markers, int32_t lastPosition, int32_t position,
                                     uint16_t (&hits)[kMarkerSlots])
{
    for (uint16_t& hit : hits)
    {
        hit = kNoMarker;
    }
    // Unsigned: a last position of -1 is the largest value, so everything up to the new position counts as passed.
    uint32_t now = uint32_t(position);
    uint32_t last = uint32_t(lastPosition);
    for (int i = 0; i < markers.GetCount(); ++i)
    {
        const SoundMarker& marker = markers[i];
        // The old position is excluded and the new one included, so no marker counts twice: 100 to
        // 200 hits 200 but not 100. A position that went back means the loop wrapped: 900 to 50
        // hits markers above 900 and those up to 50.
        bool hit = last < now ? last < marker.mPosition && marker.mPosition <= now
                              : marker.mPosition <= now || marker.mPosition > last;
        if (hit && marker.mSlot < uint32_t(kMarkerSlots))
        {
            hits[marker.mSlot] = uint16_t(i);
        }
    }
}
