/*
 * Supplies a movie's bytes either by streaming the file through a two-half ring or from one block
 * in memory. The streaming Read does its work in three steps: it collects the request under way,
 * issues the next one if a half is free, then copies from the current half. mBytesToRequest goes
 * down as halves fill and mBytesToDeliver as bytes are copied out, so requests can already be in
 * the file's next pass while the end of this one is being delivered. Open sets both to the file's
 * length.
 */
#include "sound/movie/MovieDataSource.h"

#include "base/files/File.h"
#include "base/system/Report.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

namespace
{
constexpr int kReadMode = 1;
constexpr size_t kBufferAlignment = 64;
// Non-blocking read: a streaming request, with its time budget in milliseconds in the low bits.
constexpr uint32_t kStreamingReadFlags = 0x8800000;
constexpr int kBytesPerRateUnit = 128;
constexpr int kMillisecondsPerSecond = 1000;
// A rewind this close to the end finds the file's start already read into the other half.
constexpr int kRewindSlack = 5;

// The file's length as the sources count it; false for files too large for them.
bool FileLength(File& file, int& length)
{
    uint64_t bytes = file.GetLength();
    // Lengths and positions are int from here on, so a longer file is refused before the cast
    // could overflow.
    if (bytes > uint64_t(INT_MAX))
    {
        ReportUnder("movie", "\"%s\" is too large to play", file.GetName().GetText());
        return false;
    }
    length = int(bytes);
    return true;
}
} // namespace

MovieDataSource::~MovieDataSource() = default;

MovieStreamSource::MovieStreamSource()
    : mBuffer(static_cast<uint8_t*>(std::aligned_alloc(kBufferAlignment, kBufferSize)))
{
}

MovieStreamSource::~MovieStreamSource()
{
    if (mFile)
    {
        // A request still under way writes into mBuffer, so it is waited for before the file is
        // closed and the memory freed.
        if (mRequestPending)
        {
            bool done = false;
            uint32_t transferred = 0;
            mFile->GetOverlappedResult(true, done, transferred, nullptr);
        }
        mFile->Close();
    }
    std::free(mBuffer);
}

bool MovieStreamSource::Open(const PathString& path, bool withAudio)
{
    // The constructor's allocation can fail; this is where it shows.
    if (!mBuffer)
    {
        return false;
    }
    mFilledHalves = 0;
    mFillOffset = mReadOffset = 0;
    mRequestPending = false;
    if (!mFile)
    {
        mFile = std::make_unique<File>();
    }
    else if (mFile->IsOpen())
    {
        mFile->Close();
    }
    mFile->ClearError();
    mName = path;
    if (!mFile->Open(path, kReadMode) || !FileLength(*mFile, mFileLength))
    {
        return false;
    }
    mRate = withAudio ? kRateWithAudio : kRateWithoutAudio;
    mRequestMs = 0;
    mBytesToRequest = mBytesToDeliver = mFileLength;
    return true;
}

// Called when a read has completed, blocking or not. mBytesToRequest goes down here and not when
// the request is issued, so until then mFileLength - mBytesToRequest is still the position that
// read started from. The fill offset flips even after a short read at the end of the file.
void MovieStreamSource::CountFilledHalf()
{
    ++mFilledHalves;
    mFillOffset = mFillOffset == 0 ? kHalfSize : 0;
    mBytesToRequest -= mRequestSize;
    mRequestPending = false;
}

void MovieStreamSource::Reopen()
{
    mFile->Close();
    mFile->ClearError();
    if (mFile->Open(mName, kReadMode))
    {
        // Resumes at the first byte not yet counted: with a 300000-byte file and one half filled,
        // mBytesToRequest is 168928 and the seek goes to 131072.
        mFile->Seek(uint64_t(mFileLength - mBytesToRequest));
    }
}

