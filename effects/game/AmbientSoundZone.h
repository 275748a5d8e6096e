#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"
#include "core/object/ObjectManager.h"
#include "mesh/shape/Shape2DExtrusion.h"

#include <cstdint>

class InterleavedSoundStream;

// Ambient sound zones: the level's ambience is one interleaved stream ("Ambient") whose channels are mixed live. A
// zone (an extruded 2D shape) gives its channel its volume where a listener stands, the highest priority among the
// zones holding the listener winning, its fade distance softening its border towards the next zone below; scripts
// cross-fade whole channels by name. The manager sums both into one level per channel each frame, plays the stream
// while anything is audible and stops it when nothing is. A zone whose channel the stream lacks, and channel names
// beyond the stream's channels, are ignored with one report each. Main thread only.
class AmbientSoundZone : public Shape2DExtrusion
{
    DROVMARK_DECLARE_CLASS(AmbientSoundZone)

public:
    static constexpr uint32_t kClassFlags = 4096;

    AmbientSoundZone();
    ~AmbientSoundZone() override;

    // Nothing is drawn.
    void Draw(RenderView*) override {}

    float mVolume = 1.0f;
    float mFadeDistance = 0.0f;
    int32_t mPriority = 0;
    int32_t mStreamIndex = 0;
    // Reported once as having a channel the stream lacks.
    bool mReported = false;
};

class AmbientSoundZoneManager : public ObjectManager
{
    DROVMARK_DECLARE_CLASS(AmbientSoundZoneManager)

public:
    // One scripted layer of one channel.
    struct ChannelEntry
    {
        int32_t mChannel = 0;
        bool mWanted = true;
        float mVolume = 0.0f;
        float mRate = 0.0f; // volume per second, negative fading out
    };

    AmbientSoundZoneManager();
    ~AmbientSoundZoneManager() override;

    // Drops the scripted layers and holds the stream (asking it to load).
    void Initialize(InterleavedSoundStream* stream);
    // Fades every scripted layer out over the time (1 s for 0 or less) and fades the named channel in; false when the
    // name is no channel of the stream.
    bool PlayAmbientSound(const String& name, float time);
    // Mixes the layers and the zones at the listeners into the stream's channel volumes.
    void Update(const Array<Vector3>& listeners, float dt);
    void RemoveAllObjects() override;

    const Array<ChannelEntry>& GetEntries() const { return mEntries; }
    InterleavedSoundStream* GetStream() const { return mStream.Get(); }
    // The channel levels the last Update gave the stream, each within [0, 1].
    const Array<float>& GetLevels() const { return mLevels; }

private:
    void RebuildZoneList();
    void AddZoneContribution(const Vector3& position, Array<float>& levels);
    // The channels that both lists of the stream have.
    int GetUsableChannelCount();
    bool HasChannel(AmbientSoundZone* zone, int channels);

    int32_t mLastSeenChangeCount = 0;
    Array<AmbientSoundZone*> mZones;
    Array<ChannelEntry> mEntries;
    Counted<InterleavedSoundStream> mStream;
    Array<float> mLevels;
    bool mReportedNames = false;
};
