/*
 * Plays a movie by tying a data source, the MPEG playback and the movie sound together. Open
 * builds the source, sets up the playback with callbacks into it, then sets up the sound; each
 * Update decodes or keeps a picture, passes it to the display hook and refills the sound loop. The
 * playback calls work on a current context, so methods make their own one current first. Sound
 * that cannot be set up turns mAudioMode to kMpegAudioNone and the picture plays alone.
 */
#include "sound/movie/MoviePlayer.h"

#include "base/system/Report.h"
#include "sound/movie/MovieAudio.h"
#include "sound/movie/MovieDataSource.h"

namespace
{
constexpr int kAudioKindAdpcm = 1;
constexpr int kAudioKindData = 2;
bool gAudioInitialised = false;
// One hook shared by all players.
MoviePlayer::DisplayHook gDisplayHook = nullptr;

// Makes a context current for the life of a call and puts the previous one back.
class CurrentContext
{
public:
    explicit CurrentContext(MpegPlaybackContext* context) : mPrevious(MpegSetCurrent(context)) {}
    ~CurrentContext() { MpegSetCurrent(mPrevious); }
    CurrentContext(const CurrentContext&) = delete;
    CurrentContext& operator=(const CurrentContext&) = delete;

private:
    MpegPlaybackContext* mPrevious;
};
} // namespace

MoviePlayerBase::~MoviePlayerBase() = default;

// The caller owns the player. The sound state is global, so it is reset only on the first call: a
// later reset would wipe the state of a movie that is playing.
MoviePlayer* MoviePlayer::Create()
{
    if (!gAudioInitialised)
    {
        MovieAudioInit();
        gAudioInitialised = true;
    }
    return new MoviePlayer;
}

// Returns the previous hook so that the caller can put it back; null turns the display off.
MoviePlayer::DisplayHook MoviePlayer::SetDisplayHook(DisplayHook hook)
{
    DisplayHook previous = gDisplayHook;
    gDisplayHook = hook;
    return previous;
}

MoviePlayer::~MoviePlayer()
{
    Close();
}

// Call it before Open, which builds the source and the playback from these values. An audio kind
// other than 1 or 2 means PCM.
bool MoviePlayer::SetMode(int sourceKind, int audioKind, int audioStream)
{
    mSourceKind = sourceKind;
    mAudioStream = audioStream;
    mAudioMode = audioKind == kAudioKindAdpcm  ? kMpegAudioAdpcm
                 : audioKind == kAudioKindData ? kMpegAudioData
                                               : kMpegAudioPcm;
    return true;
}

int MoviePlayer::ReadCallback(void* buffer, int size, void* user)
{
    // The end of the file ends the reading; the playback still decodes what it has read.
    MovieDataSource* source = static_cast<MovieDataSource*>(user);
    int count = source->Read(buffer, size);
    // A count of 0 alone may just mean that the streamed data has not arrived yet, so the end is
    // announced only when the source has handed out everything.
    if (count == 0 && source->IsAtEnd())
    {
        MpegSourceAtEnd();
    }
    return count;
}

void MoviePlayer::RewindCallback(void* user)
{
    static_cast<MovieDataSource*>(user)->Rewind();
}

bool MoviePlayer::Open(const String& name, bool withAudio)
{
    mState = kStateNormal;
    // Ends the previous movie first, since its playback still holds a pointer to the old source.
    Close();
    if (mSourceKind == kSourceMemory)
    {
        mSource = std::make_unique<MovieMemorySource>();
    }
    else
    {
        mSource = std::make_unique<MovieStreamSource>();
    }
    String path = name;
    path += ".pss";
    if (!mSource->Open(path, withAudio))
    {
        ReportUnder("movie", "cannot open the movie \"%s\"", path.GetText());
        mState = kStateFileFailed;
        // mReady is still false here, so this only drops the source.
        Close();
        return false;
    }
    if (!withAudio)
    {
        mAudioMode = kMpegAudioNone;
    }
    CurrentContext current(&mContext);
    if (!MpegSetup(1, &mContext, kMpegSourceCallback, kMpegStreamProgram2, mAudioMode, mAudioStream, RewindCallback,
                   ReadCallback, mSource.get(), 0, kFrameBufferWidth, kMpegPixel32))
    {
        ReportUnder("movie", "the movie \"%s\" cannot be played", path.GetText());
        mState = kStateSetupFailed;
        // The playback goes before the source, because its callbacks hold the raw source pointer.
        MpegDestroy();
        mSource.reset();
        return false;
    }
    mReady = true;
    if (mAudioMode == kMpegAudioData)
    {
        // Raw data has no sound header: it goes out as it comes.
        if (!MovieAudioSetup(mAudioMode, MpegAudioHeader{}))
        {
            // Losing the sound does not fail Open: with the mode at none, Update and Close leave
            // the movie sound alone.
            MpegDisableAudio();
            mAudioMode = kMpegAudioNone;
        }
    }
    else if (mAudioMode != kMpegAudioNone)
    {
        MpegAudioHeader header;
        if (!MpegGetAudioHeader(mContext, header))
        {
            ReportUnder("movie", "the movie \"%s\" has no sound this player can play: it plays without sound",
                        path.GetText());
            MpegDisableAudio();
            mAudioMode = kMpegAudioNone;
        }
        else if (!MovieAudioSetup(mAudioMode, header))
        {
            MpegDisableAudio();
            mAudioMode = kMpegAudioNone;
        }
    }
    mWidth = mContext.mWidth;
    mHeight = mContext.mHeight;
    mFrameRate = MpegFrameRate(mContext.mFrameRateCode);
    return true;
}

