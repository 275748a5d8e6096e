/*
 * Checks how VertexArray derives its streams from a format word, lays them out in one block, and
 * keeps their contents through resizing and moving. Most content tests fill the array with a
 * computed byte pattern through FillMarkers, run one operation, and let ExpectMarkers tell which
 * original vertex now stands at each place. Mapped pointers exist just between Lock and the last
 * Unlock, so the helpers lock for writing and read back through GetStream.
 */
#include "render/vertex/VertexArray.h"

#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{
struct StreamCase
{
    uint32_t mFormat;
    // {stream, element size} of every present stream.
    std::vector<std::pair<int, uint32_t>> mStreams;
};

// Lists the present streams in ascending order, and also requires an absent stream to report an
// element size of zero.
std::vector<std::pair<int, uint32_t>> PresentStreams(const VertexArray& array)
{
    std::vector<std::pair<int, uint32_t>> streams;
    for (int s = 0; s < kVertexStreamCount; ++s)
    {
        if (array.HasStream(s))
        {
            streams.push_back({s, array.GetElementSize(s)});
        }
        else
        {
            EXPECT_EQ(array.GetElementSize(s), 0u) << "stream " << s;
        }
    }
    return streams;
}

// Every byte of every stream of every vertex, numbered so that vertex and stream can be told apart.
uint8_t Marker(int stream, int vertex, uint32_t byte)
{
    // The sum wraps to a byte: stream 7, vertex 2, byte 1 gives 259 + 22 + 3 + 1 = 285, stored as
    // 29.
    return uint8_t(stream * 37 + vertex * 11 + int(byte) * 3 + 1);
}

void FillMarkers(VertexArray& array)
{
    array.Lock(kVertexLockWrite);
    for (int s = 0; s < kVertexStreamCount; ++s)
    {
        uint8_t* stream = array.GetMappedStream(s);
        // An absent stream has no mapped pointer, and the loop condition skips it.
        for (int v = 0; stream && v < array.GetVertexCount(); ++v)
        {
            for (uint32_t b = 0; b < array.GetElementSize(s); ++b)
            {
                stream[uint32_t(v) * array.GetElementSize(s) + b] = Marker(s, v, b);
            }
        }
    }
    array.Unlock(kVertexLockWrite);
}

// Vertex `vertex` of every stream holds the markers of vertex `from`.
void ExpectMarkers(const VertexArray& array, int vertex, int from)
{
    for (int s = 0; s < kVertexStreamCount; ++s)
    {
        const uint8_t* stream = array.GetStream(s);
        for (uint32_t b = 0; stream && b < array.GetElementSize(s); ++b)
        {
            // A mismatch ends this helper at the first wrong byte, which keeps one misplaced
            // vertex from flooding the log.
            ASSERT_EQ(stream[uint32_t(vertex) * array.GetElementSize(s) + b], Marker(s, from, b))
                << "stream " << s << " vertex " << vertex << " byte " << b;
        }
    }
}
} // namespace

TEST(VertexArray, FormatWordSelectsTheStreamsAndTheirSizes)
{
    // As the cases work out, the low four bits count the texture coordinate sets, 0x20 adds stream
    // 7, 0x40 adds stream 6, bits 7 to 9 hold the position kind and bits 13 to 15 the alpha count.
    // From bit 16 on, two bits per set give its dimension, where code 0 means two floats.
    const StreamCase cases[] = {
        {0xa0, {{0, 12}, {7, 4}}},
        {0xe1, {{0, 12}, {6, 12}, {7, 4}, {8, 8}}},
        // Position kind 2: the four-float stream alone among the position streams.
        {0x100, {{1, 16}}},
        // Position kind 7: positions and five weights.
        {0x380, {{0, 12}, {2, 20}}},
        {0x180, {{0, 12}, {2, 4}}},
        {0xe4, {{0, 12}, {6, 12}, {7, 4}, {8, 8}, {9, 8}, {10, 8}, {11, 8}}},
        // Dimension codes of set 0: 1 one float, 3 four floats; of set 1: 2 three floats.
        {0x10001, {{0, 12}, {8, 4}}},
        {0x30001, {{0, 12}, {8, 16}}},
        {0x80002, {{0, 12}, {8, 8}, {9, 12}}},
        // Two alpha streams.
        {0x4000, {{0, 12}, {15, 1}, {16, 1}}},
    };
    for (const StreamCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "format 0x" << std::hex << c.mFormat);
        VertexArray array(4, c.mFormat, 2);
        EXPECT_EQ(PresentStreams(array), c.mStreams);
        EXPECT_EQ(array.GetUsage(), 2u);
        EXPECT_EQ(array.GetFormat(), c.mFormat);
    }
}

