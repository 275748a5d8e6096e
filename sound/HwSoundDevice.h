#pragma once

#include "base/math/Vector.h"
#include "sound/SoundProtocol.h"

#include <cstdint>

class String;

// The main program's whole view of the sound hardware: it loads and binds the sound driver module, keeps the handle
// tables that mirror the module's resources (1..2047) and instances (1..1023), turns every request of the sound
// classes into a command of the frame's batch and applies the module's events to its tables once per frame, in
// Flush. One device object exists for the whole program (GetSoundDevice); handles stay valid until the module's
// events free them. Main thread only: the only parallelism is the module working on the batch sent last, which the
// double-buffered batch store and the wait at the start of every call keep apart.
//
// Every operation that takes a handle answers a handle outside its range as documented (false, 0, -1 or nothing
// done); a command that does not fit the current batch half makes the operation answer false and change nothing,
// except StopVoice (which then sends a call of its own) and FreeSound (which still drops its flags).

// What the sound classes read of the listener.
struct SoundListener
{
    // The speed of sound is kSpeedOfSound / distanceScale world units per second.
    float mDistanceScale = 1.0f;
    float mUnused[3] = {1.0f, 1.0f, 1.0f};
    Vector4 mPosition;
    Vector4 mVelocity;
    Vector4 mForward{0.0f, 0.0f, 1.0f, 0.0f};
    Vector4 mUp{0.0f, 1.0f, 0.0f, 0.0f};
    // Rows: a world-space offset (a row vector) times this matrix gives (side, forward, up) components; identity until
    // SetListener.
    float mMatrix[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

class SoundDeviceBase
{
public:
    static constexpr float kSpeedOfSound = 343.0f;
    // wetMode bits.
    static constexpr int32_t kWet2DFixed = 1;
    static constexpr int32_t kWet3DByDistance = 2;
    static constexpr int32_t kWet3DFixed = 4;

    SoundDeviceBase();
    virtual ~SoundDeviceBase() = default;

    [[nodiscard]] virtual bool Initialize() = 0;
    virtual void Shutdown() {}
    virtual void Flush() = 0;
    virtual void GetStatus(uint32_t& totalFreeSound, uint32_t& largestFreeSound, uint32_t& totalFreeIop,
                           uint32_t& largestFreeIop) = 0;
    // Type 10 (Flange) also sets wet mode 5 and both wet levels to 0.5; nothing sets them back afterwards.
    virtual void SetReverb(int32_t type, uint32_t delay, uint32_t feedback, float depth);
    virtual void GetReverb(int32_t& type, float& depth, uint32_t& delay, uint32_t& feedback);
    virtual void SetModulation(float, float) {}
    virtual void GetModulation(float&, float&) {}
    // 64-byte aligned main memory the module may read; null (no crash report) when there is none.
    virtual void* AllocTransferMemory(uint32_t size, bool writeBack) = 0;
    virtual uint32_t CreateSampleResource() = 0;
    virtual uint32_t CreateStreamResource(const String& name, bool withChannelVolumes) = 0;
    [[nodiscard]] virtual bool LoadSound(uint32_t handle, const void* fileData, uint32_t fileSize, bool noEffect,
                                         bool sync) = 0;
    virtual bool IsLoadFinished(uint32_t handle) = 0;
    virtual bool IsReady(uint32_t handle) = 0;
    virtual uint32_t GetPlayCount(uint32_t handle) = 0;
    virtual uint32_t GetMemorySize(uint32_t handle) = 0;
    virtual float GetStreamFillLevel(uint32_t handle) = 0;
    virtual bool PrebufferStream(uint32_t handle, bool enable, bool sync) = 0;
    virtual bool IsResourceFlagged(uint32_t handle) = 0;
    virtual void FreeSound(uint32_t handle) = 0;
    virtual uint32_t CreateInstance(uint32_t resource) = 0;
    [[nodiscard]] virtual bool Play(uint32_t instance, uint32_t startSample, bool loop, int32_t effectTime, float pitch,
                                    float volume, float pan, float wet) = 0;
    virtual bool IsPlaying(uint32_t instance) = 0;
    virtual int32_t GetPosition(uint32_t instance) = 0;
    [[nodiscard]] virtual bool SetVoiceParameters(uint32_t instance, bool changed, float pitch, float volume, float pan,
                                                  float wet) = 0;
    virtual float GetChannelVolume(uint32_t instance, uint32_t channel) = 0;
    virtual void SetChannelVolume(uint32_t instance, uint32_t channel, float value) = 0;
    virtual bool StopVoice(uint32_t instance) = 0;

    // side = forward x up (the listener's left), forward' = up x side; the matrix maps world offsets to (side,
    // forward', up). The position is not in it.
    void SetListener(const Vector4& position, const Vector4& velocity, const Vector4& forward, const Vector4& up);
    const SoundListener& GetListener() const { return mListener; }
    bool IsInitialised() const { return mInitialised; }

    float mMasterVolume = 1.0f;
    float mGroupVolumeA = 1.0f;
    float mGroupVolumeB = 1.0f;
    // master x group, recomputed at every Flush.
    float mEffectiveVolumeA = 1.0f;
    float mEffectiveVolumeB = 1.0f;
    float mWetLevel2D = 0.0f;
    float mWetLevel3D = 0.0f;
    bool mMonoOutput = false;
    int32_t mReverbType = 0;
    int32_t mWetMode = kWet3DByDistance;

protected:
    // Ignored while the type is Flange.
    void SetWetSettings(int32_t mode, float level2D, float level3D);
    void ApplyFlangeWetSettings();

    bool mInitialised = false;
    SoundListener mListener;
};

// The device speaking to the sound driver module over the remote-call channel. Its tables live in the
// implementation; this object adds no state of its own.
class HwSoundDevice : public SoundDeviceBase
{
public:
    static constexpr uint32_t kTransferBytes = 512 * 1024;
    static constexpr uint32_t kStereoRegionBytes = 256 * 1024;
    static constexpr uint32_t kSlotBytes = 64 * 1024;
    static constexpr int kSlotCount = 4;
    static constexpr int8_t kStereoRegionSlot = 100;
    // An opener that is not an instance: the stream was opened for prebuffering.
    static constexpr uint32_t kPrebufferOpener = SoundProtocol::kInstanceCount;
    // Parameter updates one batch may carry.
    static constexpr int32_t kMaxParameterUpdates = 257;

    // Loads the module (first time only), binds its server, checks its version (a wrong one ends the program through
    // the system's fatal error) and empties the tables. False when the module cannot be loaded or bound.
    [[nodiscard]] bool Initialize() override;
    void Shutdown() override;
    // Once per frame: waits for the batch sent last, applies its events, queues pending effect blocks, runs the
    // hardware voice instances' command writers, sends the batch, runs their marker scans.
    void Flush() override;
    void GetStatus(uint32_t& totalFreeSound, uint32_t& largestFreeSound, uint32_t& totalFreeIop,
                   uint32_t& largestFreeIop) override;
    void SetReverb(int32_t type, uint32_t delay, uint32_t feedback, float depth) override;
    void GetReverb(int32_t& type, float& depth, uint32_t& delay, uint32_t& feedback) override;
    void SetModulation(float rate, float depth) override;
    void GetModulation(float& rate, float& depth) override;
    void* AllocTransferMemory(uint32_t size, bool writeBack) override;
    uint32_t CreateSampleResource() override;
    uint32_t CreateStreamResource(const String& name, bool withChannelVolumes) override;
    [[nodiscard]] bool LoadSound(uint32_t handle, const void* fileData, uint32_t fileSize, bool noEffect,
                                 bool sync) override;
    // Whether LoadSound would take the file for the resource (reported when not).
    bool IsLoadable(uint32_t handle, const void* fileData, uint32_t fileSize);
    bool IsLoadFinished(uint32_t handle) override;
    // Gives the data of a load that was given up back to the heap once the driver can no longer read it: at once when
    // no load of the resource is under way, else when the driver has finished the load or released the resource.
    void FreeTransferMemoryAfterLoad(uint32_t handle, void* data);
    bool IsReady(uint32_t handle) override;
    uint32_t GetPlayCount(uint32_t handle) override;
    uint32_t GetMemorySize(uint32_t handle) override;
    float GetStreamFillLevel(uint32_t handle) override;
    bool PrebufferStream(uint32_t handle, bool enable, bool sync) override;
    bool IsResourceFlagged(uint32_t handle) override;
    void FreeSound(uint32_t handle) override;
    uint32_t CreateInstance(uint32_t resource) override;
    [[nodiscard]] bool Play(uint32_t instance, uint32_t startSample, bool loop, int32_t effectTime, float pitch,
                            float volume, float pan, float wet) override;
    bool IsPlaying(uint32_t instance) override;
    int32_t GetPosition(uint32_t instance) override;
    [[nodiscard]] bool SetVoiceParameters(uint32_t instance, bool changed, float pitch, float volume, float pan,
                                          float wet) override;
    float GetChannelVolume(uint32_t instance, uint32_t channel) override;
    void SetChannelVolume(uint32_t instance, uint32_t channel, float value) override;
    bool StopVoice(uint32_t instance) override;

    // Reserves a resource and an instance for the movie player's sound, marked ready and playing, and asks the
    // driver for memorySize bytes of sound memory and two voices: their address and numbers, ok when accepted. The
    // driver's stopped and released events free both records after ReleaseMovieAudio.
    void SetupMovieAudio(uint32_t memorySize, uint32_t& soundAddress, uint8_t (&voices)[2], bool& ok);
    void ReleaseMovieAudio();
    // The sound processor core whose block transfer the movie player's other audio modes drive themselves.
    static int GetMovieCore() { return 1; }
    static void ReleaseMovieCore() {}

    // Waits for the call in flight, ends the batch and sends it (0x600) without waiting; the other half becomes
    // current.
    void SubmitBatch();
    void WaitForCall();

    // Whether the module is loaded and its server bound.
    static bool IsBound();
    // Sees every call the device makes (function number and the bytes sent), for tests; null for none.
    using CallObserver = void (*)(uint32_t function, const uint8_t* send, uint32_t size);
    static void SetCallObserver(CallObserver observer);
    // The state at program start (module not loaded, tables empty, transfer memory given back), for tests once the
    // I/O processor has been stopped.
    static void ResetState();
};

// The program's one sound device.
HwSoundDevice& GetSoundDevice();

// Value encodings of the commands.
// truncate(min(|pitch|, 524287) x 4096), at least 1.
uint32_t SoundPitchWord(float pitch);
// A pan of exactly -2 pi (kSoundPanCentred) plays both halves at full level.
constexpr float kSoundPanCentred = -6.28318548f;
// The dry pair (dry = (1 - wet) x volume unless the reverb is off) and the wet pair (0 without reverb) of a voice.
void SoundVolumePairs(float volume, float pan, float wet, int32_t reverbType, uint32_t& dry, uint32_t& wetPair);
// x = truncate(v x 16383) & 0x7fff, pair = x | x << 16.
uint32_t SoundChannelPair(float volume);

// "None", "Room", ... "Flange" for types 0 to 10; false (text unchanged) for any other type.
bool ReverbTypeToName(int32_t type, String& text);
// The type of the first of "Room" to "Flange" equal to the text, else 0; always true.
bool ReverbTypeFromName(const String& text, int32_t& type);
