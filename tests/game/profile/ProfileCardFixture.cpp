/*
 * Gives profile tests a clean host environment in which saves live on a fake memory card backed by
 * a host folder. SetUp and TearDown bracket each test, and the global product code, mount table
 * and card registration they change are put back or cleared afterwards. WriteSave and
 * DeleteCardFile go through the mounted "mc00:" device, while ReadCardFile and CardFileExists look
 * straight into the host folder, so a test can check what really reached the card. Run steps a
 * command between the two.
 */
#include "tests/game/profile/ProfileCardFixture.h"

#include "base/files/File.h"
#include "base/files/FileSystem.h"
#include "base/files/MemoryCardDevice.h"
#include "game/profile/MemoryCardInterface.h"
#include "game/profile/PlayerProfileRecord.h"
#include "game/profile/ProfileFile.h"
#include "host/iop/IopHost.h"
#include "host/system/GuestMemory.h"
#include "host/system/HostSystem.h"
#include "tests/support/MemoryFileDevice.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

void ProfileCardTest::SetUp()
{
    mSavedVersion = gApplicationVersion;
    gApplicationVersion.mProductCode = "GQWT-61830";
    gApplicationVersion.mRegionLetter = 'E';
    FileSystem::UnmountAll();
    IopStart(HostPtr);
    mCards = std::make_unique<HostFakeMemoryCards>();
    HostSetMemoryCards(mCards.get());
    ASSERT_TRUE(mCards->InsertCard(0, 0, true));
    ASSERT_TRUE(FileSystem::Mount(String("mc00:"), new MemoryCardDevice(0, 0, PathString("mc00:")), false));
    auto* source = new MemoryFileDevice("source:");
    source->SetFile("memorycard/static.icn", "static icon");
    source->SetFile("memorycard/copying.icn", "copying icon");
    source->SetFile("memorycard/deleting.icn", "deleting icon");
    ASSERT_TRUE(FileSystem::Mount(String("source:"), source, false));
}

void ProfileCardTest::TearDown()
{
    // The mounts go first, since the "mc00:" device works on the fake cards. The host then lets go
    // of its pointer before the cards it points to are destroyed.
    FileSystem::UnmountAll();
    HostSetMemoryCards(nullptr);
    mCards.reset();
    IopStop();
    gApplicationVersion = mSavedVersion;
}

// An answer of 1 means the command is still busy. The poll comes before the step, so work that
// completes in a poll is seen by UpdateCmd in the same frame. Frames count from 1, and the count
// is written only when the command ends; after 5000 busy frames it is left untouched.
int ProfileCardTest::Run(MemoryCardInterface& cards, int* frames)
{
    for (int frame = 1; frame <= 5000; ++frame)
    {
        HostPoll();
        int answer = cards.UpdateCmd();
        if (answer != 1)
        {
            if (frames)
            {
                *frames = frame;
            }
            return answer;
        }
    }
    return 99;
}

std::string ProfileCardTest::ReadCardFile(const std::string& path) const
{
    // Binary mode keeps the bytes as stored. A file that cannot be opened leaves the stream
    // failed, so both iterators are equal and the string comes out empty.
    std::ifstream in(mCards->GetCardFolder(0, 0) + "/" + path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool ProfileCardTest::CardFileExists(const std::string& path) const
{
    return std::filesystem::exists(mCards->GetCardFolder(0, 0) + "/" + path);
}

bool ProfileCardTest::DeleteCardFile(const std::string& path)
{
    FileDevice* device = FileSystem::FindDevice(String("mc00:"));
    return device && device->DeleteFile(PathString(("mc00:" + path).c_str()));
}

std::string ProfileCardTest::SaveDirectory(const char* name)
{
    return std::string(kPrefix) + GetProfileFileId(String(name)).GetText();
}

void ProfileCardTest::WriteSave(const PlayerProfileRecord& record, int version, bool withIconSys)
{
    std::string directory = std::string("mc00:") + SaveDirectory(record.GetName().GetText()) + "/";
    if (!FileSystem::DirectoryExists(PathString(directory.c_str())))
    {
        ASSERT_TRUE(FileSystem::CreateDirectory(PathString(directory.c_str())));
    }
    auto write = [&](const std::string& name, const void* bytes, uint32_t size)
    {
        File file;
        ASSERT_TRUE(file.Open(PathString((directory + name).c_str()), FileModeWrite | FileModeCreate));
        ASSERT_TRUE(file.Write(bytes, size));
        ASSERT_TRUE(file.Close());
    };
    uint8_t bytes[ProfileFile::kFileSize];
    BuildProfileFileBytes(record, bytes);
    // The version is stamped over bytes 8 to 11 after the record has been built, so a test can
    // plant a file of another version whose other bytes are unchanged. The copy uses the host's
    // byte order.
    const uint32_t stamped = uint32_t(version);
    std::memcpy(bytes + 8, &stamped, 4);
    // The profile file carries the same name as the directory that holds it.
    write(SaveDirectory(record.GetName().GetText()), bytes, sizeof(bytes));
    for (const char* icon : ProfileFile::kIconNames)
    {
        write(icon, "icon", 4);
    }
    if (withIconSys)
    {
        uint8_t iconSys[ProfileFile::kIconSysSize];
        BuildIconSys(record, iconSys);
        write("icon.sys", iconSys, sizeof(iconSys));
    }
}