TEST(VertexArray, StreamsLieInIndexOrderEachOnAQuadword)
{
    std::unique_ptr<VertexArray> array(VertexArray::Create(5, 0xe4, 3));
    EXPECT_EQ(array->GetDataSize(), 352);
    // Stream sizes are rounded up to 16 bytes. Five positions take 60 bytes, so the next stream
    // starts at 64; five colours take 20, which moves the offset from 128 to 160. The last set
    // ends at 304 + 48 = 352, the data size.
    const int32_t offsets[][2] = {{0, 0}, {6, 64}, {7, 128}, {8, 160}, {9, 208}, {10, 256}, {11, 304}};
    for (const auto& [stream, offset] : offsets)
    {
        EXPECT_EQ(array->GetStreamOffset(stream), offset) << "stream " << stream;
    }
    EXPECT_EQ(array->GetStreamOffset(1), -1);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(array->GetAlignedData()) % 16, 0u);
    EXPECT_EQ(array->GetLockFlags(), kVertexLockInitial);
    EXPECT_EQ(array->GetMappedData(), nullptr);
}

TEST(VertexArray, AnEmptyArrayHasNoDataUntilItIsResized)
{
    VertexArray array(0, 0xa0, 0);
    // The size of an array without data is -1, not 0.
    EXPECT_EQ(array.GetDataSize(), -1);
    EXPECT_EQ(array.GetStream(kVertexStreamPosition), nullptr);
    array.Resize(3);
    // Three positions take 36 bytes, rounded to 48, and three colours take 12, rounded to 16.
    EXPECT_EQ(array.GetDataSize(), 48 + 16);
    EXPECT_NE(array.GetStream(kVertexStreamDiffuse), nullptr);
}

TEST(VertexArray, ResizeKeepsTheLeadingVerticesOfEveryStream)
{
    VertexArray array(3, 0xe4 | 0x4000 | 0x180, 0);
    FillMarkers(array);
    // Growing moves the start of the later streams, so the old vertices must be copied stream by
    // stream and not as one block.
    array.Resize(10);
    ASSERT_EQ(array.GetVertexCount(), 10);
    for (int v = 0; v < 3; ++v)
    {
        ExpectMarkers(array, v, v);
    }
    // Fills the seven new vertices too, so the shrink starts from an array whose whole contents
    // are known.
    FillMarkers(array);
    array.Resize(2);
    ASSERT_EQ(array.GetVertexCount(), 2);
    for (int v = 0; v < 2; ++v)
    {
        ExpectMarkers(array, v, v);
    }
}

TEST(VertexArray, ResizeToTheSameCountKeepsTheMappingAndAnyOtherDropsIt)
{
    VertexArray array(4, 0xa1, 0);
    array.Lock(kVertexLockRead);
    uint8_t* mapped = array.GetMappedData();
    ASSERT_NE(mapped, nullptr);
    array.Resize(4);
    EXPECT_EQ(array.GetMappedData(), mapped);
    // A different count drops the mapping even though the lock is still held, so pointers taken
    // before a resize must be fetched again.
    array.Resize(5);
    EXPECT_EQ(array.GetMappedData(), nullptr);
    array.Unlock(kVertexLockRead);
}

