/*
 * Checks ArchiveDevice against archives made by ArchiveWriter, some of them spoilt by hand. Part
 * files are put on a device mounted as "cdrom0:", the archive is mounted over them as "appdir:",
 * and members are then read through File, FileSystem or the device itself. The part files must be
 * in place before the archive is mounted. An archive that is refused still mounts, but it has no
 * entries and leaves a report, which ReportCapture collects for the tests to compare.
 */
#include "base/files/ArchiveDevice.h"

#include "base/files/AliasDevice.h"
#include "base/files/File.h"
#include "base/files/IniFile.h"
#include "base/system/Heap.h"
#include "host/adapters/HostFolderDevice.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/MemoryFileDevice.h"
#include "tests/support/QuilletTestSupport.h"
#include "tools/archive/ArchiveWriter.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// Byte i is (7 * i + seed) % 251, so Pattern(3000, 2) begins 2, 9, 16. The pattern repeats after
// 251 bytes, which does not divide 2048, so data read from a wrong multiple of 2048 nearby does
// not match.
std::string Pattern(size_t size, int seed)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
    {
        bytes[i] = char((i * 7 + size_t(seed)) % 251);
    }
    return bytes;
}

// Reads four bytes, lowest first, by starting at the highest: 00 08 00 00 gives 2048. The cast to
// uint8_t keeps a byte above 127 from being sign-extended into the rest of the value. The caller
// sees to it that four bytes exist at the offset.
uint32_t GetU32(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
    {
        value = value << 8 | uint8_t(bytes[at + size_t(i)]);
    }
    return value;
}

// Overwrites four bytes in place, lowest first, so 1000 is stored as e8 03 00 00. The string is
// not grown, so all four must exist already.
void PutU32(std::string& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
    {
        bytes[at + size_t(i)] = char(value >> (8 * i));
    }
}

// Part 0 is "FILES.DAT" itself; part 1 is "FILES01.DAT".
std::string PartName(int part)
{
    return ArchiveWriter::GetPartPath("FILES.DAT", part);
}

// Reads a whole file through File.
std::string ReadAll(const char* path)
{
    File file(path, FileModeRead);
    if (!file.IsOpen())
    {
        // A failure is returned as text, so that a failed comparison in a test prints the reason.
        return "<not opened: " + std::string(file.GetLastError().GetText()) + ">";
    }
    std::string bytes(size_t(file.GetLength()), '\0');
    // An empty file has nothing to read and is a success, not an error.
    if (!bytes.empty() && !file.Read(bytes.data(), uint32_t(bytes.size())))
    {
        return "<not read: " + std::string(file.GetLastError().GetText()) + ">";
    }
    return bytes;
}

// The report must start with the refusal of this very archive; the phrase may stand anywhere in
// it, so tests can leave out the numbers that vary.
bool ReportedWith(const std::string& phrase)
{
    for (const std::string& report : ReportCapture::Reports())
    {
        if (report.find("(ArchiveDevice) Archive \"cdrom0:FILES.DAT\" refused: ") == 0 &&
            report.find(phrase) != std::string::npos)
        {
            return true;
        }
    }
    return false;
}

// "cdrom0:" is a memory device; the archive's part files are put on it and "appdir:" is mounted over them.
class ArchiveDeviceTest : public MountTableTest
{
protected:
    void SetUp() override
    {
        MountTableTest::SetUp();
        mDisc = new MemoryFileDevice("cdrom0:", "cdrom0:\\", true);
        ASSERT_TRUE(FileSystem::Mount("cdrom0:", mDisc, false));
    }

    // The index in the list is the part number. Files from an earlier, longer list stay on the
    // disc, so a test that wants a part to be missing has to delete it first.
    void PutParts(const std::vector<std::string>& parts)
    {
        for (size_t part = 0; part < parts.size(); ++part)
        {
            mDisc->SetFile(PartName(int(part)), parts[part]);
        }
    }

    // A build error fails the test but does not stop it, so tests that index the parts check their
    // count first.
    std::vector<std::string> Build(const ArchiveWriter& writer)
    {
        std::vector<std::string> parts;
        std::string error;
        EXPECT_TRUE(writer.Build(parts, error)) << error;
        return parts;
    }

    // A refused archive is mounted as well, which lets a test look into it afterwards. The mount
    // table owns the device.
    ArchiveDevice* MountArchive()
    {
        mArchive = new ArchiveDevice("cdrom0:FILES.DAT", "appdir:");
        EXPECT_TRUE(FileSystem::Mount("appdir:", mArchive, true));
        return mArchive;
    }

    ArchiveDevice* MountArchive(const ArchiveWriter& writer)
    {
        PutParts(Build(writer));
        return MountArchive();
    }

    ReportCapture mReports;
    // Borrowed from the mount table: valid while "cdrom0:" stays mounted.
    MemoryFileDevice* mDisc = nullptr;
    // Borrowed as well, and no longer valid once "appdir:" is unmounted.
    ArchiveDevice* mArchive = nullptr;
};

} // namespace