// Can be called at any time, also twice: without a set-up playback only the source is released.
// The sound is stopped only if this player has one, as its state is shared by all players.
void MoviePlayer::Close()
{
    if (mReady)
    {
        CurrentContext current(&mContext);
        MpegDestroy();
        if (mAudioMode != kMpegAudioNone)
        {
            MovieAudioStop();
        }
        mPicture = nullptr;
        mReady = false;
        mStarted = false;
    }
    mSource.reset();
}

// mStarted stays as it is, so the next Update does not prime a sound that is already running.
bool MoviePlayer::Restart()
{
    if (!mReady)
    {
        return false;
    }
    CurrentContext current(&mContext);
    return MpegRestart() != 0;
}

// Feeds the sound until its loop is full, so it starts without a gap. Gives up when the stream stops moving (the
// video ring full, the source dry): the sound then starts with what it has.
void MoviePlayer::PrimeAudio()
{
    while (!MpegIsFinished() && !MovieAudioIsPrebuffered())
    {
        uint32_t fill = mContext.mAudioFill;
        uint32_t pumped = MpegPump(false);
        MpegFeedAudio(MovieAudioFeed, nullptr);
        // Both sides must stand still to give up: nothing pumped in, and the feed took nothing out
        // of the audio ring.
        if (pumped == 0 && mContext.mAudioFill == fill)
        {
            break;
        }
    }
    MovieAudioStart();
}

// True only when a new picture was decoded. False can mean the end, a kept picture or no picture
// ready, so IsPlaying is the test for the end.
bool MoviePlayer::Update(const MovieFrameBuffer& frameBuffer, bool keepPicture)
{
    if (!mReady)
    {
        return false;
    }
    CurrentContext current(&mContext);
    // Done once per Open, before the first picture is fetched, so sound and picture start
    // together.
    if (!mStarted && mAudioMode != kMpegAudioNone)
    {
        PrimeAudio();
        mStarted = true;
    }
    if (MpegIsFinished())
    {
        return false;
    }
    bool decoded = false;
    // Even with keepPicture the first picture has to be decoded, as there is none to keep.
    if (!keepPicture || !mPicture)
    {
        MpegUploadPacket* packet = nullptr;
        decoded = MpegGetPicture(&packet, frameBuffer.mBase) != 0;
        if (decoded)
        {
            mPicture = packet;
        }
    }
    if (mPicture && gDisplayHook)
    {
        gDisplayHook(*mPicture);
    }
    // Runs for a kept picture too, because the sound loop goes on playing and needs refilling.
    if (mAudioMode != kMpegAudioNone)
    {
        MpegFeedAudio(MovieAudioFeed, nullptr);
    }
    return decoded;
}

bool MoviePlayer::Stop()
{
    Close();
    return true;
}

bool MoviePlayer::IsPlaying()
{
    if (!mReady)
    {
        return false;
    }
    CurrentContext current(&mContext);
    return !MpegIsFinished();
}

// Lasts for one movie: a call before Open is dropped, and MovieAudioSetup starts each sound at
// full volume.
void MoviePlayer::SetVolume(float volume)
{
    if (mReady && mAudioMode != kMpegAudioNone)
    {
        MovieAudioSetVolume(volume);
    }
}