TEST(VertexArray, TheLastUnlockUnmapsAndClearsTheLockBits)
{
    VertexArray array(4, 0xa0, 0);
    array.Lock(kVertexLockRead);
    array.Lock(kVertexLockWrite);
    EXPECT_EQ(array.GetLockFlags(), kVertexLockInitial | kVertexLockBoth);
    array.Unlock(kVertexLockRead);
    EXPECT_EQ(array.GetMappedData(), array.GetAlignedData());
    // Both bits stay set after the read lock is gone, since they are cleared together with the
    // last unlock.
    EXPECT_EQ(array.GetLockFlags(), kVertexLockInitial | kVertexLockBoth);
    array.Unlock(kVertexLockWrite);
    EXPECT_EQ(array.GetMappedData(), nullptr);
    EXPECT_EQ(array.GetLockFlags(), kVertexLockInitial);
}

TEST(VertexArray, MoveVerticesMovesEveryStreamAndAllowsOverlap)
{
    VertexArray array(8, 0xe4 | 0x8000, 0);
    FillMarkers(array);
    // Vertices 0 to 4 go to 2 to 6. Source and destination share 2 to 4, so a plain forward copy
    // would overwrite vertices before reading them.
    array.MoveVertices(2, 0, 5);
    for (int v = 2; v < 7; ++v)
    {
        ExpectMarkers(array, v, v - 2);
    }
    ExpectMarkers(array, 7, 7);
    EXPECT_EQ(array.GetMappedData(), nullptr);
}

TEST(VertexArray, OutOfRangeCountsAndMovesAreRefused)
{
    SystemReportCapture reports;
    VertexArray array(4, 0xa0, 0);
    FillMarkers(array);
    for (int32_t count : {-1, kVertexArrayMaxVertices + 1})
    {
        SCOPED_TRACE(count);
        SystemReportCapture::Clear();
        array.Resize(count);
        EXPECT_EQ(array.GetVertexCount(), 4);
        EXPECT_EQ(SystemReportCapture::Reports().size(), 1u);
    }
    // With four vertices, the first move would write up to vertex 4 and the second would read up
    // to it, one past the end; the other two start at -1.
    for (auto [destination, source, count] : {std::tuple{2, 0, 3}, {0, 2, 3}, {-1, 0, 1}, {0, -1, 1}})
    {
        SCOPED_TRACE(testing::Message() << destination << " " << source << " " << count);
        SystemReportCapture::Clear();
        array.MoveVertices(destination, source, count);
        EXPECT_EQ(SystemReportCapture::Reports().size(), 1u);
    }
    // The refused calls must have left the contents as they were.
    for (int v = 0; v < 4; ++v)
    {
        ExpectMarkers(array, v, v);
    }
}

// The set count has four bits and the alpha count three, but the table has room for 7 and 4: a format from a file
// asking for more must not index past the stream table.
TEST(VertexArray, SetsAndAlphaStreamsBeyondTheTableAreLeftOutAndReported)
{
    SystemReportCapture reports;
    // Asks for 15 sets and 7 alpha streams, with dimension code 3 throughout, so each set that is
    // kept has four floats, or 16 bytes. Both excesses together make one report.
    VertexArray array(2, 0xF | 0xE000 | 0xFFFF0000, 0);
    EXPECT_EQ(SystemReportCapture::Reports().size(), 1u);
    for (int s = kVertexStreamTexCoord0; s < kVertexStreamTexCoord0 + kVertexMaxTexCoordSets; ++s)
    {
        EXPECT_EQ(array.GetElementSize(s), 16u) << "stream " << s;
    }
    for (int s = kVertexStreamAlpha0; s < kVertexStreamCount; ++s)
    {
        EXPECT_EQ(array.GetElementSize(s), 1u) << "stream " << s;
    }
}

TEST(VertexArray, CarriesItsTypeRecord)
{
    EXPECT_STREQ(VertexArray::StaticRttiNode.GetName(), "VertexArray");
    EXPECT_FALSE(VertexArray::StaticRttiNode.IsAbstract());
}