int MovieStreamSource::Read(void* buffer, int size)
{
    if (!mFile || !mFile->IsOpen() || size <= 0)
    {
        if (mFile && !mFile->IsOpen())
        {
            Reopen();
        }
        return 0;
    }
    if (mRequestPending)
    {
        bool done = false;
        uint32_t transferred = 0;
        // Waits only when no half is filled, as there is nothing to hand out meanwhile; otherwise
        // it just polls.
        bool fine = mFile->GetOverlappedResult(mFilledHalves == 0, done, transferred, nullptr);
        if (fine && done)
        {
            CountFilledHalf();
        }
        else if (!fine)
        {
            // Issued again below, from the same place in the file.
            mFile->ClearError();
            mFile->Seek(uint64_t(mFileLength - mBytesToRequest));
            mRequestPending = false;
        }
    }
    if (mFilledHalves < 2 && !mRequestPending)
    {
        // The whole file has been requested, so the next request starts the following pass.
        if (mBytesToRequest == 0)
        {
            mFile->Seek(0);
            mBytesToRequest = mFileLength;
        }
        mRequestSize = std::min(mBytesToRequest, int(kHalfSize));
        if (mFilledHalves == 0)
        {
            if (!mFile->Read(mBuffer + mFillOffset, uint32_t(mRequestSize)))
            {
                ReportUnder("movie", "reading \"%s\" failed: %s; the file is opened again", mName.GetText(),
                            mFile->GetLastError().GetText());
                Reopen();
                return 0;
            }
            CountFilledHalf();
        }
        else
        {
            if (mFile->ReadNonBlocking(mBuffer + mFillOffset, uint32_t(mRequestSize), kStreamingReadFlags | mRequestMs,
                                       nullptr))
            {
                mRequestPending = true;
            }
            else
            {
                // A refused request is not fatal: the filled half is still handed out below and
                // the next Read tries again.
                mFile->ClearError();
                mFile->Seek(uint64_t(mFileLength - mBytesToRequest));
            }
        }
        // The time the movie needs to use up this request, taken as the budget of the next one:
        // 131072 bytes at 3584 * 128 bytes per second give 285 ms.
        mRequestMs = uint16_t(int64_t(mRequestSize) * kMillisecondsPerSecond / (int64_t(mRate) * kBytesPerRateUnit));
    }
    if (mFilledHalves == 0)
    {
        return 0;
    }
    int halfEnd = mReadOffset < kHalfSize ? kHalfSize : kBufferSize;
    // A copy never crosses into the other half, which may still be filling, and mBytesToDeliver
    // keeps it out of bytes already read for the next pass.
    int count = std::min({halfEnd - mReadOffset, mBytesToDeliver, size});
    if (count <= 0)
    {
        return 0;
    }
    std::memcpy(buffer, mBuffer + mReadOffset, size_t(count));
    mReadOffset += count;
    if (mReadOffset == halfEnd)
    {
        --mFilledHalves;
        mReadOffset %= kBufferSize;
    }
    mBytesToDeliver -= count;
    return count;
}

void MovieStreamSource::Rewind()
{
    // With a 200000-byte file the last bytes end inside the second half and the file's start goes
    // to offset 0, so the rest of the second half is dropped and reading goes on at 0. If that
    // request is still under way, the next Read waits for it.
    if (mBytesToDeliver < kRewindSlack && mBytesToRequest > 0 && mFilledHalves > 0)
    {
        mBytesToDeliver = mFileLength;
        mReadOffset = mReadOffset < kHalfSize ? kHalfSize : 0;
        --mFilledHalves;
        return;
    }
    mFilledHalves = mFillOffset = mReadOffset = 0;
    // The old request must end first, or it would write into the buffer while the next Read fills
    // it again.
    if (mFile && mRequestPending)
    {
        bool done = false;
        uint32_t transferred = 0;
        mFile->GetOverlappedResult(true, done, transferred, nullptr);
        mFile->ClearError();
    }
    mRequestPending = false;
    mRequestMs = 0;
    if (mFile && mFile->IsOpen())
    {
        mFile->Seek(0);
        mBytesToRequest = mBytesToDeliver = mFileLength;
    }
}

MovieMemorySource::~MovieMemorySource()
{
    std::free(mData);
}

bool MovieMemorySource::Open(const PathString& path, bool /*withAudio*/)
{
    std::free(mData);
    mData = nullptr;
    mSize = mPosition = 0;
    File file;
    int length = 0;
    if (!file.Open(path, kReadMode) || !FileLength(file, length))
    {
        return false;
    }
    // At least one byte, since malloc(0) may return null and an empty file would then count as a
    // failure.
    mData = static_cast<uint8_t*>(std::malloc(size_t(std::max(length, 1))));
    if (!mData || !file.Read(mData, uint32_t(length)))
    {
        ReportUnder("movie", "cannot read \"%s\" into memory", path.GetText());
        std::free(mData);
        mData = nullptr;
        file.Close();
        return false;
    }
    file.Close();
    // Set only after the read succeeded, so a failed Open leaves an empty source.
    mSize = length;
    return true;
}

int MovieMemorySource::Read(void* buffer, int size)
{
    // A negative size counts as 0, which also keeps clamp's upper bound from falling below its
    // lower one.
    int count = std::clamp(mSize - mPosition, 0, std::max(size, 0));
    if (count > 0)
    {
        std::memcpy(buffer, mData + mPosition, size_t(count));
        mPosition += count;
    }
    return count;
}