TEST_F(ArchiveDeviceTest, TheWriterLaysTheArchiveOutAsTheDeviceReadsIt)
{
    ArchiveWriter writer;
    writer.AddFile("B.txt", "bee");
    writer.AddFile("a\\X.bin", "x");
    std::vector<std::string> parts = Build(writer);
    ASSERT_EQ(parts.size(), 1u);
    const std::string& bytes = parts[0];
    // Names "a/x.bin", "b.txt" after two 16-byte entries.
    uint32_t directorySize = 2 * 16 + 8 + 6;
    // The header takes 24 bytes: directory size, entry count, part count in one byte, then zeros.
    // The directory is 2 * 16 bytes of entries plus "a/x.bin" and "b.txt" with their end bytes, 8
    // + 6, which makes 46.
    EXPECT_EQ(GetU32(bytes, 0), directorySize);
    EXPECT_EQ(GetU32(bytes, 4), 2u);
    EXPECT_EQ(uint8_t(bytes[8]), 1u);
    EXPECT_EQ(bytes.substr(9, 15), std::string(15, '\0'));
    // Sorted by name; members in the order added, each at a multiple of 2048.
    EXPECT_EQ(GetU32(bytes, 24), 1u);
    // b.txt was added first and takes 2048, the first multiple of 2048 past the directory; a/x.bin
    // follows at 4096, though its entry comes first.
    EXPECT_EQ(GetU32(bytes, 28), 4096u);
    // Name offsets count from the start of the directory, not of the file: the names begin at 32,
    // after the entries, and the second at 32 + 8 = 40.
    EXPECT_EQ(GetU32(bytes, 32), 32u);
    EXPECT_EQ(GetU32(bytes, 40), 3u);
    EXPECT_EQ(GetU32(bytes, 44), 2048u);
    EXPECT_EQ(GetU32(bytes, 48), 40u);
    EXPECT_EQ(bytes.substr(24 + 32, 14), std::string("a/x.bin\0b.txt\0", 14));
    EXPECT_EQ(bytes.substr(2048, 3), "bee");
    // The last member is not padded, so the file ends with its data.
    EXPECT_EQ(bytes.substr(4096), "x");

    EXPECT_EQ(ArchiveWriter::GetPartPath("disc/FILES.DAT", 1), "disc/FILES01.DAT");
    EXPECT_EQ(ArchiveWriter::GetPartPath("disc/FILES.DAT", 12), "disc/FILES12.DAT");
    // An empty result means refused: empty components, "." and ".." have no place in a member
    // name.
    for (const char* bad : {"", "/a", "a/", "a//b", "a/../b", "./a"})
    {
        EXPECT_EQ(ArchiveWriter::NormaliseName(bad), "") << bad;
    }
    ArchiveWriter refused;
    refused.AddFile("../outside", "x");
    std::string error;
    EXPECT_FALSE(refused.Build(parts, error));
    // The error quotes the name as it was added, since its normalised form is empty and would tell
    // nothing.
    EXPECT_NE(error.find("../outside"), std::string::npos);
}

