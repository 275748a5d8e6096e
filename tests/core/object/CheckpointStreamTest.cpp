/*
 * Exercises a byte stream that is written and then read back by the same object, with the writes
 * appending and a separate cursor moving through the reads. Strings and objects go in as 4-byte
 * numbers that refer to tables held by the stream, so the bytes alone are not enough to restore
 * them. RegisterObject writes an object's identifier and lets SaveState add its state; on the way
 * back the caller reads the identifier and calls LoadState itself. A failed read reports once,
 * changes neither target nor cursor, and stops later reads.
 */
#include "core/object/CheckpointStream.h"

#include "base/math/Matrix.h"
#include "core/object/StateObject.h"
#include "tests/core/ObjectTestClasses.h"
#include "tests/support/SystemReportCapture.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace
{
// A state object that keeps one number and a reference to another object, and counts its saves.
class FxCounter : public FxStateful
{
public:
    using FxStateful::FxStateful;

    // Writes eight bytes: the number, then the partner's identifier. LoadState has to read the
    // same fields in the same order, since the stream stores no field marks. The partner is merely
    // named here; its own state is not written.
    void SaveState(CheckpointStream& stream) override
    {
        ++mSaves;
        stream.WriteBytes(&mValue, sizeof mValue);
        stream.WriteObjectId(mPartner);
    }
    // Reads into locals and assigns the members at the end. If the number reads well but the
    // partner does not, the object keeps both old values rather than a mix. The single check at
    // the end is enough because a failed stream stays failed.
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
    // Shows whether the stream asked for the state: RegisterObject raises it, WriteObjectId does
    // not.
    int mSaves = 0;
};

// A state object whose record holds another's: its number, then the held object's record.
class FxHolder : public FxStateful
{
public:
    using FxStateful::FxStateful;

    // Registers the held object while this object's own record is still being written, so the held
    // record is nested in it. A null mHeld adds four zero bytes.
    void SaveState(CheckpointStream& stream) override
    {
        stream.WriteBytes(&mValue, sizeof mValue);
        stream.RegisterObject(mHeld);
    }

    int32_t mValue = 0;
    StateObject* mHeld = nullptr;
};

// Appends four bytes in the host's byte order, a handy way to move later offsets by a known
// amount.
void WriteWord(CheckpointStream& stream, uint32_t word)
{
    stream.WriteBytes(&word, sizeof word);
}

// Gives sixteen different non-zero values, 0.5 to 8.0, all exact in a float. Elements 3, 7, 11 and
// 15 are 2, 4, 6 and 8, so a matrix that comes back with 0, 0, 0 and 1 there shows that the stream
// dropped them.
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

// Mixes every kind of entry in one stream, because each read must use exactly as many bytes as its
// write for the next one to fit.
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
    // In order: three raw bytes, three string indices, the matrix, then the guard's identifier,
    // number and partner, and last the null and plain identifiers.
    EXPECT_EQ(stream.GetSize(), 3 + 3 * 4 + CheckpointStream::kMatrixSize + 4 + 4 + 4 + 4 + 4);
    // Three strings were written but "alpha" twice, and the repeat reuses its table entry.
    EXPECT_EQ(stream.GetStrings().GetCount(), 2);

    // Cleared so that the values checked at the end can come only from LoadState. The object
    // itself stays alive, since the stream hands back the same pointer and creates nothing.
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
    // The state follows straight after the identifier, so it has to be loaded before anything else
    // is read; skipping it would make the next ReadObjectId take the guard's number for an
    // identifier.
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
        // The fourth column is not stored but filled in on reading: 0 for rows 0 to 2 and 1 for
        // row 3, where the source held 2, 4, 6 and 8.
        EXPECT_EQ(matrix[4 * r + 3], r == 3 ? 1.0f : 0.0f);
    }
}

