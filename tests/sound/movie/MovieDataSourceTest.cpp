#include "sound/movie/MovieDataSource.h"

#include "base/files/FileSystem.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/MemoryFileDevice.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>
#include <string>

namespace
{

constexpr int kChunk = 16384;
// Two halves and a part of a third, so the stream wraps its buffer and its last request is short.
constexpr size_t kFileSize = 300000;

std::string Pattern(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
    {
        bytes[i] = char(i * 31 + i / 251);
    }
    return bytes;
}

class MovieDataSourceTest : public MountTableTest
{
protected:
    void SetUp() override
    {
        MountTableTest::SetUp();
        mDevice = new MemoryFileDevice("mem:");
        mDevice->SetFile("movie.pss", Pattern(kFileSize));
        ASSERT_TRUE(FileSystem::Mount("mem:", mDevice, false));
    }

    // Reads chunks until the source is at its end; a bounded number of empty answers is allowed (a request under way).
    static std::string ReadAll(MovieDataSource& source, MemoryFileDevice* failOnce = nullptr)
    {
        std::string out;
        char chunk[kChunk];
        for (int empty = 0; !source.IsAtEnd() && empty < 100;)
        {
            int count = source.Read(chunk, kChunk);
            if (failOnce && out.size() >= 2 * kChunk)
            {
                failOnce->ClearFailures();
                failOnce = nullptr;
            }
            EXPECT_GE(count, 0);
            EXPECT_LE(count, kChunk);
            empty = count == 0 ? empty + 1 : 0;
            out.append(chunk, size_t(std::max(count, 0)));
        }
        return out;
    }

    MemoryFileDevice* mDevice = nullptr;
};

} // namespace

TEST_F(MovieDataSourceTest, TheStreamHandsOutTheWholeFileInOrderWhateverTheRequestsDo)
{
    SystemReportCapture reports;
    struct Case
    {
        const char* mName;
        int mBusyPolls;
        bool mFailRequest;
    };
    for (const Case& c : {Case{"immediate", 0, false}, Case{"slow", 3, false}, Case{"failing", 1, true}})
    {
        SCOPED_TRACE(c.mName);
        mDevice->SetBusyPolls(c.mBusyPolls);
        MovieStreamSource source;
        ASSERT_TRUE(source.Open("mem:movie.pss", true));
        EXPECT_TRUE(source.IsStreaming());
        EXPECT_EQ(source.mRate, MovieDataSource::kRateWithAudio);
        if (c.mFailRequest)
        {
            // The first non-blocking request fails; it is issued again from the same place.
            mDevice->FailOperation("GetOverlappedResult", FileResult::CantRead);
        }
        EXPECT_EQ(ReadAll(source, c.mFailRequest ? mDevice : nullptr), Pattern(kFileSize));
        mDevice->ClearFailures();
    }
}

TEST_F(MovieDataSourceTest, RewindAtTheEndGoesOnFromThePreReadStartAndAFullRewindSeeks)
{
    MovieStreamSource source;
    ASSERT_TRUE(source.Open("mem:movie.pss", false));
    EXPECT_EQ(source.mRate, MovieDataSource::kRateWithoutAudio);
    ASSERT_EQ(ReadAll(source), Pattern(kFileSize));
    // A read at the end delivers nothing but starts reading the file again from its start.
    char chunk[kChunk];
    EXPECT_EQ(source.Read(chunk, kChunk), 0);
    source.Rewind();
    EXPECT_EQ(ReadAll(source), Pattern(kFileSize));
    // Half-way through, a rewind starts afresh.
    source.Rewind();
    ASSERT_EQ(source.Read(chunk, kChunk), kChunk);
    source.Rewind();
    EXPECT_EQ(ReadAll(source), Pattern(kFileSize));
}

TEST_F(MovieDataSourceTest, TheMemorySourceHoldsTheFileAndRewindsToItsStart)
{
    MovieMemorySource source;
    EXPECT_FALSE(source.Open("mem:absent.pss", true));
    ASSERT_TRUE(source.Open("mem:movie.pss", true));
    EXPECT_FALSE(source.IsStreaming());
    EXPECT_EQ(ReadAll(source), Pattern(kFileSize));
    char chunk[kChunk];
    EXPECT_EQ(source.Read(chunk, kChunk), 0);
    source.Rewind();
    EXPECT_EQ(ReadAll(source), Pattern(kFileSize));
}

TEST_F(MovieDataSourceTest, AMissingFileFailsToOpen)
{
    MovieStreamSource source;
    EXPECT_FALSE(source.Open("mem:absent.pss", true));
    char chunk[kChunk];
    EXPECT_EQ(source.Read(chunk, kChunk), 0);
}