TEST_F(ArchiveDeviceTest, MembersReadAsFilesOfTheirOwn)
{
    std::string map = Pattern(70000, 1);
    std::string text = Pattern(3000, 2);
    ArchiveWriter writer;
    writer.AddFile("Data/Map.BIN", map);
    writer.AddFile("text.txt", text);
    writer.AddFile("empty", "");
    MountArchive(writer);

    EXPECT_EQ(ReadAll("appdir:Data/Map.BIN"), map);
    EXPECT_EQ(ReadAll("APPDIR:data\\map.bin"), map);
    EXPECT_EQ(ReadAll("appdir:text.txt"), text);
    EXPECT_EQ(ReadAll("appdir:empty"), "");
    EXPECT_TRUE(FileSystem::FileExists("appdir:DATA/MAP.BIN"));
    EXPECT_EQ(FileSystem::GetFileSize("appdir:text.txt"), 3000);
    // Members are found by their full name, so neither a leading folder nor a longer name matches.
    EXPECT_FALSE(FileSystem::FileExists("appdir:data"));
    EXPECT_FALSE(FileSystem::FileExists("appdir:data/map.bin.x"));
    // A missing member and an empty one both give 0 here; FileExists tells them apart.
    EXPECT_EQ(FileSystem::GetFileSize("appdir:missing"), 0);

    // Two members open at once on the one part file: each keeps its own position.
    File a("appdir:data/map.bin", FileModeRead);
    File b("appdir:text.txt", FileModeRead);
    ASSERT_TRUE(a.IsOpen() && b.IsOpen());
    EXPECT_EQ(a.GetLength(), 70000u);
    // The reads of a and b are interleaved on purpose: if a member relied on where the part file
    // was left, each read would continue from the other's place.
    EXPECT_EQ(a.Seek(60000), 60000u);
    char chunk[100];
    ASSERT_TRUE(b.Read(chunk, 100));
    EXPECT_EQ(std::string(chunk, 100), text.substr(0, 100));
    ASSERT_TRUE(a.Read(chunk, 100));
    EXPECT_EQ(std::string(chunk, 100), map.substr(60000, 100));
    ASSERT_TRUE(b.Read(chunk, 100));
    EXPECT_EQ(std::string(chunk, 100), text.substr(100, 100));
    EXPECT_EQ(a.GetPos(), 60100u);

    // Seeking past the end stops at the size; a read past the end reads nothing and leaves the position.
    EXPECT_EQ(b.Seek(5000), 3000u);
    FileHandle handle = b.GetHandle();
    uint64_t position = 0;
    // At 2990 of 3000 there are 10 bytes left. A read of 11 is refused whole instead of being cut
    // short, and one of 10 fits exactly.
    ASSERT_EQ(mArchive->Seek(handle, 2990, position), FileResult::Ok);
    EXPECT_EQ(mArchive->Read(handle, chunk, 11), FileResult::PastEnd);
    ASSERT_EQ(mArchive->GetPos(handle, position), FileResult::Ok);
    EXPECT_EQ(position, 2990u);
    EXPECT_EQ(mArchive->Read(handle, chunk, 10), FileResult::Ok);
    EXPECT_EQ(std::string(chunk, 10), text.substr(2990));
    // A null buffer is accepted for a read of no bytes; for one byte it is an error.
    EXPECT_EQ(mArchive->Read(handle, nullptr, 0), FileResult::Ok);
    EXPECT_EQ(mArchive->Read(handle, nullptr, 1), FileResult::Failed);
    // The direct calls above used b's own handle, so b now stands at 3000 and even one byte is too
    // many.
    EXPECT_FALSE(b.Read(chunk, 1));
    EXPECT_EQ(b.GetLastError(), "Input past end of file");

    // Read only.
    File missing("appdir:nothing", FileModeRead);
    EXPECT_EQ(missing.GetLastError(), "Can't open File");
    File created("appdir:new.txt", FileModeCreate);
    EXPECT_EQ(created.GetLastError(), "Access Denied");
    File writing("appdir:text.txt", FileModeWrite);
    // An existing member opens for writing, and the refusal comes at the write; creating a new
    // file is refused at the open.
    ASSERT_TRUE(writing.IsOpen());
    EXPECT_FALSE(writing.Write("x", 1));
    EXPECT_EQ(mArchive->GetCapabilities(), FileCapabilityRead);
    EXPECT_FALSE(FileSystem::CreateDirectory("appdir:dir"));
    EXPECT_FALSE(mArchive->DeleteFile("appdir:text.txt"));
    EXPECT_EQ(ReadAll("appdir:text.txt"), text);
}

TEST_F(ArchiveDeviceTest, OpensTheCopyNearestAheadOfTheLastPositionSought)
{
    ArchiveWriter writer;
    // Two members share a name. In the order added, the first copy lies at 2048, the filler at
    // 4096, the second copy at 905216 and the tail at 907264. Sorted by name, the two copies are
    // entries 0 and 1, the filler is 2 and the tail 3.
    writer.AddFile("copy.bin", "first copy");
    writer.AddFile("filler.bin", Pattern(900000, 3));
    writer.AddFile("copy.bin", "second copy");
    writer.AddFile("tail.bin", Pattern(100000, 4));
    MountArchive(writer);
    ASSERT_EQ(mArchive->GetEntryCount(), 4);
    const ArchiveEntry& first = mArchive->GetEntry(0);
    const ArchiveEntry& second = mArchive->GetEntry(1);
    ASSERT_EQ(std::string(first.mName), "copy.bin");
    ASSERT_EQ(std::string(second.mName), "copy.bin");
    ASSERT_EQ(first.mOffset, 2048u);
    ASSERT_GT(second.mOffset, 900000u);
    ASSERT_LT(second.mOffset, 950000u);
    // The copies differ in length, 10 and 11 bytes; the size given here is that of the first.
    EXPECT_EQ(FileSystem::GetFileSize("appdir:copy.bin"), 10);

    // Reading a byte of another member moves the disc there.
    auto seekDiscTo = [&](const char* path, uint64_t position)
    {
        File file(path, FileModeRead);
        int index = std::string(path) == "appdir:filler.bin" ? 2 : 3;
        char byte;
        // Turns a position in the part file into one in the member: 500000 in the filler, which
        // starts at 4096, is 495904.
        file.Seek(position - mArchive->GetEntry(index).mOffset);
        ASSERT_TRUE(file.Read(&byte, 1));
        // The position kept is where the last read began, not where it ended, so the byte just
        // read does not count.
        ASSERT_EQ(mArchive->GetInnerPosition(), position);
    };
    // 500000 lies past the first copy and before the second, so the second is the nearest ahead.
    seekDiscTo("appdir:filler.bin", 500000);
    EXPECT_EQ(ReadAll("appdir:copy.bin"), "second copy");
    // The disc is now where that copy starts: it is taken again.
    EXPECT_EQ(mArchive->GetInnerPosition(), second.mOffset);
    EXPECT_EQ(ReadAll("appdir:copy.bin"), "second copy");
    // Behind both: the first of them.
    seekDiscTo("appdir:tail.bin", 950000);
    EXPECT_EQ(ReadAll("appdir:copy.bin"), "first copy");
    EXPECT_EQ(ReadAll("appdir:copy.bin"), "first copy");
    // 2048 + 4096 = 6144 is already past the start of the first copy, which leaves the second.
    seekDiscTo("appdir:filler.bin", first.mOffset + 4096);
    EXPECT_EQ(ReadAll("appdir:copy.bin"), "second copy");
}

