#pragma once

#include "base/containers/Array.h"
#include "base/math/Vector.h"
#include "sound/HwSoundResource.h"

#include <cstdint>

// The hardware half of one playing sound: what the owner wants (resource, position, velocity, volume and pitch
// factors, loop mode), turned once per frame into device commands: the command writer (WriteCommands) runs for every
// instance before the frame's batch is sent, the marker scan (ScanMarkers) after. Every instance is in one global
// list, newest first, which the device's Flush walks. Main thread only.
class HwSoundInstance
{
public:
    enum State : int32_t
    {
        StartRequested = 0,
        StopRequested = 1,
        Running = 2,
    };
    enum LoopMode : int32_t
    {
        LoopAsResource = 0,
        LoopAlways = 2,
    };
    static constexpr int32_t kPositioned = 1;
    static constexpr int kMarkerSlots = 8;
    static constexpr uint16_t kNoMarker = 0xffff;

    HwSoundInstance();
    // Stops the voice on the device.
    ~HwSoundInstance();
    HwSoundInstance(const HwSoundInstance&) = delete;
    HwSoundInstance& operator=(const HwSoundInstance&) = delete;

    // False without a resource or when startSample is not below its length; otherwise the start is queued for the
    // next frame, with a fresh random pitch variation.
    bool Start(uint32_t startSample);
    // Queues the stop; the current play position.
    int32_t Stop();
    // The device's last reported position while the voice plays, else -1.
    int32_t GetPlayPosition() const;
    void SetResource(HwSoundResource* resource);
    HwSoundResource* GetResource() const { return mResource; }
    float GetChannelVolume(uint32_t channel) const;
    void SetChannelVolume(uint32_t channel, float value);
    // Stops and forgets the voice.
    void Release();

    // The parameters the voice would be sent now; sets mChanged when they differ from the ones sent last.
    void ComputeParameters();
    void WriteCommands();
    void ScanMarkers();

    // The 3D rule: attenuation, Doppler factor and pan in [0, 2 pi) of a sound at the listener-relative state; the pan
    // turns from ahead toward the listener's left (pi / 2: on the left, pi: behind, 3 pi / 2: on the right).
    struct Spatial
    {
        float mAttenuation = 1.0f;
        float mDoppler = 1.0f;
        float mPan = 0.0f;
    };
    static Spatial ComputeSpatial(const Vector4& position, const Vector4& velocity, float minDist, float maxDist);
    // The representative of pan (in [0, 2 pi)) or pan + 2 pi nearest to the pan sent last.
    static float NearestPan(float pan, float sentPan);

    // Per slot, the index of the last marker passed going from lastPosition to position (a position below the last
    // one means the sound looped); kNoMarker where none was. Slots 8 and above are not recorded.
    static void FindMarkerHits(const Array<SoundMarker>& markers, int32_t lastPosition, int32_t position,
                               uint16_t (&hits)[kMarkerSlots]);

    // The first of the global list (the newest), and the next of an instance.
    static HwSoundInstance* GetFirst();
    HwSoundInstance* GetNext() const { return mNext; }

    int32_t mState = Running;
    bool mChanged = false;
    uint32_t mVoice = 0;
    HwSoundResource* mResource = nullptr;
    int32_t mMode = kPositioned;
    float mVolume = 1.0f;
    float mPitch = 1.0f;
    int32_t mLoopMode = LoopAsResource;
    int32_t mReserved = 0;
    Vector4 mPosition{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 mVelocity;
    float mPitchVariation = 1.0f;
    bool mLoop = false;
    uint32_t mStartSample = 0;
    float mSentVolume = 0.0f;
    float mSentPitch = 1.0f;
    float mSentPan = 0.0f;
    float mSentWet = 0.0f;
    int32_t mSentEffectTime = 0;
    int32_t mLastPosition = -1;
    uint16_t mMarkerHits[kMarkerSlots] = {kNoMarker, kNoMarker, kNoMarker, kNoMarker,
                                          kNoMarker, kNoMarker, kNoMarker, kNoMarker};

private:
    HwSoundInstance* mPrevious = nullptr;
    HwSoundInstance* mNext = nullptr;
};
