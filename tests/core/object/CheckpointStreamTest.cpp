#include "core/object/CheckpointStream.h"

#include "base/math/Matrix.h"
#include "core/object/StateObject.h"
#include "tests/core/ObjectTestClasses.h"
#include "tests/support/SystemReportCapture.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace
{
// A state object that keeps one number and a reference to another object, and counts its saves.
class FxCounter : public FxStateful
{
public:
    using FxStateful::FxStateful;

    void SaveState(CheckpointStream& stream) override
    {
        ++mSaves;
        stream.WriteBytes(&mValue, sizeof mValue);
        stream.WriteObjectId(mPartner);
    }
    void LoadState(CheckpointStream& stream) override
    {
        int32_t value = 0;
        stream.ReadBytes(&value, sizeof value);
        CoreObject* partner = stream.ReadObjectId();
        // Nothing is applied from a record that could not be read whole.
        if (!stream.HasReadFailed())
        {
            mValue = value;
            mPartner = partner;
        }
    }

    int32_t mValue = 0;
    CoreObject* mPartner = nullptr;
    int mSaves = 0;
};

void WriteWord(CheckpointStream& stream, uint32_t word)
{
    stream.WriteBytes(&word, sizeof word);
}

Matrix4x4 SomeTransform()
{
    Matrix4x4 matrix;
    for (int i = 0; i < 16; ++i)
    {
        matrix[i] = float(i + 1) * 0.5f;
    }
    return matrix;
}
} // namespace

TEST(CheckpointStream, ReadsBackWhatWasWrittenInOrder)
{
    FxItem plain("Plain");
    FxCounter guard("Guard");
    guard.mValue = 41;
    guard.mPartner = &plain;

    CheckpointStream stream;
    const uint8_t head[3] = {7, 8, 9};
    stream.WriteBytes(head, 3);
    stream.WriteString(String("alpha"));
    stream.WriteString(String("beta"));
    stream.WriteString(String("alpha"));
    stream.WriteMatrix(SomeTransform());
    stream.RegisterObject(&guard);
    stream.WriteObjectId(nullptr);
    stream.WriteObjectId(&plain);
    EXPECT_EQ(stream.GetSize(), 3 + 3 * 4 + CheckpointStream::kMatrixSize + 4 + 4 + 4 + 4 + 4);
    EXPECT_EQ(stream.GetStrings().GetCount(), 2);

    guard.mValue = 0;
    guard.mPartner = nullptr;
    uint8_t bytes[3] = {};
    String first, second, third;
    Matrix4x4 matrix;
    EXPECT_TRUE(stream.ReadBytes(bytes, 3));
    EXPECT_TRUE(stream.ReadString(first));
    EXPECT_TRUE(stream.ReadString(second));
    EXPECT_TRUE(stream.ReadString(third));
    EXPECT_TRUE(stream.ReadMatrix(matrix));
    CoreObject* record = stream.ReadObjectId();
    ASSERT_EQ(record, &guard);
    RttiCast<StateObject>(record)->LoadState(stream);
    EXPECT_EQ(stream.ReadObjectId(), nullptr);
    EXPECT_EQ(stream.ReadObjectId(), &plain);
    EXPECT_FALSE(stream.HasReadFailed());
    EXPECT_EQ(stream.GetReadPosition(), stream.GetSize());

    EXPECT_EQ(std::memcmp(bytes, head, 3), 0);
    EXPECT_STREQ(first.GetText(), "alpha");
    EXPECT_STREQ(second.GetText(), "beta");
    EXPECT_STREQ(third.GetText(), "alpha");
    EXPECT_EQ(guard.mValue, 41);
    EXPECT_EQ(guard.mPartner, &plain);
    // The transform keeps rows 0 to 3 and comes back affine.
    Matrix4x4 expected = SomeTransform();
    for (int r = 0; r < 4; ++r)
    {
        SCOPED_TRACE(r);
        for (int c = 0; c < 3; ++c)
        {
            EXPECT_EQ(matrix[4 * r + c], expected[4 * r + c]);
        }
        EXPECT_EQ(matrix[4 * r + 3], r == 3 ? 1.0f : 0.0f);
    }
}

TEST(CheckpointStream, OnlyObjectsWhoseStateWasWrittenAreContained)
{
    FxCounter referred("Referred");
    FxCounter saved("Saved");
    CheckpointStream stream;
    EXPECT_FALSE(stream.ContainsObject(&saved));
    stream.WriteObjectId(&referred);
    stream.RegisterObject(&saved);
    stream.RegisterObject(nullptr);
    EXPECT_FALSE(stream.ContainsObject(&referred));
    EXPECT_TRUE(stream.ContainsObject(&saved));
    EXPECT_FALSE(stream.ContainsObject(nullptr));
    EXPECT_EQ(referred.mSaves, 0);
    EXPECT_EQ(saved.mSaves, 1);
    // The null record is its four zero bytes and nothing more.
    ASSERT_EQ(stream.GetSize(), 4 + 4 + 8 + 4);
    const uint8_t zero[4] = {};
    EXPECT_EQ(std::memcmp(stream.GetBytes() + 16, zero, 4), 0);
}