// Each record RegisterObject writes is spanned from its identifier to its state's end, a held record inside its
// holder's and after it in the list; a null record spans nothing; sections begin where they were marked.
TEST(CheckpointStream, RecordsAreSpannedWithHeldOnesInsideTheirHolders)
{
    // The layout is: word 0 to 4, holder's identifier 4 to 8, its number 8 to 12, held identifier
    // 12 to 16, held number 16 to 20, null partner 20 to 24, and the null record 24 to 28.
    FxCounter held("Held");
    FxHolder holder("Holder");
    holder.mHeld = &held;
    CheckpointStream stream;
    stream.MarkSection("first");
    WriteWord(stream, 7);
    stream.MarkSection("second");
    stream.RegisterObject(&holder);
    stream.RegisterObject(nullptr);
    // Two spans although RegisterObject ran three times, once of them from inside the holder's
    // SaveState; the null call adds bytes but no span.
    ASSERT_EQ(stream.GetRecords().GetCount(), 2);
    const CheckpointStream::RecordSpan& outer = stream.GetRecords()[0];
    const CheckpointStream::RecordSpan& inner = stream.GetRecords()[1];
    EXPECT_EQ(outer.mObject, &holder);
    EXPECT_EQ(outer.mId, CheckpointStream::kFirstStateObjectId);
    EXPECT_EQ(outer.mStart, 4);
    // Its identifier, its number, then the held record: an identifier, a number and the partner's (null) identifier.
    EXPECT_EQ(outer.mEnd, 4 + 4 + 4 + 4 + 4 + 4);
    EXPECT_EQ(inner.mObject, &held);
    // The holder gets its identifier before its SaveState runs, so the held object comes second.
    // The same order puts the outer span first in the list, although it is the last to end.
    EXPECT_EQ(inner.mId, CheckpointStream::kFirstStateObjectId + 1);
    EXPECT_EQ(inner.mStart, 12);
    EXPECT_EQ(inner.mEnd, outer.mEnd);
    EXPECT_EQ(stream.GetSize(), outer.mEnd + 4);
    ASSERT_EQ(stream.GetSections().GetCount(), 2);
    EXPECT_STREQ(stream.GetSections()[0].mName, "first");
    EXPECT_EQ(stream.GetSections()[0].mStart, 0);
    EXPECT_STREQ(stream.GetSections()[1].mName, "second");
    // Marking a section writes no bytes; it notes the current size, here the 4 of the word before
    // it.
    EXPECT_EQ(stream.GetSections()[1].mStart, 4);
}

// An identifier alone lets an object be found again but does not count as containing it. Code that
// decides whether to call LoadState can rely on this difference.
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
    // The null identifier comes after referred's four bytes, saved's four and saved's state of
    // eight, hence offset 16.
    EXPECT_EQ(std::memcmp(stream.GetBytes() + 16, zero, 4), 0);
}

// Each row damages one kind of read, by too few bytes or by a number outside the tables. All must
// behave alike: one report, and target and cursor as before.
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
        // Becomes the first four of the written bytes; the rest stay zero. In rows with fewer than
        // four bytes it is cut short and the read fails for lack of data.
        uint32_t mWord;
        Read mRead;
        const char* mReport;
        // For the two sentences of the system's own: the report exactly, up to the byte its second line names.
        const char* mExact;
    };
    const Case cases[] = {
        {"a word from three bytes", 3, 0, Read::Bytes, "Corrupt save game", nullptr},
        {"a string from three bytes", 3, 0, Read::Text, "Corrupt save game", nullptr},
        {"a string index past the table", 4, 1, Read::Text, "",
         "Corrupt save game, String does not exist!\nString index 1 at byte "},
        {"a negative string index", 4, 0xffffffffu, Read::Text, "",
         "Corrupt save game, String does not exist!\nString index -1 at byte "},
        {"a transform from 44 bytes", 44, 0, Read::Transform, "Corrupt save game", nullptr},
        {"an object from two bytes", 2, 0, Read::Object, "Corrupt save game", nullptr},
        {"an object past the table", 4, 2, Read::Object, "",
         "Corrupt save game, ObjectID does not exist!\nObjectID 0x00000002 at byte "},
        {"a state object id of another stream", 4, 0x80000001u, Read::Object, "",
         "Corrupt save game, ObjectID does not exist!\nObjectID 0x80000001 at byte "},
    };
    FxItem known("Known");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        SystemReportCapture capture;
        CheckpointStream stream;
        // Gives each table one entry, so index 0 and identifier 1 are valid and the rows' index 1
        // and identifier 2 are the first ones past the end.
        stream.WriteString(String("only"));
        stream.WriteObjectId(&known);
        int start = stream.GetSize();
        // Skips the two good entries, eight bytes in all, so the next read meets the spoilt bytes
        // first and the exact reports end in "at byte 8".
        ASSERT_TRUE(stream.SetReadPosition(start));
        uint8_t raw[48] = {};
        std::memcpy(raw, &c.mWord, sizeof c.mWord);
        stream.WriteBytes(raw, c.mBytesWritten);

        // The targets get recognisable values beforehand, so a read that fails halfway but has
        // already stored something is caught below.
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
        if (c.mExact != nullptr)
        {
            EXPECT_EQ(capture.Reports()[0], std::string("(Checkpoint) ") + c.mExact + std::to_string(start));
        }

        // The stream stays failed: later reads, even ones that would fit, read nothing and report nothing more.
        uint8_t byte = 0x33;
        EXPECT_FALSE(stream.ReadBytes(&byte, 1));
        EXPECT_EQ(byte, 0x33);
        EXPECT_EQ(capture.Reports().size(), 1u);
    }
}

// A count of zero or less succeeds without doing anything. Were -4 taken at face value, it could
// move the cursor backwards.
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

// The stream must notice that a listed object has gone instead of returning a dangling pointer.
// Unlike an unknown identifier, this counts as a good read: it gives null, moves the cursor past
// the four bytes and leaves the stream usable.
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

