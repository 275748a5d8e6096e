#pragma once

#include "base/containers/PathString.h"

#include <cstdint>
#include <memory>

class File;

// Where a movie's bytes come from, handed to the playback in 16 KB reads.
//
// MovieStreamSource streams the file through a 256 KB buffer in two 128 KB halves: the first half is read blocking,
// then one non-blocking request is always under way for the other half while this one is handed out. At the end of
// the file it goes on reading from the file's start, so a movie that loops needs no seek. A failed request is retried
// from the same file position; a failed blocking read reopens the file. A read hands out what the current half holds,
// never more than the file has (a short last read is answered as the bytes it delivered).
//
// MovieMemorySource reads the whole file into memory when it opens and hands it out from there.
class MovieDataSource
{
public:
    // Expected data rate, in units of 128 bytes per second.
    static constexpr int kRateWithAudio = 3584;
    static constexpr int kRateWithoutAudio = 2048;

    virtual ~MovieDataSource();
    [[nodiscard]] virtual bool Open(const PathString& path, bool withAudio) = 0;
    virtual void Rewind() = 0;
    // Bytes copied to buffer, 0 when none are there (yet).
    virtual int Read(void* buffer, int size) = 0;
    virtual bool IsStreaming() const = 0;
    // Every byte of the file has been handed out (until a rewind).
    virtual bool IsAtEnd() const = 0;

    int mRate = kRateWithAudio;
};

class MovieStreamSource : public MovieDataSource
{
public:
    static constexpr int kHalfSize = 131072;
    static constexpr int kBufferSize = 2 * kHalfSize;

    MovieStreamSource();
    ~MovieStreamSource() override;
    [[nodiscard]] bool Open(const PathString& path, bool withAudio) override;
    void Rewind() override;
    int Read(void* buffer, int size) override;
    bool IsStreaming() const override { return true; }
    bool IsAtEnd() const override { return mBytesToDeliver == 0; }

    // For tests.
    int GetFilledHalves() const { return mFilledHalves; }
    bool IsRequestPending() const { return mRequestPending; }
    uint16_t GetRequestMs() const { return mRequestMs; }

private:
    void CountFilledHalf();
    void Reopen();

    PathString mName;
    uint8_t* mBuffer = nullptr;
    int mFilledHalves = 0;
    std::unique_ptr<File> mFile;
    int mFileLength = 0;
    int mBytesToRequest = 0;
    int mRequestSize = 0;
    int mBytesToDeliver = 0;
    int mFillOffset = 0;
    int mReadOffset = 0;
    bool mRequestPending = false;
    uint16_t mRequestMs = 0;
};

class MovieMemorySource : public MovieDataSource
{
public:
    ~MovieMemorySource() override;
    [[nodiscard]] bool Open(const PathString& path, bool withAudio) override;
    void Rewind() override { mPosition = 0; }
    int Read(void* buffer, int size) override;
    bool IsStreaming() const override { return false; }
    bool IsAtEnd() const override { return mPosition >= mSize; }

private:
    uint8_t* mData = nullptr;
    int mSize = 0;
    int mPosition = 0;
};
