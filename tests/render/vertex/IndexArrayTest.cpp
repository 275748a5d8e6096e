/*
 * Checks index arrays through creation, locking, copying from an index list and resizing. The
 * recording subclass replaces the two mapping hooks with a text log, so a test can compare which
 * calls the base class made, in what order and with which flags. Tests of contents read the
 * indices back through the array's own pointer.
 */
#include "render/vertex/IndexArray.h"

#include "render/vertex/UtilIndexArray.h"
#include "render/vertex/VertexArray.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// A derived form that records what the interface asks of it.
class RecordingIndexArray : public MemoryIndexArray
{
public:
    RecordingIndexArray() : MemoryIndexArray(17) {}
    // Neither override calls the base version, yet CopyFrom still has to leave readable indices
    // behind.
    void Map(uint32_t flags) override { mCalls.push_back("map " + std::to_string(flags)); }
    void Unmap(uint32_t flags) override { mCalls.push_back("unmap " + std::to_string(flags)); }
    std::vector<std::string> mCalls;
};
} // namespace

TEST(IndexArray, CreateGivesAMainMemoryArrayOfTheCount)
{
    std::unique_ptr<IndexArray> array(IndexArray::Create(6, 3));
    EXPECT_EQ(array->GetIndexCount(), 6);
    EXPECT_EQ(array->GetIndexKind(), 3u);
    EXPECT_EQ(array->GetLockFlags(), kVertexLockInitial);
    EXPECT_TRUE(array->IsReady());
    EXPECT_NE(array->GetIndices(), nullptr);
    // A main-memory array answers for IndexArray's own type record, which is abstract.
    EXPECT_EQ(array->GetRttiNode(), &IndexArray::StaticRttiNode);
    EXPECT_STREQ(IndexArray::StaticRttiNode.GetName(), "IndexArray");
    EXPECT_TRUE(IndexArray::StaticRttiNode.IsAbstract());
    EXPECT_EQ(RttiCast<IndexArray>(array.get()), array.get());
}

TEST(IndexArray, ANewArrayHasNoIndicesYet)
{
    MemoryIndexArray array(2);
    // A count of -1 marks an array never sized, distinct from the 0 that copying an empty list
    // gives.
    EXPECT_EQ(array.GetIndexCount(), -1);
    EXPECT_EQ(array.GetIndices(), nullptr);
}

TEST(IndexArray, LockMapsThroughTheDerivedFormOnceAndTheLastUnlockUnmaps)
{
    RecordingIndexArray array;
    array.Lock(kVertexLockRead);
    array.Lock(kVertexLockWrite);
    // Write is still held here, so nothing is unmapped yet.
    array.Unlock(kVertexLockRead);
    EXPECT_EQ(array.mCalls, std::vector<std::string>{"map 1"});
    array.Unlock(kVertexLockWrite);
    // Unmap gets the flags of the last unlock (2), not those that mapped the array (1).
    EXPECT_EQ(array.mCalls, (std::vector<std::string>{"map 1", "unmap 2"}));
    EXPECT_EQ(array.GetLockFlags() & kVertexLockBoth, 0u);
}

TEST(IndexArray, CopyFromTakesTheListsIndicesAndCount)
{
    UtilIndexArray list;
    // Four vertices from 7 make two triangles sharing vertex 7, hence six indices.
    list.AppendFan(4, 7, false);
    RecordingIndexArray array;
    array.CopyFrom(list);
    ASSERT_EQ(array.GetIndexCount(), 6);
    const uint16_t expected[] = {7, 8, 9, 7, 9, 10};
    EXPECT_EQ(std::vector<uint16_t>(array.GetIndices(), array.GetIndices() + 6),
              std::vector<uint16_t>(std::begin(expected), std::end(expected)));
    EXPECT_EQ(array.mCalls, (std::vector<std::string>{"map 2", "unmap 2"}));
}

TEST(IndexArray, CopyFromAnEmptyListResizesToZeroAndCopiesNothing)
{
    RecordingIndexArray array;
    // Sizing to 4 first proves that the copy itself sets the count to 0.
    array.Resize(4);
    array.CopyFrom(UtilIndexArray());
    EXPECT_EQ(array.GetIndexCount(), 0);
    EXPECT_TRUE(array.mCalls.empty());
}

TEST(IndexArray, ResizeKeepsTheIndicesThatRemain)
{
    std::unique_ptr<IndexArray> array(IndexArray::Create(3, 2));
    uint16_t* indices = array->GetIndices();
    indices[0] = 4;
    indices[1] = 5;
    indices[2] = 6;
    // The pointer is fetched again afterwards, so the checks hold even if resizing moves the
    // storage.
    array->Resize(40);
    EXPECT_EQ(array->GetIndices()[0], 4);
    EXPECT_EQ(array->GetIndices()[2], 6);
}

TEST(IndexArray, CountsOutsideTheRangeAreRefused)
{
    SystemReportCapture reports;
    std::unique_ptr<IndexArray> array(IndexArray::Create(3, 2));
    for (int32_t count : {-5, kIndexArrayMaxIndices + 1})
    {
        SCOPED_TRACE(count);
        // Clearing on each turn makes the single report belong to this Resize alone.
        SystemReportCapture::Clear();
        array->Resize(count);
        EXPECT_EQ(array->GetIndexCount(), 3);
        EXPECT_EQ(SystemReportCapture::Reports().size(), 1u);
    }
}