// Position 4 of 4 is allowed, as it is where the cursor stands once everything has been read.
// Position 5 is refused with a report, marks the stream as failed and leaves the cursor at 0.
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

// State objects count up from 0x80000001 and other objects from 1, each series on its own, and 0
// means null. The number is given at the first mention, whether by WriteObjectId or
// RegisterObject, and kept from then on.
TEST(CheckpointStream, IdentifiersCountUpInTwoSpacesByFirstReference)
{
    FxItem first("First");
    FxItem second("Second");
    FxCounter guard("Guard");
    FxCounter sentry("Sentry");
    CheckpointStream stream;
    struct Step
    {
        CoreObject* mObject;
        bool mRegister;
        uint32_t mId;
    };
    const Step steps[] = {
        {&guard, false, 0x80000001u}, {&first, false, 1},  {&guard, true, 0x80000001u}, {nullptr, false, 0},
        {&sentry, true, 0x80000002u}, {&second, false, 2}, {&first, false, 1},          {&sentry, false, 0x80000002u},
    };
    for (const Step& step : steps)
    {
        // The steps add different lengths, 4 bytes for an identifier and 12 for a registered
        // counter, so the place to look is noted before each one.
        const int start = stream.GetSize();
        if (step.mRegister)
        {
            stream.RegisterObject(RttiCast<StateObject>(step.mObject));
        }
        else
        {
            stream.WriteObjectId(step.mObject);
        }
        uint32_t id = 0;
        std::memcpy(&id, stream.GetBytes() + start, 4);
        EXPECT_EQ(id, step.mId) << (step.mObject != nullptr ? step.mObject->GetName().GetText() : "null");
    }
    EXPECT_EQ(stream.GetObjectCount(), 4);
    EXPECT_EQ(stream.FindObject(1), &first);
    EXPECT_EQ(stream.FindObject(2), &second);
    EXPECT_EQ(stream.FindObject(0x80000001u), &guard);
    EXPECT_EQ(stream.FindObject(0x80000002u), &sentry);
    // Takes the null number, the next unused one in each series, the value just below the second
    // series and the largest value of each. FindObject has to return null for them rather than
    // index out of its tables.
    for (uint32_t unknown : {0u, 3u, 0x80000000u, 0x80000003u, 0x7fffffffu, 0xffffffffu})
    {
        EXPECT_EQ(stream.FindObject(unknown), nullptr) << unknown;
    }
    // Each object's state went in once, however often it was referred to.
    EXPECT_EQ(guard.mSaves, 1);
    EXPECT_EQ(sentry.mSaves, 1);
}

// A copy with other bytes looks up strings and objects in the tables of the stream it came from,
// but keeps a cursor and a failure state of its own.
TEST(CheckpointStream, ASpoiltCopyReadsAgainstTheOriginalsTables)
{
    FxItem plain("Plain");
    FxCounter guard("Guard");
    guard.mValue = 12;
    guard.mPartner = &plain;
    CheckpointStream stream;
    stream.WriteString(String("name"));
    stream.RegisterObject(&guard);
    ASSERT_EQ(stream.GetSize(), 16);

    // The partner's identifier (1) turned into one never handed out.
    std::vector<uint8_t> bytes(stream.GetBytes(), stream.GetBytes() + stream.GetSize());
    // The bytes are string index 0 to 4, guard's identifier 4 to 8, number 8 to 12 and partner 12
    // to 16. Changing byte 12 therefore spoils the partner and leaves everything before it
    // readable.
    bytes[12] = 7;
    std::unique_ptr<CheckpointStream> copy = stream.CopyWithBytes(bytes.data(), int(bytes.size()));
    // The copy does not claim the guard's record, even though its identifier still resolves to the
    // guard below.
    EXPECT_FALSE(copy->ContainsObject(&guard));
    guard.mValue = 0;
    guard.mPartner = nullptr;
    String text;
    EXPECT_TRUE(copy->ReadString(text));
    EXPECT_STREQ(text.GetText(), "name");
    {
        SystemReportCapture capture;
        ASSERT_EQ(copy->ReadObjectId(), &guard);
        guard.LoadState(*copy);
        EXPECT_TRUE(copy->HasReadFailed());
        EXPECT_TRUE(SystemReportCapture::Contains("ObjectID does not exist!"));
    }
    // The number 12 was read without trouble before the partner failed, so a 0 here proves that
    // LoadState held it back.
    EXPECT_EQ(guard.mValue, 0);

    // Read again from the start, the original gives the record back whole.
    stream.SetReadPosition(stream.GetSize());
    stream.StartReading();
    EXPECT_TRUE(stream.ReadString(text));
    ASSERT_EQ(stream.ReadObjectId(), &guard);
    guard.LoadState(stream);
    EXPECT_FALSE(stream.HasReadFailed());
    EXPECT_EQ(guard.mValue, 12);
    EXPECT_EQ(guard.mPartner, &plain);
}
