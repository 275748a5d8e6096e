/*
 * Moves 16-bit sound between files and memory through libsndfile. Reading gathers fixed-size
 * pieces into one interleaved vector, then checks the total against the header. Writing a whole
 * sound goes through the same writer that serves piecewise output: Open, any number of Write
 * calls, then Close, whose result tells whether the file is complete. The writer holds the
 * library's handle as an untyped pointer, and null means closed.
 */
#include "host/spu2/SpuWavFile.h"

#include <sndfile.h>

bool SpuReadWav(const char* path, SpuWavData& data, std::string& error)
{
    SF_INFO info = {};
    SNDFILE* file = sf_open(path, SFM_READ, &info);
    if (!file)
    {
        // With no handle to ask, libsndfile gives the reason of the last failed open for null.
        error = sf_strerror(nullptr);
        return false;
    }
    if (info.channels <= 0 || info.frames < 0)
    {
        sf_close(file);
        error = "the file holds no channel";
        return false;
    }
    // Checked before the piece buffer is sized from the channel count; at eight channels that
    // buffer takes 65536 x 8 x 2 bytes, 1 MiB.
    if (info.channels > kSpuWavMaxChannels)
    {
        sf_close(file);
        error = "the file says it holds " + std::to_string(info.channels) + " channels, more than " +
                std::to_string(kSpuWavMaxChannels);
        return false;
    }
    // The header's frame count is not trusted (a compressed format may state any): the samples are read in pieces
    // and grow only as far as the file really holds them, up to the limit.
    data.mChannels = info.channels;
    data.mRate = info.samplerate;
    data.mSamples.clear();
    constexpr sf_count_t kPieceFrames = 65536;
    std::vector<int16_t> piece(size_t(kPieceFrames) * size_t(info.channels));
    for (;;)
    {
        const sf_count_t read = sf_readf_short(file, piece.data(), kPieceFrames);
        // A read error ends the loop just as the end of the file does; the comparison with the
        // header's count then shows any shortfall.
        if (read <= 0)
        {
            break;
        }
        // Counted in frames, not samples: 96000 stereo samples held are 48000 frames, to which the
        // new piece is added before it is stored.
        if (data.mSamples.size() / size_t(info.channels) + size_t(read) > kSpuWavMaxFrames)
        {
            sf_close(file);
            data.mSamples.clear();
            error = "the sound is longer than " + std::to_string(kSpuWavMaxFrames) + " frames";
            return false;
        }
        data.mSamples.insert(data.mSamples.end(), piece.begin(), piece.begin() + read * info.channels);
    }
    sf_close(file);
    const size_t frames = data.mSamples.size() / size_t(info.channels);
    // SF_COUNT_MAX: the format did not say.
    if (info.frames != SF_COUNT_MAX && sf_count_t(frames) < info.frames)
    {
        error = "the file says it holds " + std::to_string(info.frames) + " frames but holds " + std::to_string(frames);
        data.mSamples.clear();
        return false;
    }
    return true;
}

bool SpuWriteWav(const char* path, const SpuWavData& data, std::string& error)
{
    SpuWavWriter writer;
    if (!writer.Open(path, data.mChannels, data.mRate, error))
    {
        return false;
    }
    if (!writer.Write(data.mSamples.data(), data.GetFrames()))
    {
        error = "the samples could not all be written";
        return false;
    }
    // Closed by hand because the destructor would discard the result.
    if (!writer.Close())
    {
        error = "the file could not be completed";
        return false;
    }
    return true;
}

SpuWavWriter::~SpuWavWriter()
{
    // A writer that is not closed by hand has no one to tell.
    (void)Close();
}

bool SpuWavWriter::Open(const char* path, int channels, int rate, std::string& error)
{
    // A writer can be reused: a file still open is completed first, and a failed open leaves the
    // writer closed.
    Close();
    SF_INFO info = {};
    info.channels = channels;
    info.samplerate = rate;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    if (channels <= 0 || rate <= 0 || !sf_format_check(&info))
    {
        error = "16-bit WAV cannot hold this many channels at this rate";
        return false;
    }
    SNDFILE* file = sf_open(path, SFM_WRITE, &info);
    if (!file)
    {
        error = sf_strerror(nullptr);
        return false;
    }
    mFile = file;
    mChannels = channels;
    return true;
}

bool SpuWavWriter::Write(const int16_t* samples, size_t frames)
{
    if (!mFile)
    {
        return false;
    }
    return sf_writef_short(static_cast<SNDFILE*>(mFile), samples, sf_count_t(frames)) == sf_count_t(frames);
}

bool SpuWavWriter::Close()
{
    if (!mFile)
    {
        return true;
    }
    // The header's sizes are written at the close, and buffered samples flushed.
    SNDFILE* file = static_cast<SNDFILE*>(mFile);
    // Cleared first, so a second Close, or the destructor after it, finds nothing to do and
    // returns true.
    mFile = nullptr;
    // Asked before sf_close, which frees the handle.
    const bool synced = sf_error(file) == SF_ERR_NO_ERROR;
    return sf_close(file) == 0 && synced;
}
