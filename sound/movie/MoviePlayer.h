#pragma once

#include "base/containers/String.h"
#include "sound/movie/MpegPlayback.h"

#include <cstdint>
#include <memory>

class MovieDataSource;

// The renderer's frame-buffer record as the movie player uses it: the graphics-memory base the picture goes to, in
// 256-byte blocks (a render target's block address).
struct MovieFrameBuffer
{
    uint32_t mBase = 0;
};

// Plays one ".pss" movie (an MPEG-2 program stream with a video stream and an optional sound stream) from a file
// device, one decoded picture per Update, with its sound streamed to the sound processor (MovieAudio).
//
// Created -> SetMode -> Open (ready) or failed (state 2: the file, state 3: the playback set-up, not ready) -> Update
// once per displayed frame (the first Update of a movie with sound prebuffers and starts it) -> ended (IsPlaying
// false) -> Restart or Close. Open closes any previous movie; deleting the player closes it. Every operation on a
// player that is not ready answers false or does nothing. A movie whose picture size, sound header or data cannot be
// played fails to open or ends, reported, never stalls the caller.
//
// Each Update hands the current picture to the display hook, which calls the picture's upload chain
// (MpegUploadPacket::mChain) from the frame's display list; without a hook the picture stays in the packet
// GetPicturePacket names. Main thread only.
class MoviePlayerBase
{
public:
    virtual ~MoviePlayerBase();
    virtual bool SetMode(int sourceKind, int audioKind, int audioStream) = 0;
    [[nodiscard]] virtual bool Open(const String& name, bool withAudio) = 0;
    virtual void Close() = 0;
    [[nodiscard]] virtual bool Restart() = 0;
    virtual bool Update(const MovieFrameBuffer& frameBuffer, bool keepPicture) = 0;
    virtual bool Stop() = 0;
    virtual bool IsPlaying() = 0;
    virtual bool IsFileOpen() const = 0;
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    virtual float GetFrameRate() const = 0;
    virtual void SetVolume(float volume) = 0;
};

class MoviePlayer : public MoviePlayerBase
{
public:
    enum State
    {
        kStateNormal = 0,
        kStateFileFailed = 2,
        kStateSetupFailed = 3,
    };
    static constexpr int kSourceMemory = 1;
    static constexpr int kDefaultWidth = 512;
    static constexpr int kDefaultHeight = 544;
    static constexpr float kDefaultFrameRate = 30.0f;
    // The frame buffer is 8 x 64 pixels wide.
    static constexpr int kFrameBufferWidth = 8;

    using DisplayHook = void (*)(const MpegUploadPacket& packet);

    // A new player; the first call also sets up the movie audio.
    static MoviePlayer* Create();
    // Where decoded pictures go each Update (null: nowhere). Returns the previous hook.
    static DisplayHook SetDisplayHook(DisplayHook hook);

    ~MoviePlayer() override;
    // sourceKind 1 reads the whole movie into memory, any other value streams it; audioKind 1 selects ADPCM sound,
    // 2 raw data, anything else 16-bit PCM.
    bool SetMode(int sourceKind, int audioKind, int audioStream) override;
    [[nodiscard]] bool Open(const String& name, bool withAudio) override;
    void Close() override;
    bool Restart() override;
    bool Update(const MovieFrameBuffer& frameBuffer, bool keepPicture) override;
    bool Stop() override;
    bool IsPlaying() override;
    // The player never opens a file itself (its data source has its own), so this is always false.
    bool IsFileOpen() const override { return false; }
    int GetWidth() const override { return mWidth; }
    int GetHeight() const override { return mHeight; }
    float GetFrameRate() const override { return mFrameRate; }
    void SetVolume(float volume) override;

    int GetState() const { return mState; }
    int GetAudioMode() const { return mAudioMode; }
    bool IsReady() const { return mReady; }
    // The upload of the last decoded picture; null before the first.
    const MpegUploadPacket* GetPicturePacket() const { return mPicture; }
    int GetPicturesDecoded() const { return mContext.mPictures; }

private:
    MoviePlayer() = default;
    static int ReadCallback(void* buffer, int size, void* user);
    static void RewindCallback(void* user);
    void PrimeAudio();

    int mState = kStateNormal;
    MpegPlaybackContext mContext;
    bool mStarted = false;
    bool mReady = false;
    MpegUploadPacket* mPicture = nullptr;
    int mSourceKind = 0;
    std::unique_ptr<MovieDataSource> mSource;
    int mAudioMode = kMpegAudioPcm;
    int mAudioStream = 0;
    int mWidth = kDefaultWidth;
    int mHeight = kDefaultHeight;
    float mFrameRate = kDefaultFrameRate;
};
