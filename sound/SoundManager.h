#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "core/object/ClassRegistration.h"
#include "core/streaming/Resource.h"

#include <cstdint>

class InterleavedSoundStream;
class MsgUpdate;
class ObjectDatabase;
class SoundInstance;

// The manager of a database's sound resources, and the per-frame driver of the sound system: its MsgUpdate steps the
// pending loads, exchanges the device's command batch with the driver at its first update of each frame (a second
// update with the same frame number does not flush again), records the game time and reaps the fire-and-forget voices
// whose sound has ended. A voice still waiting to start is never reaped. Main thread only.
class SoundManager : public ResourceManager
{
    DROVMARK_DECLARE_CLASS(SoundManager)

public:
    SoundManager();
    // Stops and releases every voice, cancels the pending loads and forgets the resources it managed.
    ~SoundManager() override;

    void AddObject(CoreObject* object) override;

    // Starts the sound device once, unless "No Sound" is set; the argument is passed on.
    void Initialize(int argument);
    // Holds a fire-and-forget instance until its sound ends.
    void AddVoice(SoundInstance* instance);
    const Array<Counted<SoundInstance>>& GetVoices() const { return mVoices; }
    void RequestLoadAll();
    // Asks every voice to stop and keeps the list.
    void StopVoices();
    // Stops every voice, sends the stops at once and releases every voice.
    void StopAll();
    void Update(MsgUpdate& message);

    bool mNoSound = false;
    Array<Counted<SoundInstance>> mVoices;
    bool mInitialised = false;
    uint32_t mLastFrame = 0;
    // Game time in seconds of the last update.
    float mTime = 0.0f;
};

// What SuspendSounds saved, for ResumeSounds; the caller owns it. Holds a counted reference on every object named.
struct SuspendedSounds
{
    struct StreamEntry
    {
        Counted<InterleavedSoundStream> mStream;
        Array<float> mVolumes;
        int32_t mPosition = -1;
    };
    struct InstanceEntry
    {
        Counted<SoundInstance> mInstance;
        float mVolumeFactor = 1.0f;
        int32_t mPosition = -1;
    };

    SuspendedSounds();
    ~SuspendedSounds();
    SuspendedSounds(const SuspendedSounds&) = delete;
    SuspendedSounds& operator=(const SuspendedSounds&) = delete;

    Array<StreamEntry> mStreams;
    Array<InstanceEntry> mInstances;
};

// Flags of SuspendSounds and ResumeSounds.
constexpr uint32_t kSuspendStreams = 0x1;
constexpr uint32_t kSuspendInstances = 0x2;
constexpr uint32_t kSuspendPositions = 0x100;
constexpr uint32_t kSuspendVolumes = 0x200;
// What the game loop passes around a modal menu.
constexpr uint32_t kSuspendAll = kSuspendStreams | kSuspendInstances | kSuspendPositions | kSuspendVolumes;

// Over the streams and instances of the database (by default the current one) and the voices of its sound manager:
// stops them remembering where they were, and/or saves their volumes.
void SuspendSounds(SuspendedSounds& record, uint32_t flags, ObjectDatabase* database = nullptr);
// Restarts what was playing at the saved positions (what had ended stays silent), and/or restores the saved volumes
// scaled by volumeScale.
void ResumeSounds(SuspendedSounds& record, uint32_t flags, float volumeScale);
