#include "anim/statemachine/BlendInfo.h"

#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"
#include "core/objectfile/CoreStreamReader.h"
#include "tests/anim/AnimTestSupport.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>

namespace
{
// Its own data: a count byte, that many bytes to skip, a blend record, then one more byte, read wherever the record
// left the reader.
class BlendReader : public CoreObject
{
    DROVMARK_DECLARE_CLASS(BlendReader)

public:
    void ReadBinary(CoreStreamReader& reader) override
    {
        uint8_t skip = 0;
        if (!reader.ReadBytes(&skip, 1) || !reader.SkipBytes(skip))
        {
            return;
        }
        mBlend.ReadBinary(reader);
        if (!reader.ReadBytes(&mAfter, 1))
        {
            mAfter = 0;
        }
    }

    BlendInfo mBlend;
    uint8_t mAfter = 0;
};

DROVMARK_DEFINE_CLASS(BlendReader, CoreObject) {}

class BlendInfoTest : public AnimObjectFileTest
{
protected:
    BlendInfoTest() { ClassRegistry::RegisterClass(&BlendReader::StaticClassDescriptor); }

    CoreFileData& AddReader(CoreFileWriter& writer, uint8_t skip)
    {
        CoreFileData& data = writer.AddRecord("BlendReader").AddObject(1).OwnData();
        data.U8(skip);
        for (uint8_t i = 0; i < skip; ++i)
        {
            data.U8(0xee);
        }
        return data;
    }
};
} // namespace

TEST(BlendInfo, FreshRecordIsAllZero)
{
    BlendInfo blend;
    EXPECT_EQ(blend.mBlendTime, 0.0f);
    EXPECT_EQ(blend.mStartOffset, 0.0f);
    EXPECT_FALSE(blend.mAtBlendStart);
    EXPECT_EQ(blend.mStartFlags, 0u);
    EXPECT_EQ(blend.mBlendMode, 0);
    EXPECT_EQ(blend.GetRttiNode(), &BlendInfo::StaticRttiNode);
    EXPECT_STREQ(BlendInfo::StaticRttiNode.GetName(), "BlendInfo");
    EXPECT_EQ(RttiCast<CoreStruct>(&blend), &blend);
}

TEST_F(BlendInfoTest, ReadTakesSeventeenBytesWhereverTheReaderStands)
{
    // The record has no alignment of its own: each start offset reads the same fields, and the byte right after the
    // seventeenth is the next one read. A flag byte of 2 reads as set.
    for (uint8_t skip = 0; skip < 4; ++skip)
    {
        SCOPED_TRACE(int(skip));
        CoreFileWriter writer;
        AddReader(writer, skip).F32(0.25f).F32(-0.5f).U32(0x3).U32(2).U8(2).U8(0x5a);
        ASSERT_TRUE(Load(writer));
        ASSERT_EQ(mLoaded.GetCount(), 1);
        auto* reader = RttiCast<BlendReader>(mLoaded[0]);
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(reader->mBlend.mBlendTime, 0.25f);
        EXPECT_EQ(reader->mBlend.mStartOffset, -0.5f);
        EXPECT_EQ(reader->mBlend.mStartFlags, 0x3u);
        EXPECT_EQ(reader->mBlend.mBlendMode, 2);
        EXPECT_TRUE(reader->mBlend.mAtBlendStart);
        EXPECT_EQ(reader->mAfter, 0x5a);
        for (CoreObject* object : mLoaded)
        {
            object->Release();
        }
        mLoaded.Clear(false);
        mDatabase->RemoveAllObjects();
    }
}

TEST_F(BlendInfoTest, ARecordCutShortFailsTheLoad)
{
    SystemReportCapture reports;
    CoreFileWriter writer;
    // The object's data ends on its 16-byte boundary three bytes into the blend mode.
    AddReader(writer, 0).F32(0.25f).F32(-0.5f).U32(0x3).U16(2).U8(0);
    EXPECT_FALSE(Load(writer));
    EXPECT_TRUE(mLoaded.IsEmpty());
    EXPECT_FALSE(SystemReportCapture::Reports().empty());
}

TEST(BlendInfo, RecordsAreEqualOnlyWhenEveryFieldIs)
{
    BlendInfo base;
    base.mBlendTime = 0.3f;
    base.mStartOffset = -0.1f;
    base.mAtBlendStart = true;
    base.mStartFlags = 2;
    base.mBlendMode = 1;
    EXPECT_TRUE(base == base);
    BlendInfo copy(base);
    EXPECT_TRUE(copy == base);
    struct Case
    {
        const char* field;
        void (*change)(BlendInfo&);
    };
    const Case cases[] = {
        {"blend time", [](BlendInfo& b) { b.mBlendTime = 0.4f; }},
        {"start offset", [](BlendInfo& b) { b.mStartOffset = 0.0f; }},
        {"at-blend-start flag", [](BlendInfo& b) { b.mAtBlendStart = false; }},
        {"start flags", [](BlendInfo& b) { b.mStartFlags = 3; }},
        {"blend mode", [](BlendInfo& b) { b.mBlendMode = 2; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.field);
        BlendInfo other(base);
        c.change(other);
        EXPECT_FALSE(other == base);
    }
    // Floats compare as floats: the two zeros are one value.
    BlendInfo positive;
    BlendInfo negative;
    negative.mStartOffset = -0.0f;
    EXPECT_TRUE(positive == negative);
}
