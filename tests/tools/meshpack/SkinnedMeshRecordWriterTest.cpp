#include "tools/meshpack/SkinnedMeshRecordWriter.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

struct SkinnedWriterCase
{
    const char* mName;
    // Per batch, its elements; each element has the same number of bones.
    std::vector<size_t> mElementsPerBatch;
    size_t mBonesPerElement;
    // Empty when the record must be written; otherwise a piece of the expected error.
    const char* mError;
};

// Element tables take 11 bytes an element: this many elements end the first table just below the last offset a
// 16-bit field holds, once aligned.
constexpr size_t kElementsUpToLastOffset = 0xfff8 / 11;

TEST(SkinnedMeshRecordWriterTest, RefusesMeshesWhoseCountsOrOffsetsWouldBeCutShort)
{
    const SkinnedWriterCase cases[] = {
        {"a batch counts all its elements", {0xffff}, 1, ""},
        {"a batch has more elements than its count holds", {0x10000}, 1, "elements"},
        {"an element counts all its bones", {1}, 0xff, ""},
        {"an element has more bones than its count holds", {1}, 0x100, "bones"},
        {"the last table starts at the last offset", {kElementsUpToLastOffset, 1}, 1, ""},
        {"the last table starts past the last offset", {kElementsUpToLastOffset + 1, 1}, 1, "offset"},
    };
    for (const SkinnedWriterCase& row : cases)
    {
        SCOPED_TRACE(row.mName);
        PackedSkinnedMesh mesh;
        for (size_t elements : row.mElementsPerBatch)
        {
            PackedSkinnedBatch batch;
            batch.mElements.resize(elements);
            for (PackedElement& element : batch.mElements)
            {
                element.mChain = MakeEmptyElementChain();
                element.mBones.resize(row.mBonesPerElement);
            }
            mesh.mBatches.push_back(std::move(batch));
        }
        const SkinnedMeshRecordBytes bytes = WriteSkinnedMeshRecord(mesh, false);
        if (*row.mError == '\0')
        {
            EXPECT_EQ(bytes.mError, "");
            EXPECT_FALSE(bytes.mRecord.empty());
            continue;
        }
        EXPECT_NE(bytes.mError.find(row.mError), std::string::npos) << bytes.mError;
        EXPECT_TRUE(bytes.mRecord.empty());
    }
}

} // namespace