TEST_F(ArchiveDeviceTest, ReadsMembersOfEveryPartFile)
{
    ArchiveWriter writer;
    writer.AddFileToPart("zero.bin", Pattern(5000, 4), 0);
    writer.AddFileToPart("one.bin", Pattern(100, 5), 1);
    writer.AddFileToPart("one-b.bin", Pattern(3000, 6), 1);
    writer.AddFileToPart("ten.bin", Pattern(10, 7), 10);
    std::vector<std::string> parts = Build(writer);
    // Parts 2 to 9 have no members but are still built, because the part number is the index in
    // the list.
    ASSERT_EQ(parts.size(), 11u);
    PutParts(parts);
    EXPECT_TRUE(mDisc->HasFile("FILES10.DAT"));
    MountArchive();
    EXPECT_EQ(mArchive->GetPartCount(), 11);
    EXPECT_EQ(ReadAll("appdir:zero.bin"), Pattern(5000, 4));
    EXPECT_EQ(ReadAll("appdir:one.bin"), Pattern(100, 5));
    EXPECT_EQ(ReadAll("appdir:one-b.bin"), Pattern(3000, 6));
    EXPECT_EQ(ReadAll("appdir:ten.bin"), Pattern(10, 7));

    // A member is handed to the I/O processor as its part file's handle and its offset there.
    File file("appdir:one-b.bin", FileModeRead);
    int nativeHandle = 0;
    int nativeOffset = 0;
    int mediaType = -1;
    ASSERT_TRUE(file.GetNativeFile(nativeHandle, nativeOffset, mediaType));
    EXPECT_EQ(nativeHandle, 100);
    // Later parts carry no header, so one.bin starts at 0 of part 1 and one-b.bin takes the next
    // multiple of 2048.
    EXPECT_EQ(nativeOffset, 2048);
    EXPECT_EQ(mediaType, 0);
}

TEST_F(ArchiveDeviceTest, ASinglePartArchiveIgnoresThePartByte)
{
    ArchiveWriter writer;
    writer.AddFile("a.bin", "alpha");
    std::vector<std::string> parts = Build(writer);
    // Byte 12 of an entry is its part number. With one part there is no choice to make, so a 7
    // there does no harm; in an archive of two parts such a number is refused, as the next test
    // shows.
    parts[0][24 + 12] = 7;
    PutParts(parts);
    MountArchive();
    EXPECT_EQ(ReadAll("appdir:a.bin"), "alpha");
}