TEST(CheckpointStream, SpoiltReadsAreReportedAndChangeNothing)
{
    enum class Read
    {
        Bytes,
        Text,
        Transform,
        Object
    };
    struct Case
    {
        const char* mName;
        int mBytesWritten;
        uint32_t mWord;
        Read mRead;
        const char* mReport;
    };
    const Case cases[] = {
        {"a word from three bytes", 3, 0, Read::Bytes, "Corrupt save game"},
        {"a string from three bytes", 3, 0, Read::Text, "Corrupt save game"},
        {"a string index past the table", 4, 1, Read::Text, "Corrupt save game, String does not exist!"},
        {"a negative string index", 4, 0xffffffffu, Read::Text, "Corrupt save game, String does not exist!"},
        {"a transform from 44 bytes", 44, 0, Read::Transform, "Corrupt save game"},
        {"an object from two bytes", 2, 0, Read::Object, "Corrupt save game"},
        {"an object past the table", 4, 2, Read::Object, "Corrupt save game, ObjectID does not exist!"},
        {"a state object id of another stream", 4, 0x80000001u, Read::Object, "ObjectID does not exist!"},
    };
    FxItem known("Known");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        SystemReportCapture capture;
        CheckpointStream stream;
        stream.WriteString(String("only"));
        stream.WriteObjectId(&known);
        int start = stream.GetSize();
        ASSERT_TRUE(stream.SetReadPosition(start));
        uint8_t raw[48] = {};
        std::memcpy(raw, &c.mWord, sizeof c.mWord);
        stream.WriteBytes(raw, c.mBytesWritten);

        uint32_t word = 0x5a5a5a5au;
        String text("untouched");
        Matrix4x4 matrix = SomeTransform();
        switch (c.mRead)
        {
            case Read::Bytes:
                EXPECT_FALSE(stream.ReadBytes(&word, 4));
                break;
            case Read::Text:
                EXPECT_FALSE(stream.ReadString(text));
                break;
            case Read::Transform:
                EXPECT_FALSE(stream.ReadMatrix(matrix));
                break;
            case Read::Object:
                EXPECT_EQ(stream.ReadObjectId(), nullptr);
                break;
        }
        EXPECT_TRUE(stream.HasReadFailed());
        EXPECT_EQ(stream.GetReadPosition(), start);
        EXPECT_EQ(word, 0x5a5a5a5au);
        EXPECT_STREQ(text.GetText(), "untouched");
        EXPECT_TRUE(Matrix4x4::Equals(matrix, SomeTransform()));
        ASSERT_EQ(capture.Reports().size(), 1u);
        EXPECT_TRUE(SystemReportCapture::Contains(c.mReport)) << capture.Reports()[0];

        // The stream stays failed: later reads, even ones that would fit, read nothing and report nothing more.
        uint8_t byte = 0x33;
        EXPECT_FALSE(stream.ReadBytes(&byte, 1));
        EXPECT_EQ(byte, 0x33);
        EXPECT_EQ(capture.Reports().size(), 1u);
    }
}

TEST(CheckpointStream, CountsOfZeroOrLessReadNothing)
{
    CheckpointStream stream;
    WriteWord(stream, 5);
    uint32_t word = 9;
    EXPECT_TRUE(stream.ReadBytes(&word, 0));
    EXPECT_TRUE(stream.ReadBytes(&word, -4));
    EXPECT_EQ(word, 9u);
    EXPECT_EQ(stream.GetReadPosition(), 0);
    EXPECT_FALSE(stream.HasReadFailed());
}

TEST(CheckpointStream, AnObjectDestroyedSinceItWasWrittenReadsAsNull)
{
    auto* doomed = new FxItem("Doomed");
    CheckpointStream stream;
    stream.WriteObjectId(doomed);
    delete doomed;
    EXPECT_EQ(stream.ReadObjectId(), nullptr);
    // Not a fault of the checkpoint.
    EXPECT_FALSE(stream.HasReadFailed());
    EXPECT_EQ(stream.GetReadPosition(), 4);
}

TEST(CheckpointStream, TheCursorMovesOnlyInsideTheBytes)
{
    SystemReportCapture capture;
    CheckpointStream stream;
    WriteWord(stream, 1);
    EXPECT_TRUE(stream.SetReadPosition(4));
    EXPECT_TRUE(stream.SetReadPosition(0));
    EXPECT_TRUE(capture.Reports().empty());
    EXPECT_FALSE(stream.SetReadPosition(5));
    EXPECT_TRUE(stream.HasReadFailed());
    EXPECT_EQ(stream.GetReadPosition(), 0);
    EXPECT_EQ(capture.Reports().size(), 1u);
}
