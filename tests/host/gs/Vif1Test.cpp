#include "tests/host/gs/GsPathFixture.h"
#include "tests/host/gs/GsTestSupport.h"

#include <gtest/gtest.h>

using namespace gstest;

namespace
{
constexpr uint32_t kFill = 0xDEADBEEF;
constexpr uint32_t kRecordCall = 4001;

struct ProgramStart
{
    uint32_t mTop;
    uint32_t mItop;
};
std::vector<ProgramStart> sStarts;

void RecordStart(Vu1& vu)
{
    sStarts.push_back({vu.GetTop(), vu.GetItop()});
}

// Instruction 0: the recording host call with the E bit; instruction 1: its delay slot.
void LoadRecordingProgram(Vu1& vu)
{
    Vu1::RegisterHostCall(kRecordCall, RecordStart);
    vu.SetInstruction(0, VuHostCallWord(kRecordCall), kVuUpperNop | kVuUpperEBit);
    vu.SetInstruction(1, kVuLowerNop, kVuUpperNop);
    sStarts.clear();
}

void FillData(Vu1& vu)
{
    for (uint32_t i = 0; i < kVu1DataQwords; ++i)
    {
        vu.Data(i) = {{kFill, kFill, kFill, kFill}};
    }
}

void ExpectQword(const Vu1& vu, uint32_t address, uint32_t x, uint32_t y, uint32_t z, uint32_t w)
{
    const Qword& q = vu.Data(address);
    EXPECT_EQ(q.w[0], x) << "x of " << address;
    EXPECT_EQ(q.w[1], y) << "y of " << address;
    EXPECT_EQ(q.w[2], z) << "z of " << address;
    EXPECT_EQ(q.w[3], w) << "w of " << address;
}

bool Feed(Path& path, const std::vector<uint32_t>& words)
{
    return path.vif1.Write(words.data(), words.size());
}

// Appends bytes to a word stream, little-endian, padded to a whole word.
void AppendBytes(std::vector<uint32_t>& words, const std::vector<uint8_t>& bytes)
{
    for (size_t i = 0; i < bytes.size(); i += 4)
    {
        uint32_t word = 0;
        for (size_t b = 0; b < 4 && i + b < bytes.size(); ++b)
        {
            word |= uint32_t(bytes[i + b]) << (8 * b);
        }
        words.push_back(word);
    }
}

struct UnpackCase
{
    const char* mName;
    uint32_t mCommand; // 0x60 | vn << 2 | vl
    bool mUnsigned;
    std::vector<uint8_t> mElement;
    uint32_t mExpected[4];
};

const UnpackCase kUnpackCases[] = {
    {"S-32", 0x60, false, {0xEF, 0xCD, 0xAB, 0x89}, {0x89ABCDEF, 0x89ABCDEF, 0x89ABCDEF, 0x89ABCDEF}},
    {"S-16 signed", 0x61, false, {0x01, 0x80}, {0xFFFF8001, 0xFFFF8001, 0xFFFF8001, 0xFFFF8001}},
    {"S-16 unsigned", 0x61, true, {0x01, 0x80}, {0x8001, 0x8001, 0x8001, 0x8001}},
    {"S-8 signed", 0x62, false, {0x80}, {0xFFFFFF80, 0xFFFFFF80, 0xFFFFFF80, 0xFFFFFF80}},
    {"S-8 unsigned", 0x62, true, {0x80}, {0x80, 0x80, 0x80, 0x80}},
    {"V2-32", 0x64, false, {1, 0, 0, 0, 0, 0, 0, 0x80}, {1, 0x80000000, 1, 0x80000000}},
    {"V2-16 signed", 0x65, false, {0xFF, 0x7F, 0x00, 0x80}, {0x7FFF, 0xFFFF8000, 0x7FFF, 0xFFFF8000}},
    {"V2-16 unsigned", 0x65, true, {0xFF, 0x7F, 0x00, 0x80}, {0x7FFF, 0x8000, 0x7FFF, 0x8000}},
    {"V2-8 signed", 0x66, false, {0x7F, 0xFF}, {0x7F, 0xFFFFFFFF, 0x7F, 0xFFFFFFFF}},
    {"V2-8 unsigned", 0x66, true, {0x7F, 0xFF}, {0x7F, 0xFF, 0x7F, 0xFF}},
    {"V3-32", 0x68, false, {1, 0, 0, 0, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, {1, 2, 0xFFFFFFFF, 0}},
    {"V3-16 signed", 0x69, false, {0xFF, 0xFF, 2, 0, 0, 0x80}, {0xFFFFFFFF, 2, 0xFFFF8000, 0}},
    {"V3-16 unsigned", 0x69, true, {0xFF, 0xFF, 2, 0, 0, 0x80}, {0xFFFF, 2, 0x8000, 0}},
    {"V3-8 signed", 0x6A, false, {0x80, 0x01, 0xFE}, {0xFFFFFF80, 1, 0xFFFFFFFE, 0}},
    {"V3-8 unsigned", 0x6A, true, {0x80, 0x01, 0xFE}, {0x80, 1, 0xFE, 0}},
    {"V4-32", 0x6C, false, {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0x80}, {1, 2, 3, 0x80000004}},
    {"V4-16 signed", 0x6D, false, {0, 0x80, 1, 0, 0xFF, 0x7F, 0xFF, 0xFF}, {0xFFFF8000, 1, 0x7FFF, 0xFFFFFFFF}},
    {"V4-16 unsigned", 0x6D, true, {0, 0x80, 1, 0, 0xFF, 0x7F, 0xFF, 0xFF}, {0x8000, 1, 0x7FFF, 0xFFFF}},
    {"V4-8 signed", 0x6E, false, {0x80, 0x7F, 0xFF, 0x00}, {0xFFFFFF80, 0x7F, 0xFFFFFFFF, 0}},
    {"V4-8 unsigned", 0x6E, true, {0x80, 0x7F, 0xFF, 0x00}, {0x80, 0x7F, 0xFF, 0}},
    // Five bits per colour, shifted to the top of a byte; the alpha bit becomes 0x80.
    {"V4-5 white", 0x6F, false, {0xFF, 0xFF}, {0xF8, 0xF8, 0xF8, 0x80}},
    {"V4-5 magenta", 0x6F, true, {0x1F, 0x7C}, {0xF8, 0, 0xF8, 0}},
    {"V4-5 green", 0x6F, false, {0xE0, 0x03}, {0, 0xF8, 0, 0}},
};

class Vif1Test : public testing::Test
{
protected:
    void SetUp() override
    {
        mPath = MakePath();
        FillData(mPath->vu1);
    }
    std::unique_ptr<Path> mPath;
    ReportCapture mReports;
};
} // namespace

// Three elements of every format, unpacked to 0x10.. and followed by a MARK: the elements widen as the table says,
// and the data is exactly as long as the format makes it (the MARK after it is decoded as a code).
TEST_F(Vif1Test, UnpackFormatTable)
{
    for (const UnpackCase& c : kUnpackCases)
    {
        SCOPED_TRACE(c.mName);
        mPath->vif1.Reset();
        FillData(mPath->vu1);
        std::vector<uint32_t> words = {0x01000404, (c.mCommand << 24) | (3 << 16) | (c.mUnsigned ? 0x4000u : 0) | 0x10};
        std::vector<uint8_t> bytes;
        for (int i = 0; i < 3; ++i)
        {
            bytes.insert(bytes.end(), c.mElement.begin(), c.mElement.end());
        }
        AppendBytes(words, bytes);
        words.push_back(0x07001234);
        ASSERT_TRUE(Feed(*mPath, words));
        for (uint32_t i = 0; i < 3; ++i)
        {
            ExpectQword(mPath->vu1, 0x10 + i, c.mExpected[0], c.mExpected[1], c.mExpected[2], c.mExpected[3]);
        }
        ExpectQword(mPath->vu1, 0x13, kFill, kFill, kFill, kFill);
        EXPECT_EQ(mPath->vif1.GetMark(), 0x1234u);
        EXPECT_TRUE(mPath->vif1.IsIdle());
    }
}

// NUM 0 means 256 quadwords; the addresses wrap at the end of the data memory.
TEST_F(Vif1Test, UnpackOf256WrapsAtTheEndOfMemory)
{
    std::vector<uint32_t> words = {0x01000404, 0x60000000 | 0x3F0};
    for (uint32_t i = 0; i < 256; ++i)
    {
        words.push_back(i);
    }
    ASSERT_TRUE(Feed(*mPath, words));
    EXPECT_TRUE(mPath->vif1.IsIdle());
    ExpectQword(mPath->vu1, 0x3F0, 0, 0, 0, 0);
    ExpectQword(mPath->vu1, 0x3FF, 15, 15, 15, 15);
    ExpectQword(mPath->vu1, 0x000, 16, 16, 16, 16);
    ExpectQword(mPath->vu1, 0x0EF, 255, 255, 255, 255);
    ExpectQword(mPath->vu1, 0x0F0, kFill, kFill, kFill, kFill);
}

// The mask: 2 bits per field, one row of four fields per quadword of the write cycle, the fourth row for the rest:
// 0 data, 1 the row register of the field, 2 the column register of the cycle's quadword, 3 the memory kept.
TEST_F(Vif1Test, MaskWithRowAndColumnRegisters)
{
    // Row 0: data, row, column, kept. Row 1: kept, column, row, data. Row 2: data. Row 3: row registers.
    uint32_t mask = (0u | 1u << 2 | 2u << 4 | 3u << 6) | (3u | 2u << 2 | 1u << 4 | 0u << 6) << 8 | 0x55u << 24;
    std::vector<uint32_t> words = {0x20000000, mask, 0x30000000, 100, 101, 102,        103,
                                   0x31000000, 200,  201,        202, 203, 0x01000808, 0x7C060000};
    for (uint32_t i = 0; i < 6; ++i)
    {
        words.insert(words.end(), {10 * i, 10 * i + 1, 10 * i + 2, 10 * i + 3});
    }
    ASSERT_TRUE(Feed(*mPath, words));
    const Vu1& vu = mPath->vu1;
    ExpectQword(vu, 0, 0, 101, 200, kFill);
    ExpectQword(vu, 1, kFill, 201, 102, 13);
    ExpectQword(vu, 2, 20, 21, 22, 23);
    ExpectQword(vu, 3, 100, 101, 102, 103);
    ExpectQword(vu, 4, 100, 101, 102, 103);
    ExpectQword(vu, 5, 100, 101, 102, 103);

    // The same UNPACK without the mask bit writes the data.
    words[13] = 0x6C060000;
    ASSERT_TRUE(Feed(*mPath, words));
    ExpectQword(vu, 0, 0, 1, 2, 3);
    ExpectQword(vu, 5, 50, 51, 52, 53);
}

// STMOD 1 adds the row registers to the data; STMOD 2 adds them and keeps the sums as the new rows. Masked fields
// take the row as it stands, without the addition.
TEST_F(Vif1Test, AdditionModes)
{
    std::vector<uint32_t> offset = {0x30000000, 100, 200, 300, 400, 0x05000001, 0x6C020000, 1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(Feed(*mPath, offset));
    ExpectQword(mPath->vu1, 0, 101, 202, 303, 404);
    ExpectQword(mPath->vu1, 1, 105, 206, 307, 408);
    EXPECT_EQ(mPath->vif1.GetRow(0), 100u);

    std::vector<uint32_t> difference = {0x05000002, 0x6C020010, 1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(Feed(*mPath, difference));
    ExpectQword(mPath->vu1, 0x10, 101, 202, 303, 404);
    ExpectQword(mPath->vu1, 0x11, 106, 208, 310, 412);
    EXPECT_EQ(mPath->vif1.GetRow(3), 412u);

    // Field w masked to the row: written as the row stands, and the row is not changed by it.
    std::vector<uint32_t> masked = {0x20000000, 0x40, 0x01000404, 0x7C010020, 1, 1, 1, 1};
    ASSERT_TRUE(Feed(*mPath, masked));
    ExpectQword(mPath->vu1, 0x20, 107, 209, 311, 412);
    EXPECT_EQ(mPath->vif1.GetRow(3), 412u);
    EXPECT_EQ(mPath->vif1.GetRow(0), 107u);
}

// Skipping write (cycle 4, write 2): two quadwords written, two skipped; every quadword comes from the data.
TEST_F(Vif1Test, SkippingWrite)
{
    std::vector<uint32_t> words = {0x01000204, 0x6C040010};
    for (uint32_t i = 1; i <= 4; ++i)
    {
        words.insert(words.end(), {i, i, i, i});
    }
    words.push_back(0x07000001);
    ASSERT_TRUE(Feed(*mPath, words));
    const Vu1& vu = mPath->vu1;
    ExpectQword(vu, 0x10, 1, 1, 1, 1);
    ExpectQword(vu, 0x11, 2, 2, 2, 2);
    ExpectQword(vu, 0x12, kFill, kFill, kFill, kFill);
    ExpectQword(vu, 0x13, kFill, kFill, kFill, kFill);
    ExpectQword(vu, 0x14, 3, 3, 3, 3);
    ExpectQword(vu, 0x15, 4, 4, 4, 4);
    ExpectQword(vu, 0x16, kFill, kFill, kFill, kFill);
    EXPECT_EQ(mPath->vif1.GetMark(), 1u);
}

// Filling write (cycle 2, write 4): the first two quadwords of each four come from the data, the others are filled
// (with the column register where the mask asks for it); six quadwords read only four elements.
TEST_F(Vif1Test, FillingWrite)
{
    // Mask row 2: x from the column register; everything else "data".
    std::vector<uint32_t> words = {0x30000000, 70, 71, 72,         73,       0x31000000, 80,
                                   81,         82, 83, 0x20000000, 2u << 16, 0x01000402, 0x7C060020};
    for (uint32_t i = 1; i <= 4; ++i)
    {
        words.insert(words.end(), {i, i, i, i});
    }
    words.push_back(0x07000002);
    ASSERT_TRUE(Feed(*mPath, words));
    const Vu1& vu = mPath->vu1;
    ExpectQword(vu, 0x20, 1, 1, 1, 1);
    ExpectQword(vu, 0x21, 2, 2, 2, 2);
    ExpectQword(vu, 0x22, 82, 71, 72, 73);
    ExpectQword(vu, 0x23, 70, 71, 72, 73);
    ExpectQword(vu, 0x24, 3, 3, 3, 3);
    ExpectQword(vu, 0x25, 4, 4, 4, 4);
    ExpectQword(vu, 0x26, kFill, kFill, kFill, kFill);
    EXPECT_EQ(mPath->vif1.GetMark(), 2u);
    EXPECT_TRUE(mPath->vif1.IsIdle());
}

// A filling write that reads nothing (cycle length 0) ends at once; the words after it are codes.
TEST_F(Vif1Test, FillingWriteWithoutInput)
{
    std::vector<uint32_t> words = {0x30000000, 5, 6, 7, 8, 0x01000100, 0x6C020000, 0x07000003};
    ASSERT_TRUE(Feed(*mPath, words));
    ExpectQword(mPath->vu1, 0, 5, 6, 7, 8);
    ExpectQword(mPath->vu1, 1, 5, 6, 7, 8);
    EXPECT_EQ(mPath->vif1.GetMark(), 3u);
}

// A stream of commands fed in two pieces cut at every word, and word by word, leaves VU1, the registers and GIF
// PATH2 exactly as fed in one piece: a command's data continues wherever the next piece starts.
TEST_F(Vif1Test, CommandsContinueAcrossPieces)
{
    std::vector<uint32_t> stream = {0x30000000, 1, 2, 3, 4, 0x01000404, 0x6A050040};
    AppendBytes(stream, {0x81, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0xF0});
    stream.insert(stream.end(), {0x4A020010, 0x11111111, 0x22222222, 0x33333333, 0x44444444, 0x00000000, 0x50000002,
                                 0x00008001, 0x10000000, 0x0000000E, 0,          0x12345,    0,          0x4C,
                                 0,          0x20000000, 0xABCD,     0x6D018050, 0xFFFF8000, 0x00020001, 0x07000077});

    auto run = [](const std::vector<std::vector<uint32_t>>& pieces)
    {
        auto path = MakePath();
        FillData(path->vu1);
        for (const auto& piece : pieces)
        {
            EXPECT_TRUE(path->vif1.Write(piece.data(), piece.size()));
        }
        return path;
    };
    auto whole = run({stream});
    ASSERT_TRUE(whole->vif1.IsIdle());
    ASSERT_EQ(whole->vif1.GetMark(), 0x77u);
    ASSERT_EQ(whole->recorder.Registers(GifPath::Path2).size(), 1u);

    auto same = [&](const Path& other)
    {
        EXPECT_EQ(std::memcmp(whole->vu1.GetDataMemory(), other.vu1.GetDataMemory(), kVu1DataQwords * 16), 0);
        for (uint32_t i = 0x10; i < 0x12; ++i)
        {
            EXPECT_EQ(whole->vu1.GetLower(i), other.vu1.GetLower(i));
            EXPECT_EQ(whole->vu1.GetUpper(i), other.vu1.GetUpper(i));
        }
        EXPECT_EQ(other.vif1.GetMask(), 0xABCDu);
        EXPECT_EQ(other.vif1.GetMark(), 0x77u);
        EXPECT_EQ(whole->recorder.Registers(GifPath::Path2), other.recorder.Registers(GifPath::Path2));
    };
    for (size_t cut = 1; cut < stream.size(); ++cut)
    {
        SCOPED_TRACE(cut);
        same(*run({std::vector<uint32_t>(stream.begin(), stream.begin() + cut),
                   std::vector<uint32_t>(stream.begin() + cut, stream.end())}));
    }
    std::vector<std::vector<uint32_t>> single;
    for (uint32_t word : stream)
    {
        single.push_back({word});
    }
    same(*run(single));
}

// Double buffering: BASE and OFFSET give the halves; each MSCAL hands TOPS to the program as TOP and switches to the
// other half; UNPACK with FLG lands in the half that TOPS names; OFFSET starts again from BASE. ITOP reaches the
// program at its start.
TEST_F(Vif1Test, DoubleBufferingAcrossProgramStarts)
{
    LoadRecordingProgram(mPath->vu1);
    std::vector<uint32_t> words = {0x03000000, 0x02000200, 0x04000007};
    for (uint32_t batch = 1; batch <= 3; ++batch)
    {
        if (batch == 3)
        {
            words.push_back(0x04000009);
        }
        words.insert(words.end(), {0x6C01C010, batch, batch, batch, batch, 0x14000000});
    }
    ASSERT_TRUE(Feed(*mPath, words));
    ExpectQword(mPath->vu1, 0x010, 3, 3, 3, 3);
    ExpectQword(mPath->vu1, 0x210, 2, 2, 2, 2);
    ASSERT_EQ(sStarts.size(), 3u);
    EXPECT_EQ(sStarts[0].mTop, 0u);
    EXPECT_EQ(sStarts[1].mTop, 0x200u);
    EXPECT_EQ(sStarts[2].mTop, 0u);
    EXPECT_EQ(sStarts[0].mItop, 7u);
    EXPECT_EQ(sStarts[1].mItop, 7u);
    EXPECT_EQ(sStarts[2].mItop, 9u);
    EXPECT_EQ(mPath->vif1.GetTops(), 0x200u);
    EXPECT_TRUE(mPath->vif1.GetDbf());
    EXPECT_EQ(mPath->registers.mVif1Stat & 0x80, 0x80u);

    // OFFSET clears DBF: the next batch goes to BASE again, whatever the last program was.
    std::vector<uint32_t> again = {0x03000100, 0x02000080, 0x6C01C000, 4, 4, 4, 4, 0x14000000, 0x6C01C000, 5, 5, 5, 5};
    ASSERT_TRUE(Feed(*mPath, again));
    ExpectQword(mPath->vu1, 0x100, 4, 4, 4, 4);
    ExpectQword(mPath->vu1, 0x180, 5, 5, 5, 5);
    EXPECT_EQ(sStarts.back().mTop, 0x100u);
    EXPECT_EQ(mPath->vif1.GetTops(), 0x180u);
}

// MPG writes instruction pairs from its address on, wrapping at the end of the micro memory; NUM 0 means 256.
TEST_F(Vif1Test, MpgWritesMicroMemory)
{
    std::vector<uint32_t> words = {0x4A0207FF, 0xA, 0xB, 0xC, 0xD};
    ASSERT_TRUE(Feed(*mPath, words));
    EXPECT_EQ(mPath->vu1.GetLower(0x7FF), 0xAu);
    EXPECT_EQ(mPath->vu1.GetUpper(0x7FF), 0xBu);
    EXPECT_EQ(mPath->vu1.GetLower(0), 0xCu);
    EXPECT_EQ(mPath->vu1.GetUpper(0), 0xDu);

    words = {0x4A000100};
    for (uint32_t i = 0; i < 512; ++i)
    {
        words.push_back(i);
    }
    words.push_back(0x07000005);
    ASSERT_TRUE(Feed(*mPath, words));
    EXPECT_EQ(mPath->vu1.GetLower(0x100), 0u);
    EXPECT_EQ(mPath->vu1.GetUpper(0x1FF), 511u);
    EXPECT_EQ(mPath->vif1.GetMark(), 5u);
}

// DIRECT hands its quadwords to GIF PATH2, also when they do not start on a quadword of the stream.
TEST_F(Vif1Test, DirectFeedsPath2)
{
    std::vector<uint32_t> words = {0x50000002, 0x00008001, 0x10000000, 0x0000000E, 0,
                                   0x00000042, 0,          0x4C,       0,          0x07000009};
    ASSERT_TRUE(Feed(*mPath, words));
    auto registers = mPath->recorder.Registers(GifPath::Path2);
    ASSERT_EQ(registers.size(), 1u);
    EXPECT_EQ(registers[0].first, 0x4Cu);
    EXPECT_EQ(registers[0].second, 0x42u);
    EXPECT_EQ(mPath->vif1.GetMark(), 9u);
    EXPECT_TRUE(mPath->vif1.EndTransfer());
}

struct BadCode
{
    const char* mName;
    uint32_t mCode;
};

// Commands outside the set, and the UNPACK formats that do not exist, stop the stream with a report.
TEST_F(Vif1Test, UnsupportedCodesStopTheStream)
{
    const BadCode kBad[] = {{"MSCALF", 0x15000000},   {"MSCNT", 0x17000000},      {"MSKPATH3", 0x06000000},
                            {"DIRECTHL", 0x51000001}, {"S-? format", 0x63010000}, {"V3-? format", 0x6B010000},
                            {"unknown", 0x3F000000}};
    for (const BadCode& bad : kBad)
    {
        SCOPED_TRACE(bad.mName);
        ReportCapture::Text().clear();
        uint32_t errors = mPath->vif1.GetErrorCount();
        std::vector<uint32_t> words = {bad.mCode, 0x07000001};
        EXPECT_FALSE(Feed(*mPath, words));
        EXPECT_EQ(mPath->vif1.GetErrorCount(), errors + 1);
        EXPECT_NE(ReportCapture::Text().find("VIF1:"), std::string::npos);
        EXPECT_TRUE(mPath->vif1.IsIdle());
    }
}

// A transfer that ends inside a command's data drops the command with a report; the next transfer starts afresh.
TEST_F(Vif1Test, TransferEndingInsideACommand)
{
    std::vector<uint32_t> words = {0x6C020000, 1, 2, 3};
    ASSERT_TRUE(Feed(*mPath, words));
    EXPECT_FALSE(mPath->vif1.IsIdle());
    EXPECT_EQ(mPath->registers.mVif1Stat & 3, 1u);
    EXPECT_FALSE(mPath->vif1.EndTransfer());
    EXPECT_NE(ReportCapture::Text().find("5 data words short"), std::string::npos);
    EXPECT_TRUE(mPath->vif1.IsIdle());
    ASSERT_TRUE(Feed(*mPath, {0x07000004}));
    EXPECT_EQ(mPath->vif1.GetMark(), 4u);
}

// FBRST: stall cancel (bit 3) clears the stall a fault left (the error bit of the status) and nothing else; reset
// (bit 0) puts every register back; force break and stop find nothing running. The next transfer is taken after a
// fault either way.
TEST_F(Vif1Test, FbrstCancelsAStallAndResets)
{
    constexpr uint32_t kErrorBit = 0x2000;
    ASSERT_TRUE(Feed(*mPath, {0x03000010, 0x02000020, 0x07000005}));
    EXPECT_FALSE(Feed(*mPath, {0x3F000000}));
    EXPECT_TRUE(mPath->vif1.IsStalled());
    EXPECT_EQ(mPath->registers.mVif1Stat & kErrorBit, kErrorBit);
    struct Step
    {
        const char* mName;
        uint32_t mValue;
        bool mStalled;
        uint32_t mBase;
    };
    const Step steps[] = {
        {"force break and stop", 0x6, true, 0x10}, {"stall cancel", 0x8, false, 0x10}, {"reset", 0x1, false, 0}};
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.mName);
        mPath->vif1.WriteFbrst(step.mValue);
        EXPECT_EQ(mPath->vif1.IsStalled(), step.mStalled);
        EXPECT_EQ(mPath->registers.mVif1Stat & kErrorBit, step.mStalled ? kErrorBit : 0u);
        EXPECT_EQ(mPath->vif1.GetBase(), step.mBase);
        EXPECT_EQ(mPath->vif1.GetMark(), step.mBase == 0 ? 0u : 5u);
    }
    EXPECT_TRUE(Feed(*mPath, {0x07000009}));
    EXPECT_EQ(mPath->vif1.GetMark(), 9u);
}

namespace
{
// A stream of random unpacks (every format, signedness, address and length, with or without the mask bit) between
// random cycle, mask, mode, row and column settings; mostly the plain settings that the bulk unpack serves.
std::vector<uint32_t> RandomUnpackStream(uint32_t seed)
{
    StreamRandom random(seed);
    auto next = [&random] { return random.Next(); };
    auto chance = [&random](uint32_t percent) { return random.Chance(percent); };
    std::vector<uint32_t> words;
    uint32_t cycle = 4;
    uint32_t write = 4;
    for (int command = 0; command < 60; ++command)
    {
        if (chance(20))
        {
            cycle = 1 + next() % 4;
            write = chance(50) ? cycle : 1 + next() % 4;
            words.push_back(0x01000000 | write << 8 | cycle);
        }
        if (chance(15))
        {
            words.push_back(0x20000000);
            words.push_back(chance(50) ? 0 : next());
        }
        if (chance(15))
        {
            words.push_back(0x05000000 | (chance(50) ? 0 : next() % 3));
        }
        if (chance(10))
        {
            words.push_back(chance(50) ? 0x30000000 : 0x31000000);
            for (int i = 0; i < 4; ++i)
            {
                words.push_back(next());
            }
        }
        // vn and vl: V4-5 is the only 5-bit format.
        uint32_t vn = next() % 4;
        uint32_t vl = vn == 3 ? next() % 4 : next() % 3;
        uint32_t masked = chance(30) ? 1 : 0;
        uint32_t count = 1 + next() % 40;
        words.push_back((0x60 | masked << 4 | vn << 2 | vl) << 24 | count << 16 | (next() % 2) << 14 | (next() % 1024));
        // A filling write (write length above cycle length) reads cycle-length elements of each write length.
        uint32_t read = write <= cycle ? count : count / write * cycle + std::min(count % write, cycle);
        uint32_t elementBytes = vl == 3 ? 2 : (vn + 1) * (32 >> vl) / 8;
        std::vector<uint8_t> bytes(read * elementBytes);
        for (uint8_t& b : bytes)
        {
            b = static_cast<uint8_t>(next());
        }
        AppendBytes(words, bytes);
    }
    return words;
}

// Feeds the stream in random pieces, so that elements and commands split across them.
void FeedInPieces(Path& path, const std::vector<uint32_t>& words, uint32_t seed)
{
    // Its own sequence, not the stream's: the pieces need not follow the commands.
    StreamRandom random(seed * 2654435761u + 1);
    size_t at = 0;
    while (at < words.size())
    {
        size_t piece = std::min<size_t>(words.size() - at, 1 + random.Next() % 37);
        ASSERT_TRUE(path.vif1.Write(words.data() + at, piece));
        at += piece;
    }
}
} // namespace

// The bulk unpack leaves in VU1 data memory, on random streams fed in random pieces, what the quadword-by-quadword
// write leaves.
TEST_F(Vif1Test, BulkUnpackWritesWhatTheGeneralWriteWrites)
{
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u})
    {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const std::vector<uint32_t> words = RandomUnpackStream(seed);
        std::unique_ptr<Path> general = MakePath();
        FillData(general->vu1);
        general->vif1.SetBulkUnpack(false);
        FeedInPieces(*general, words, seed);
        std::unique_ptr<Path> bulk = MakePath();
        FillData(bulk->vu1);
        ASSERT_TRUE(bulk->vif1.GetBulkUnpack());
        FeedInPieces(*bulk, words, seed);
        EXPECT_TRUE(bulk->vif1.IsIdle());
        for (uint32_t address = 0; address < kVu1DataQwords; ++address)
        {
            const Qword& expected = general->vu1.Data(address);
            const Qword& actual = bulk->vu1.Data(address);
            ASSERT_TRUE(std::equal(expected.w, expected.w + 4, actual.w)) << "quadword " << address;
        }
    }
}