TEST_F(ArchiveDeviceTest, RefusesAnIndexThatDoesNotFitItsData)
{
    // a.bin at 2048 and b.bin at 4096 of part 0, c.bin at 0 of part 1.
    ArchiveWriter writer(8192);
    writer.AddFile("a.bin", Pattern(1000, 1));
    writer.AddFile("b.bin", ::Pattern(3000, 2));
    writer.AddFile("c.bin", Pattern(10, 3));
    const std::vector<std::string> good = Build(writer);
    // b.bin ends at 7096, so c.bin would next go to 8192, the size given to the writer, and opens
    // part 1 instead.
    ASSERT_EQ(good.size(), 2u);
    ASSERT_EQ(good[0].size(), 7096u);
    const uint32_t directorySize = GetU32(good[0], 0);
    // Three entries of 16 bytes and three names of 6 bytes with their end: 48 + 18.
    ASSERT_EQ(directorySize, 66u);
    const size_t entryA = 24;
    const size_t entryB = 24 + 16;
    // Where the names start within the directory; adding the header's 24 bytes gives the place in
    // the file.
    const size_t names = 3 * 16;

    struct Case
    {
        const char* mName;
        // Changes a fresh copy of the good parts. Removing elements from the list stands for
        // missing files.
        std::function<void(std::vector<std::string>&)> mSpoil;
        const char* mReport;
    };
    // Some values are chosen to wrap in 32 bits. 0x10000001 entries of 16 bytes come to 16, which
    // would seem to fit 66 bytes, and 0xffffffff + 2048 comes to 2047, which would seem to lie
    // inside part 0. The checks must not be fooled by such sums. Other rows sit right on a limit:
    // a name offset of 66 is the first one outside the directory, 9 bytes are one too few for
    // c.bin, and part 2 is the first that two parts do not have.
    const Case cases[] = {
        {"empty file", [](auto& p) { p[0].clear(); }, "it is truncated: 0 bytes, shorter than its 24-byte header"},
        {"header cut", [](auto& p) { p[0].resize(23); }, "it is truncated: 23 bytes"},
        {"directory cut", [](auto& p) { p[0].resize(24 + 66 - 1); },
         "it is truncated: its directory of 66 bytes passes its end (89 bytes)"},
        {"directory size past the data", [](auto& p) { PutU32(p[0], 0, 0xfffffff0u); },
         "its directory of 4294967280 bytes passes its end (7096 bytes)"},
        {"entry count too large", [](auto& p) { PutU32(p[0], 4, 5); }, "5 entries do not fit its directory of 66"},
        {"entry count overflowing", [](auto& p) { PutU32(p[0], 4, 0x10000001u); }, "268435457 entries do not fit"},
        {"member past its part", [&](auto& p) { PutU32(p[0], entryB, 3001); },
         "entry 1 \"b.bin\" (3001 bytes at 4096) passes the end of part 0 (7096 bytes)"},
        {"offset past its part", [&](auto& p) { PutU32(p[0], entryA + 4, 0xfffff800u); },
         "entry 0 \"a.bin\" (1000 bytes at 4294965248) passes the end of part 0"},
        {"offset and size wrapping 32 bits", [&](auto& p) { PutU32(p[0], entryA, 0xffffffffu); },
         "entry 0 \"a.bin\" (4294967295 bytes at 2048) passes the end of part 0"},
        {"part file shorter than its member", [](auto& p) { p[1].resize(9); },
         "entry 2 \"c.bin\" (10 bytes at 0) passes the end of part 1 (9 bytes)"},
        {"name offset outside", [&](auto& p) { PutU32(p[0], entryB + 8, 66); },
         "the name of entry 1 (at 66) does not end inside its directory of 66 bytes"},
        {"name offset far outside", [&](auto& p) { PutU32(p[0], entryB + 8, 0xffffffffu); },
         "the name of entry 1 (at 4294967295) does not end inside"},
        {"last name without its end", [&](auto& p) { p[0][24 + 66 - 1] = 'x'; },
         "the name of entry 2 (at 60) does not end inside"},
        {"part index too large", [&](auto& p) { p[0][entryB + 12] = 2; }, "entry 1 \"b.bin\" is in part 2 of 2"},
        {"names out of order", [&](auto& p) { p[0][24 + names] = 'z'; }, "entry 1 \"b.bin\" is out of name order"},
        {"missing part file", [](auto& p) { p.resize(1); },
         "its part file \"cdrom0:FILES01.DAT\" cannot be opened (Can't open File)"},
        {"missing archive", [](auto& p) { p.clear(); }, "it cannot be opened (Can't open File)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        // The old archive goes first, so that it no longer holds the part files when they are
        // replaced. In the first round nothing is mounted there, and the result is ignored.
        FileSystem::Unmount("appdir:");
        // PutParts does not remove files, so without these two deletions the rows for missing
        // files would find those of the round before.
        mDisc->DeleteFile(("cdrom0:" + PartName(0)).c_str());
        mDisc->DeleteFile(("cdrom0:" + PartName(1)).c_str());
        std::vector<std::string> parts = good;
        c.mSpoil(parts);
        PutParts(parts);
        ReportCapture::Reports().clear();
        MountArchive();
        EXPECT_TRUE(ReportedWith(c.mReport))
            << (ReportCapture::Reports().empty() ? "no report" : ReportCapture::Reports().back());
        // One fault gives one report: checking stops at the first refusal.
        EXPECT_EQ(ReportCapture::Reports().size(), 1u);
        EXPECT_EQ(mArchive->GetInner(), nullptr);
        EXPECT_EQ(mArchive->GetEntryCount(), 0);
        // "Failed" comes from an archive that serves nothing; a good archive answers "Can't open
        // File" for a name it lacks.
        EXPECT_EQ(ReadAll("appdir:a.bin"), "<not opened: Failed>");
        FileHandle handle = 0;
        EXPECT_EQ(mArchive->Open("appdir:c.bin", FileModeRead, handle), FileResult::Failed);
        // A failed open has to overwrite the caller's handle, so that an old value is not taken
        // for an open file.
        EXPECT_EQ(handle, kNoFileHandle);
        EXPECT_FALSE(FileSystem::FileExists("appdir:c.bin"));
        // Every part file opened before the refusal was closed again, and the disc is no longer held.
        EXPECT_EQ(mDisc->GetOpenCount(), 0);
        // The one reference left is the mount table's.
        EXPECT_EQ(mDisc->GetRefCount(), 1);
    }

    // The unspoilt archive is taken.
    FileSystem::Unmount("appdir:");
    PutParts(good);
    ReportCapture::Reports().clear();
    MountArchive();
    EXPECT_TRUE(ReportCapture::Reports().empty());
    EXPECT_EQ(ReadAll("appdir:b.bin"), Pattern(3000, 2));
}

TEST_F(ArchiveDeviceTest, WithoutItsDeviceTheArchiveServesNothing)
{
    // This destroys the disc, so mDisc must not be used in the rest of the test.
    FileSystem::Unmount("cdrom0:");
    MountArchive();
    EXPECT_EQ(ReportCapture::Reports().back(),
              "(ArchiveDevice) Archive \"cdrom0:FILES.DAT\" refused: no device is mounted as \"cdrom0:\"");
    EXPECT_EQ(ReadAll("appdir:a.bin"), "<not opened: Failed>");
}

TEST_F(ArchiveDeviceTest, OverlappedReadsGoThroughThePartFile)
{
    std::string data = Pattern(6000, 9);
    ArchiveWriter writer;
    writer.AddFile("data.bin", data);
    MountArchive(writer);
    // Keeps reads on the disc running for a while, so that the first poll below can find one
    // unfinished.
    mDisc->SetBusyPolls(2);

    File file("appdir:data.bin", FileModeRead);
    ASSERT_TRUE(file.IsOpen());
    // The handle's own request.
    std::string buffer(1000, '\0');
    // A null request stands for the one built into the file's handle.
    ASSERT_TRUE(file.ReadNonBlocking(buffer.data(), 1000, 0, nullptr));
    // Starts as true to prove that the poll really writes its answer.
    bool done = true;
    uint32_t transferred = 0;
    // Polling without waiting succeeds even when the read is still running; only the done flag
    // tells the difference.
    ASSERT_TRUE(file.GetOverlappedResult(false, done, transferred, nullptr));
    EXPECT_FALSE(done);
    ASSERT_TRUE(file.GetOverlappedResult(true, done, transferred, nullptr));
    EXPECT_TRUE(done);
    EXPECT_EQ(transferred, 1000u);
    EXPECT_EQ(buffer, data.substr(0, 1000));
    // A collected read has moved the file's position by its length, so the next one goes on from
    // there.
    EXPECT_EQ(file.GetPos(), 1000u);
    // Once collected, the own request is gone: nothing is pending.
    ASSERT_TRUE(file.GetOverlappedResult(false, done, transferred, nullptr));
    EXPECT_TRUE(done);

    // A request of the caller's own.
    FileRequest request = nullptr;
    ASSERT_TRUE(file.CreateOverlappedRequest(request));
    ASSERT_TRUE(file.ReadNonBlocking(buffer.data(), 1000, 0x08100000, request));
    ASSERT_TRUE(file.GetOverlappedResult(true, done, transferred, request));
    EXPECT_TRUE(done);
    // A request of the caller's own also reads at the file's position, here the second thousand
    // bytes.
    EXPECT_EQ(buffer, data.substr(1000, 1000));
    EXPECT_TRUE(file.FreeOverlappedRequest(request));

    // Past the end nothing starts; a read left running is waited for by the close.
    EXPECT_EQ(mArchive->ReadNonBlocking(file.GetHandle(), buffer.data(), 4001, 0, nullptr), FileResult::PastEnd);
    ASSERT_TRUE(file.ReadNonBlocking(buffer.data(), 1000, 0, nullptr));
    // The buffer must outlive the close, because the running read still writes into it until then.
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(buffer, data.substr(2000, 1000));
}

TEST_F(ArchiveDeviceTest, PathsTimesAndListing)
{
    // Gives a fixed time, so the test can tell that a member's time is taken from the disc.
    class TimedDisc : public MemoryFileDevice
    {
    public:
        TimedDisc() : MemoryFileDevice("cdrom0:", "cdrom0:\\", true) {}
        int64_t GetCreationTime(const PathString&) override { return 123456; }
    };
    // The fixture's disc has to make room under the name "cdrom0:"; mDisc is then pointed at the
    // new one before it is used again.
    FileSystem::Unmount("cdrom0:");
    mDisc = new TimedDisc;
    ASSERT_TRUE(FileSystem::Mount("cdrom0:", mDisc, false));
    ArchiveWriter writer;
    writer.AddFile("Sound/Music/theme.vag", "music");
    writer.AddFile("top.ini", "x");
    MountArchive(writer);

    EXPECT_EQ(FileSystem::GetCreationTime("appdir:top.ini"), 123456);
    EXPECT_EQ(mArchive->GetModificationTime("appdir:top.ini"), 123456);
    // The time of the archive is given for members it has, not for just any name under "appdir:".
    EXPECT_EQ(FileSystem::GetCreationTime("appdir:other.ini"), -1);
    EXPECT_EQ(mArchive->GetAttributes("appdir:top.ini"), -1);
    EXPECT_TRUE(mArchive->IsPrimary());
    EXPECT_EQ(mArchive->GetSectorSize(), 1);

    PathString native;
    FileDevice* device = nullptr;
    ASSERT_TRUE(FileSystem::GetNativePath("appdir:top.ini", native, device));
    // A member's native name is the archive's own path with the member's name behind it.
    EXPECT_EQ(native, "cdrom0:FILES.DAT/top.ini");
    EXPECT_EQ(device, mArchive);
    PathString path;
    // The reverse mapping ignores the letter case of the archive's path and does not ask whether
    // the member exists.
    EXPECT_TRUE(mArchive->MakeDevicePath("CDROM0:files.dat/a/b.bin", path));
    EXPECT_EQ(path, "appdir:a/b.bin");
    // "FILES.DATA" begins with "FILES.DAT", but a separator has to follow the archive's name for
    // the path to lie within it.
    EXPECT_FALSE(mArchive->MakeDevicePath("cdrom0:FILES.DATA/b.bin", path));
    EXPECT_FALSE(mArchive->ResolvePath("cdrom0:top.ini", native));

    // Aliases onto the archive reach its members.
    ASSERT_TRUE(FileSystem::Mount("music:", new AliasDevice("appdir:Sound/Music/", "music:", false), false));
    // The alias turns this into "appdir:Sound/Music/Theme.vag", which the archive then looks up
    // without regard to case.
    EXPECT_EQ(ReadAll("music:Theme.vag"), "music");

    // The archive lists nothing.
    Array<FileInfo> files;
    Array<FileInfo> directories;
    FileSystem::ListDirectory("appdir:*.*", &files, &directories);
    EXPECT_EQ(files.GetCount(), 0);
    EXPECT_EQ(directories.GetCount(), 0);
    EXPECT_FALSE(FileSystem::DirectoryExists("appdir:Sound"));
}

// The archive as make_archive writes it, on a host folder standing in for the disc.
TEST(ArchiveDeviceOnHostFolder, ReadsSettingsFromAWrittenArchive)
{
    ReportCapture reports;
    // There is no fixture here, so the test empties the mount table itself, before and after.
    FileSystem::UnmountAll();
    HostTemporaryFolder folder;
    // With this small part size Big.bin goes to a second file, so the host folder has to serve
    // both.
    ArchiveWriter writer(4096);
    writer.AddFile("Game.ini", "[Audio]\nMaster Volume = 0.5\n");
    writer.AddFile("Levels/Big.bin", Pattern(10000, 1));
    std::string error;
    ASSERT_TRUE(writer.Write(folder.GetPath() + "/FILES.DAT", error)) << error;
    EXPECT_TRUE(folder.Exists("FILES01.DAT"));
    ASSERT_TRUE(FileSystem::Mount("cdrom0:", new HostFolderDevice(folder.GetPath(), "cdrom0:"), false));
    // The lower-case name must still find "FILES.DAT" in the host folder.
    ASSERT_TRUE(FileSystem::Mount("appdir:", new ArchiveDevice("cdrom0:files.dat", "appdir:"), false));

    IniFile settings;
    ASSERT_TRUE(settings.Load("appdir:game.ini"));
    ASSERT_TRUE(settings.SetSection("Audio", true));
    // The default of 1.0 differs from the stored 0.5, so a setting that was not found would show.
    EXPECT_EQ(settings.GetFloat("Master Volume", 1.0f, false), 0.5f);
    EXPECT_EQ(ReadAll("appdir:levels/big.bin"), Pattern(10000, 1));
    EXPECT_TRUE(reports.Reports().empty());
    // Unmounts while the folder still exists; it is destroyed at the end of this scope.
    FileSystem::UnmountAll();
}

namespace
{
// The archive on the disc as the game has it: part files on the disc folder, read through the file module. The disc
// device opens without waiting, so a file that is not there shows only when its length is asked for.
class ArchiveDeviceOnTheDiscTest : public QuilletLinkTest
{
protected:
    void SetUp() override
    {
        QuilletLinkTest::SetUp();
        // The part size is small enough to give a second part file, which one of the cases below
        // removes.
        ArchiveWriter writer(4096);
        writer.AddFile("a.bin", ::Pattern(3000, 1));
        writer.AddFile("b.bin", ::Pattern(3000, 2));
        std::string error;
        ASSERT_TRUE(writer.Write(mDisc.GetPath() + "/FILES.DAT", error)) << error;
        ASSERT_TRUE(mDisc.Exists("FILES01.DAT"));
    }

    ReportCapture mReports;
};
} // namespace

TEST_F(ArchiveDeviceOnTheDiscTest, AFileThatIsNotOnTheDiscIsSaidToBeMissing)
{
    struct Case
    {
        const char* mName;
        const char* mRemove;
        // Puts a FIFO under the name of the removed file: the name exists, but there is no regular
        // file behind it.
        bool mFifo;
        const char* mReport;
    };
    const Case cases[] = {
        {"part file", "FILES01.DAT", false, "its part file \"cdrom0:FILES01.DAT\" is missing"},
        {"archive", "FILES.DAT", false, "it is missing"},
        {"archive that is a FIFO", "FILES.DAT", true, "it is missing"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        // Holds the removed file's bytes, so that the end of the round can restore the archive for
        // the next case.
        std::string kept;
        ASSERT_TRUE(mDisc.ReadFile(c.mRemove, kept));
        ASSERT_EQ(unlink((mDisc.GetPath() + "/" + c.mRemove).c_str()), 0);
        // Makes the FIFO in the case that asks for it and passes at once in the others.
        ASSERT_TRUE(!c.mFifo || mDisc.MakeFifo(c.mRemove));
        ReportCapture::Reports().clear();
        ConsoleCapture console;
        ArchiveDevice* archive = new ArchiveDevice("cdrom0:FILES.DAT", "appdir:");
        ASSERT_TRUE(FileSystem::Mount("appdir:", archive, true));
        EXPECT_EQ(archive->GetInner(), nullptr);
        EXPECT_EQ(ReportCapture::Reports(),
                  std::vector<std::string>{"(ArchiveDevice) Archive \"cdrom0:FILES.DAT\" refused: " +
                                           std::string(c.mReport)});
        // The FIFO is refused at the open with a console line of its own, while a file that is
        // absent prints nothing. The archive reports both as missing.
        EXPECT_EQ(console.Take(),
                  c.mFifo ? "(Quillet) Refused open of \"\\FILES.DAT;1\": it is not a regular file\n" : "");
        ASSERT_TRUE(FileSystem::Unmount("appdir:"));
        // The FIFO has to go before the file is written back, or the bytes would be sent to it
        // instead of making a regular file.
        if (c.mFifo)
        {
            ASSERT_EQ(unlink((mDisc.GetPath() + "/" + c.mRemove).c_str()), 0);
        }
        ASSERT_TRUE(mDisc.WriteFile(c.mRemove, kept));
    }
}

// The archive holds its members too, so a directory within it may still be more than the heap can give: the archive is
// refused with a report and the program goes on. The files are sparse: only their headers take room.
TEST(ArchiveDeviceOnHostFolder, AnIndexTheHeapCannotHoldIsRefused)
{
    ReportCapture reports;
    FileSystem::UnmountAll();
    HostTemporaryFolder folder;
    ASSERT_TRUE(FileSystem::Mount("cdrom0:", new HostFolderDevice(folder.GetPath(), "cdrom0:"), false));

    // A directory larger than the arena; one that the heap can give, but whose entries it then cannot.
    const uint32_t tooLarge = uint32_t(Heap::GetArenaSize() + (16 << 20));
    // Rounded down to a multiple of 16, so that the directory is a whole number of entries. Each
    // entry then needs 24 bytes in memory, half as much again as on the disc: 1600 bytes of
    // directory hold 100 entries, which need 2400 bytes, more than the largest free block.
    const uint32_t largest = uint32_t(Heap::GetLargestFreeBlock() & ~size_t(15));
    struct Case
    {
        const char* mName;
        uint32_t mDirectorySize;
        std::string mReport;
    };
    const Case cases[] = {
        {"directory", tooLarge,
         "its directory of " + std::to_string(tooLarge) + " bytes is more than the heap can give ("},
        {"entries", largest,
         "its " + std::to_string(largest / 16) + " entries need " + std::to_string(size_t(largest / 16) * 24) +
             " bytes, more than the heap can give ("},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        std::string header(ArchiveDevice::kHeaderSize, '\0');
        PutU32(header, 0, c.mDirectorySize);
        // The count fills the directory completely, so it passes the check that the entries fit.
        PutU32(header, 4, c.mDirectorySize / ArchiveDevice::kEntrySize);
        header[8] = 1;
        ASSERT_TRUE(folder.WriteFile("FILES.DAT", header));
        // Grows the file with zeros to the size that the header promises. Without this the archive
        // would be refused as truncated before any memory was asked for.
        std::filesystem::resize_file(folder.GetPath() + "/FILES.DAT", ArchiveDevice::kHeaderSize + c.mDirectorySize);

        ReportCapture::Reports().clear();
        auto* archive = new ArchiveDevice("cdrom0:FILES.DAT", "appdir:");
        ASSERT_TRUE(FileSystem::Mount("appdir:", archive, true));
        // The phrases stop at the open bracket, since the amount that the heap can give is not
        // known in advance.
        EXPECT_TRUE(ReportedWith(c.mReport)) << (reports.Reports().empty() ? "no report" : reports.Reports().back());
        EXPECT_EQ(archive->GetInner(), nullptr);
        // A refusal after the directory was read must leave no half-made index behind.
        EXPECT_EQ(archive->GetEntryCount(), 0);
        // The directory is zeros: every entry would be named "".
        EXPECT_FALSE(FileSystem::FileExists("appdir:"));
    }
    FileSystem::UnmountAll();
}
