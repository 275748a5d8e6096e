/*
 * Runs the memory card commands of MemoryCardInterface against fake cards and checks the answer,
 * the bytes left on the card and how many card operations were started. A test starts a command,
 * then drives it with Run, or with a loop of its own, until UpdateCmd stops answering 1; the
 * result and the card status are read after that. Records travel from a PlayerProfile through its
 * ProfileFile to the card, and the tests read them back through RecordOf, past the interface.
 * Profile and card are shared by the steps of a test, so the order of its commands matters.
 */
#include "game/profile/MemoryCardInterface.h"

#include "base/containers/Counted.h"
#include "base/files/File.h"
#include "base/files/FileSystem.h"
#include "base/files/MemoryCardDevice.h"
#include "game/profile/MemoryCardJob.h"
#include "game/profile/PlayerProfile.h"
#include "game/profile/PlayerProfileRecord.h"
#include "game/profile/ProfileFile.h"
#include "host/system/HostSystem.h"
#include "tests/game/profile/ProfileCardFixture.h"
#include "tests/support/MemoryFileDevice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace ProfileRecordLayout;

namespace
{
// The second argument is the profile's kind. It is 1 for every profile made here, so a listing
// shows them after SetProfileFilter(1).
Counted<PlayerProfile> MakeProfile(const char* name)
{
    Counted<PlayerProfile> profile(new PlayerProfile());
    profile->Initialize(String(name), 1);
    return profile;
}

// Takes the record straight out of a save's bytes without looking at the header's contents or the
// digest. A file too short to hold header and record gives a default record, so the copy stays
// inside the string.
PlayerProfileRecord RecordOf(const std::string& file)
{
    PlayerProfileRecord record;
    if (file.size() >= size_t(ProfileFile::kHeaderSize + kSize))
    {
        std::memcpy(record.GetBytes(), file.data() + ProfileFile::kHeaderSize, kSize);
    }
    return record;
}

class MemoryCardInterfaceTest : public ProfileCardTest
{
protected:
    // A save's directory and the profile file inside it carry the same name, which is derived from
    // the profile's name.
    std::string ProfilePath(const char* name) const { return SaveDirectory(name) + "/" + SaveDirectory(name); }

    // Creates a save for the profile and binds the profile to it.
    void Create(MemoryCardInterface& cards, PlayerProfile& profile)
    {
        // The false flag refuses an existing save, so a test can use this helper once per name on
        // a card; a second use would end with -4.
        cards.CreateProfileCmd(&profile, false);
        ASSERT_EQ(Run(cards), 0);
        ASSERT_EQ(cards.GetProfileCmdResult(), 1);
    }
};

TEST_F(MemoryCardInterfaceTest, AProfileIsCreatedListedLoadedSavedAndDeletedStepByStep)
{
    // Every card command stays busy for a poll more than it must.
    mCards->SetDelay(1);
    // Each command below builds on what the one before left on the card, so the steps cannot be
    // reordered.
    MemoryCardInterface cards;
    Counted<PlayerProfile> profile = MakeProfile("Tester");
    profile->GetRecord()->SetPassword(String("secret"));
    profile->GetRecord()->SetInt(kServerPort, 4242);

    int frames = 0;
    cards.CreateProfileCmd(profile.Get(), false);
    EXPECT_EQ(Run(cards, &frames), 0);
    EXPECT_EQ(cards.GetProfileCmdResult(), 1);
    EXPECT_EQ(cards.GetMemCardStatus(), 1);
    // The frame count shows that the work is spread over polls: a creation that blocked until it
    // was done would finish in a few frames.
    EXPECT_GT(frames, 30);
    std::string directory = SaveDirectory("Tester");
    EXPECT_EQ(directory, "BEGQWT-6183026426F61");
    std::string file = ReadCardFile(directory + "/" + directory);
    // 1380 bytes are 12 of header, 1352 of record (offsets 12 to 1363) and 16 of digest (1364 to
    // 1379). Other tests here use these offsets as plain numbers.
    ASSERT_EQ(file.size(), 1380u);
    // The length 12 is given explicitly because the header ends in zero bytes, at which a plain C
    // string would stop. The bytes 02 01 are the version in little-endian order: 0x0102 = 258.
    EXPECT_EQ(file.substr(0, 12), std::string("DVM_PP__\x02\x01\x00\x00", 12));
    EXPECT_STREQ(RecordOf(file).GetPassword().GetText(), "secret");
    EXPECT_EQ(ReadCardFile(directory + "/icon.sys").size(), 964u);
    EXPECT_EQ(ReadCardFile(directory + "/static.icn"), "static icon");
    EXPECT_EQ(ReadCardFile(directory + "/copying.icn"), "copying icon");
    EXPECT_EQ(ReadCardFile(directory + "/deleting.icn"), "deleting icon");
    ASSERT_NE(profile->GetFile(), nullptr);
    // The file works on the profile's own record, not on a copy, so what the game changes in the
    // record is what the next save writes.
    EXPECT_EQ(profile->GetFile()->GetRecord(), profile->GetRecord());

    // The filter is set before the listing starts; with none set, a profile of kind 1 is not
    // listed.
    cards.SetProfileFilter(1);
    cards.LoadProfilesCmd();
    EXPECT_EQ(Run(cards), 0);
    EXPECT_EQ(cards.GetProfileCmdResult(), 1);
    ASSERT_EQ(cards.GetNumProfiles(), 1);
    EXPECT_STREQ(cards.GetProfileName(0).GetText(), "Tester");
    EXPECT_EQ(cards.GetTVRSPort(0), 4242);

    Counted<PlayerProfile> loaded(new PlayerProfile());
    loaded->Initialize(String(""), 1);
    // Besides copying the listed record, this ties the empty profile to the save it came from: the
    // SaveProfileCmd below lands in the same file without a create.
    EXPECT_TRUE(cards.UseProfile(0, loaded.Get()));
    EXPECT_STREQ(loaded->GetProfileName().GetText(), "Tester");
    loaded->GetRecord()->SetInt(kKills, 9);
    cards.SaveProfileCmd(loaded.Get());
    EXPECT_EQ(Run(cards), 0);
    EXPECT_EQ(cards.GetProfileCmdResult(), 1);
    EXPECT_EQ(RecordOf(ReadCardFile(directory + "/" + directory)).GetInt(kKills), 9);

    // The count is cleared in memory first, so the 9 seen after the load can only have come from
    // the card.
    loaded->GetRecord()->SetInt(kKills, 0);
    cards.LoadProfileCmd(loaded.Get());
    EXPECT_EQ(Run(cards), 0);
    EXPECT_EQ(cards.GetProfileCmdResult(), 1);
    EXPECT_EQ(loaded->GetRecord()->GetInt(kKills), 9);

    cards.DeleteProfileCmd(loaded.Get());
    EXPECT_EQ(Run(cards), 0);
    EXPECT_EQ(cards.GetProfileCmdResult(), 1);
    EXPECT_FALSE(CardFileExists(directory));
    // With no command left to run, UpdateCmd answers 0, the same as for a command that has just
    // ended.
    EXPECT_EQ(cards.UpdateCmd(), 0);
}

TEST_F(MemoryCardInterfaceTest, CreatingWhereTheSaveExistsEndsWithMinusFourAndWritesNothing)
{
    MemoryCardInterface cards;
    Counted<PlayerProfile> first = MakeProfile("Tester");
    Create(cards, *first);
    std::string before = ReadCardFile(ProfilePath("Tester"));
    // Forgets the operations of the first creation, so the write count below belongs to the
    // refused command alone.
    mCards->ClearStarted();

    Counted<PlayerProfile> second = MakeProfile("Tester");
    // This value differs from the stored save, so a write that slipped through would show in the
    // byte comparison as well as in the count.
    second->GetRecord()->SetInt(kKills, 5);
    cards.CreateProfileCmd(second.Get(), false);
    EXPECT_EQ(Run(cards), 0);
    EXPECT_EQ(cards.GetProfileCmdResult(), -4);
    EXPECT_EQ(mCards->CountStarted(HostCardWrite), 0);
    EXPECT_EQ(ReadCardFile(ProfilePath("Tester")), before);
    // A refused creation leaves the profile unbound; otherwise a later save would go into the
    // other profile's file.
    EXPECT_EQ(second->GetFile(), nullptr);
}

TEST_F(MemoryCardInterfaceTest, ASaveNeverOverwritesTheProfileOfAnotherNameWithTheSameId)
{
    // Another player's profile in the directory that "Tester" hashes to, as a second name with that id would leave.
    PlayerProfileRecord other;
    // The record is first saved as "Tester" so that the directory exists under that name. Only
    // then is it renamed, and its bytes are written over the file in place; saving it after the
    // rename would put it in another directory.
    other.Create(String("Tester"), 1);
    WriteSave(other);
    other.SetName(String("Someone"));
    other.SetInt(kKills, 44);
    uint8_t bytes[ProfileFile::kFileSize];
    BuildProfileFileBytes(other, bytes);
    {
        std::string path = std::string("mc00:") + ProfilePath("Tester");
        File file;
        // Opened without the create flag, since the file is already there and its whole length is
        // replaced.
        ASSERT_TRUE(file.Open(PathString(path.c_str()), FileModeWrite));
        ASSERT_TRUE(file.Write(bytes, sizeof(bytes)));
        ASSERT_TRUE(file.Close());
    }
    std::string before = ReadCardFile(ProfilePath("Tester"));
    mCards->ClearStarted();

    MemoryCardInterface cards;
    Counted<PlayerProfile> tester = MakeProfile("Tester");
    // The overwrite flag is set, yet the answer is -4: the flag covers a save of the same name,
    // and the name stored in the file is compared, not just the directory.
    cards.CreateProfileCmd(tester.Get(), true);
    EXPECT_EQ(Run(cards), 0);
    EXPECT_EQ(cards.GetProfileCmdResult(), -4);
    EXPECT_EQ(mCards->CountStarted(HostCardWrite), 0);
    EXPECT_EQ(ReadCardFile(ProfilePath("Tester")), before);

    // The same name overwrites, as the flag asks.
    WriteSave(RecordOf(before)); // restores nothing new; makes sure the icons are there
    // Puts a record named "Tester" back in the directory, so the same command with the same flag
    // now succeeds.
    PlayerProfileRecord mine;
    mine.Create(String("Tester"), 1);
    WriteSave(mine);
    cards.CreateProfileCmd(tester.Get(), true);
    EXPECT_EQ(Run(cards), 0);
    EXPECT_EQ(cards.GetProfileCmdResult(), 1);
}

// A save whose bytes are wrong (header or digest) is damaged: -2. So is one cut short anywhere: what a short read
// leaves never matches the header or the digest. The file is closed again and nothing of it reaches the record.
TEST_F(MemoryCardInterfaceTest, DamagedSavesLoadWithMinusTwoAndLeaveTheFileClosed)
{
    // mFlipped is the file offset of the byte to change, or -1 for none: 700 lies in the record
    // (12 to 1363), 1370 in the digest (1364 to 1379). mLength is the length kept; 1380 keeps the
    // whole file.
    const struct
    {
        const char* mWhat;
        int mVersion;
        int mFlipped;
        size_t mLength;
    } cases[] = {{"version 257", 257, -1, 1380},
                 {"a changed record byte", 258, 700, 1380},
                 {"a changed digest byte", 258, 1370, 1380},
                 {"empty", 258, -1, 0},
                 {"cut inside the header", 258, -1, 6},
                 {"cut after the header", 258, -1, 12},
                 {"cut inside the record", 258, -1, 600},
                 {"cut inside the digest", 258, -1, 1370}};
    // Every round writes to the same directory, so the card holds one save at a time and the
    // damaged count is 1 in each round instead of growing.
    for (const auto& c : cases)
    {
        PlayerProfileRecord record;
        record.Create(String("Tester"), 1);
        WriteSave(record, c.mVersion);
        std::string host = mCards->GetCardFolder(0, 0) + "/" + ProfilePath("Tester");
        std::string bytes = ReadCardFile(ProfilePath("Tester"));
        // One flipped bit is enough. It is done before the cut, while the string still has all
        // 1380 bytes and the offset is valid.
        if (c.mFlipped >= 0)
        {
            bytes[size_t(c.mFlipped)] ^= 0x40;
        }
        bytes.resize(c.mLength);
        {
            std::string path = std::string("mc00:") + ProfilePath("Tester");
            // The old file is deleted and a new one created, so the file ends exactly at mLength
            // with no tail of the old save behind it.
            ASSERT_TRUE(DeleteCardFile(ProfilePath("Tester")));
            File file;
            ASSERT_TRUE(file.Open(PathString(path.c_str()), FileModeWrite | FileModeCreate));
            ASSERT_TRUE(file.Write(bytes.data(), uint32_t(bytes.size())));
            ASSERT_TRUE(file.Close());
        }

        Counted<PlayerProfile> profile = MakeProfile("Tester");
        // A marker that the stored record does not have: if the load copied anything before
        // checking it, the 3 would be gone.
        profile->GetRecord()->SetInt(kKills, 3);
        ProfileFile stored;
        // The job is set up by hand, because the listing command answers 1 even for a damaged save
        // and would hide the -2. The record is only lent to the file, so it is detached again once
        // the job has ended, while both still exist.
        stored.LendRecord(profile->GetRecord());
        stored.UpdateFileId();
        stored.SetDevice(String("MC00:"));
        mCards->ClearStarted();
        MemoryCardJob::Start(&stored, MemoryCardJob::kLoad, 0);
        int32_t result = 0;
        // Update answers true while the job has work left; the poll between two calls lets the
        // fake card's pending command move on.
        while (MemoryCardJob::Update(&stored, result))
        {
            HostPoll();
        }
        stored.DetachRecord();
        EXPECT_EQ(result, -2) << c.mWhat;
        // Opens and closes must balance on the failing paths too, including the reads that come up
        // short.
        EXPECT_EQ(mCards->CountStarted(HostCardOpen), mCards->CountStarted(HostCardClose)) << c.mWhat;
        // Nothing of the damaged file reached the record.
        EXPECT_EQ(profile->GetRecord()->GetInt(kKills), 3) << c.mWhat;

        // The listing loads each save and puts a damaged one aside.
        MemoryCardInterface cards;
        cards.SetProfileFilter(1);
        cards.LoadProfilesCmd();
        EXPECT_EQ(Run(cards), 0) << c.mWhat;
        EXPECT_EQ(cards.GetProfileCmdResult(), 1) << c.mWhat;
        EXPECT_EQ(cards.GetNumProfiles(), 0) << c.mWhat;
        EXPECT_EQ(cards.GetDamagedCount(), 1) << c.mWhat;
        // A damaged save counts here although GetNumProfiles is 0, so a card with nothing but
        // damaged saves is not reported as empty.
        EXPECT_TRUE(cards.HasProfiles()) << c.mWhat;
    }
}

TEST_F(MemoryCardInterfaceTest, ListingKeepsTheFilteredKindAndPutsIncompleteSavesAside)
{
    PlayerProfileRecord one;
    one.Create(String("One"), 1);
    WriteSave(one);
    PlayerProfileRecord two;
    two.Create(String("Two"), 2);
    WriteSave(two);
    PlayerProfileRecord three;
    three.Create(String("Three"), 1);
    // The false leaves the save incomplete, which is why this profile is counted as damaged and
    // not listed, although its kind matches the filter.
    WriteSave(three, 258, false);
    // A 24-character name fills its field without a terminator.
    PlayerProfileRecord longName;
    longName.Create(String("ABCDEFGHIJKLMNOPQRSTUVWX"), 1);
    // The byte right behind the 24-character field is made a letter. A reader that looked for a
    // terminator instead of stopping at the field's length would return the name with a "Y" at its
    // end.
    longName.GetBytes()[kName + kNameLength] = 'Y';
    WriteSave(longName);

    MemoryCardInterface cards;
    // No filter is set yet, so neither kind is listed, but the incomplete save is still counted:
    // damage is reported whatever the filter.
    cards.LoadProfilesCmd();
    EXPECT_EQ(Run(cards), 0);
    ASSERT_EQ(cards.GetNumProfiles(), 0);
    EXPECT_EQ(cards.GetDamagedCount(), 1);
    EXPECT_TRUE(cards.HasProfiles());

    cards.SetProfileFilter(1);
    cards.LoadProfilesCmd();
    EXPECT_EQ(Run(cards), 0);
    // Of the four saves, "Two" is of the other kind and "Three" is incomplete, which leaves "One"
    // and the long name.
    ASSERT_EQ(cards.GetNumProfiles(), 2);
    // The order follows the card's directory, not the order of writing, so both orders are
    // accepted.
    std::string names = std::string(cards.GetProfileName(0).GetText()) + "," + cards.GetProfileName(1).GetText();
    EXPECT_TRUE(names == "One,ABCDEFGHIJKLMNOPQRSTUVWX" || names == "ABCDEFGHIJKLMNOPQRSTUVWX,One") << names;
    // Indexes outside the listing answer neutral values.
    for (int32_t index : {-1, 2, 1000})
    {
        EXPECT_STREQ(cards.GetProfileName(index).GetText(), "");
        EXPECT_STREQ(cards.GetPassword(index).GetText(), "");
        EXPECT_STREQ(cards.GetUniverseName(index).GetText(), "");
        EXPECT_STREQ(cards.GetTVRSDNS(index).GetText(), "");
        EXPECT_EQ(cards.GetTVRSPort(index), 0);
        Counted<PlayerProfile> profile = MakeProfile("X");
        EXPECT_FALSE(cards.UseProfile(index, profile.Get()));
    }
}

TEST_F(MemoryCardInterfaceTest, ARewriteKeepsTheCreationTimeAndASaveReplacedBehindTheGamesBackIsNotTouched)
{
    MemoryCardInterface cards;
    Counted<PlayerProfile> profile = MakeProfile("Tester");
    Create(cards, *profile);
    // Two saves are needed: the first rewrites the file an hour after its creation, and the second
    // would end with -3 if that rewrite had given the save a new creation time.
    for (int i = 0; i < 2; ++i)
    {
        mCards->SetNow(1700000000 + 3600 * (i + 1));
        profile->GetRecord()->SetInt(kKills, i + 1);
        cards.SaveProfileCmd(profile.Get());
        EXPECT_EQ(Run(cards), 0);
        EXPECT_EQ(cards.GetProfileCmdResult(), 1) << "save " << i;
    }

    // Deleted and written again from elsewhere: another creation time.
    std::string path = std::string("mc00:") + SaveDirectory("Tester") + "/";
    // The directory must be empty before it can be removed, so each icon file and then the profile
    // file are deleted first.
    for (const char* name : {"icon.sys", "static.icn", "copying.icn", "deleting.icn"})
    {
        ASSERT_TRUE(DeleteCardFile(SaveDirectory("Tester") + "/" + name));
    }
    ASSERT_TRUE(DeleteCardFile(ProfilePath("Tester")));
    ASSERT_TRUE(FileSystem::RemoveDirectory(PathString(path.c_str())));
    // The replacement has the same name, kind and directory as the original, so the creation time
    // is what tells the two saves apart.
    mCards->SetNow(1800000000);
    PlayerProfileRecord elsewhere;
    elsewhere.Create(String("Tester"), 1);
    elsewhere.SetInt(kKills, 77);
    WriteSave(elsewhere);
    std::string before = ReadCardFile(ProfilePath("Tester"));
    mCards->ClearStarted();

    profile->GetRecord()->SetInt(kKills, 3);
    cards.SaveProfileCmd(profile.Get());
    EXPECT_EQ(Run(cards), 0);
    // -3 means that the save on the card is no longer the one this profile was bound to. Nothing
    // is written, so the 77 kills stored from elsewhere survive.
    EXPECT_EQ(cards.GetProfileCmdResult(), -3);
    EXPECT_EQ(mCards->CountStarted(HostCardWrite), 0);
    EXPECT_EQ(ReadCardFile(ProfilePath("Tester")), before);
}

TEST_F(MemoryCardInterfaceTest, SavingTheControlsChangesOnlyTheControllerPartOfTheStoredRecord)
{
    MemoryCardInterface cards;
    Counted<PlayerProfile> profile = MakeProfile("Tester");
    Create(cards, *profile);
    std::string before = ReadCardFile(ProfilePath("Tester"));

    // Changed in memory only, outside the controller part; it must not reach the card with the
    // controls.
    profile->GetRecord()->SetInt(kKills, 50);
    profile->LoadControllerTemplate(String("singlehanded"));
    profile->SetYawSensitivity(0.9f);
    cards.SaveControlsCmd(profile.Get());
    EXPECT_EQ(Run(cards), 0);
    EXPECT_EQ(cards.GetProfileCmdResult(), 1);
    std::string after = ReadCardFile(ProfilePath("Tester"));
    ASSERT_EQ(after.size(), before.size());
    // Compares the record's bytes, 12 to 1363, except the controller part at 192 to 279. The
    // digest from 1364 on is left out because it changes with the controls.
    for (size_t i = 12; i < 1364; ++i)
    {
        if (i < 192 || i >= 280)
        {
            ASSERT_EQ(after[i], before[i]) << "byte " << i;
        }
    }
    // Without this check the loop above would also pass if the command had written nothing.
    EXPECT_NE(after.substr(192, 88), before.substr(192, 88));
    // File offset 192 is the 12-byte header plus the controller part's offset in the record, so
    // the same 88 bytes are compared in both places.
    EXPECT_EQ(std::memcmp(after.data() + 192, profile->GetRecord()->GetBytes() + kControllerPart, 88), 0);
    // The profile's own record is bound to its save again, and the stored one still loads.
    EXPECT_EQ(profile->GetFile()->GetRecord(), profile->GetRecord());
    cards.LoadProfileCmd(profile.Get());
    EXPECT_EQ(Run(cards), 0);
    EXPECT_EQ(cards.GetProfileCmdResult(), 1);
    // The stored count is still 0, not 50, and loading replaces the unsaved value in memory.
    EXPECT_EQ(profile->GetRecord()->GetInt(kKills), 0);
}

TEST_F(MemoryCardInterfaceTest, ACardThatKeepsChangingGivesMinusFour)
{
    // The scripted answers go 0, -1, 0, -1 and so on, so no two in a row agree and the card never
    // looks settled. The -4 is read from the card status, which is separate from the command's
    // result, where -4 means that a save exists.
    for (int i = 0; i < 20; ++i)
    {
        mCards->ScriptCardInfo(0, 0, i % 2 == 0 ? 0 : -1);
    }
    MemoryCardInterface cards;
    cards.BeginCmd(2, 0);
    EXPECT_EQ(Run(cards), 0);
    EXPECT_EQ(cards.GetMemCardStatus(), -4);
}

TEST_F(MemoryCardInterfaceTest, CardStatesAnswerTheirStatus)
{
    // The rows build on one another, since all of them change the same fake card: "no card" takes
    // out the card that "ready" used, and "unformatted" starts from the empty slot. Its RemoveCard
    // keeps the row working wherever it stands, so that call's result is ignored.
    const struct
    {
        const char* mWhat;
        void (*mPrepare)(HostFakeMemoryCards&);
        int32_t mStatus;
    } cases[] = {
        {"ready", [](HostFakeMemoryCards&) {}, 1},
        {"no card", [](HostFakeMemoryCards& cards) { (void)cards.RemoveCard(0, 0); }, -1},
        {"unformatted",
         [](HostFakeMemoryCards& cards)
         {
             (void)cards.RemoveCard(0, 0);
             (void)cards.InsertCard(0, 0, false);
         },
         -2},
    };
    for (const auto& c : cases)
    {
        c.mPrepare(*mCards);
        MemoryCardInterface cards;
        cards.BeginCmd(2, 0);
        EXPECT_EQ(Run(cards), 0) << c.mWhat;
        EXPECT_EQ(cards.GetMemCardStatus(), c.mStatus) << c.mWhat;
    }
}

TEST_F(MemoryCardInterfaceTest, AFullCardStillListsButRefusesANewSave)
{
    // The host is told to forget the old cards and the devices are unmounted before mCards is
    // replaced, because the assignment destroys the old object.
    HostSetMemoryCards(nullptr);
    FileSystem::UnmountAll();
    mCards = std::make_unique<HostFakeMemoryCards>(100 * 1024);
    HostSetMemoryCards(mCards.get());
    ASSERT_TRUE(mCards->InsertCard(0, 0, true));
    // UnmountAll also took away the device with the icon files, so both the card and the source
    // are mounted again.
    ASSERT_TRUE(FileSystem::Mount(String("mc00:"), new MemoryCardDevice(0, 0, PathString("mc00:")), false));
    auto* source = new MemoryFileDevice("source:");
    source->SetFile("memorycard/static.icn", "s");
    source->SetFile("memorycard/copying.icn", "c");
    source->SetFile("memorycard/deleting.icn", "d");
    ASSERT_TRUE(FileSystem::Mount(String("source:"), source, false));
    PlayerProfileRecord record;
    record.Create(String("One"), 1);
    WriteSave(record);

    MemoryCardInterface cards;
    cards.SetProfileFilter(1);
    cards.LoadProfilesCmd();
    EXPECT_EQ(Run(cards), 0);
    // The status -3 reports the full card while the command itself succeeds with 1: a lack of room
    // does not stop reading.
    EXPECT_EQ(cards.GetMemCardStatus(), -3);
    EXPECT_EQ(cards.GetProfileCmdResult(), 1);
    EXPECT_EQ(cards.GetNumProfiles(), 1);

    mCards->ClearStarted();
    Counted<PlayerProfile> profile = MakeProfile("Tester");
    cards.CreateProfileCmd(profile.Get(), false);
    EXPECT_EQ(Run(cards), 0);
    EXPECT_EQ(cards.GetProfileCmdResult(), -1);
    EXPECT_EQ(mCards->CountStarted(HostCardWrite), 0);
    // The refusal comes before anything is started, so no empty directory is left behind on the
    // full card.
    EXPECT_EQ(mCards->CountStarted(HostCardMakeDirectory), 0);
}

TEST_F(MemoryCardInterfaceTest, DeletingASaveThatLacksFilesDeletesWhatIsThere)
{
    MemoryCardInterface cards;
    Counted<PlayerProfile> profile = MakeProfile("Tester");
    Create(cards, *profile);
    std::string path = std::string("mc00:") + SaveDirectory("Tester") + "/";
    // One of the system's files and one icon are taken away; the delete must pass over them and
    // still remove the rest and the directory.
    ASSERT_TRUE(DeleteCardFile(SaveDirectory("Tester") + "/icon.sys"));
    ASSERT_TRUE(DeleteCardFile(SaveDirectory("Tester") + "/copying.icn"));
    cards.DeleteProfileCmd(profile.Get());
    EXPECT_EQ(Run(cards), 0);
    EXPECT_EQ(cards.GetProfileCmdResult(), 1);
    EXPECT_FALSE(CardFileExists(SaveDirectory("Tester")));
}

TEST_F(MemoryCardInterfaceTest, CommandsOfProfilesWithoutASaveOrWithARefusedStatus)
{
    MemoryCardInterface cards;
    EXPECT_EQ(cards.UpdateCmd(), 0);
    Counted<PlayerProfile> profile = MakeProfile("Tester");
    // No save yet: nothing to do, successfully.
    cards.LoadProfileCmd(profile.Get());
    EXPECT_EQ(Run(cards), 0);
    EXPECT_EQ(cards.GetProfileCmdResult(), 1);
    // Not a profile: refused with -1 and nothing queued.
    cards.SaveProfileCmd(nullptr);
    // The answer is there at once, without a run, because the command was turned down when it was
    // given.
    EXPECT_EQ(cards.GetProfileCmdResult(), -1);
    EXPECT_EQ(cards.UpdateCmd(), 0);

    Create(cards, *profile);
    (void)mCards->RemoveCard(0, 0);
    cards.SaveProfileCmd(profile.Get());
    // With the card gone a save ends the run itself with -1, while the load below ends it with 0;
    // both leave -1 as the profile result. Code that waits for a command therefore has to look at
    // both values.
    EXPECT_EQ(Run(cards), -1);
    EXPECT_EQ(cards.GetProfileCmdResult(), -1);
    cards.LoadProfileCmd(profile.Get());
    EXPECT_EQ(Run(cards), 0);
    EXPECT_EQ(cards.GetProfileCmdResult(), -1);
    // Failed commands must not leave a job behind.
    EXPECT_EQ(MemoryCardJob::IsRunning(), false);
}

TEST_F(MemoryCardInterfaceTest, ACopyWritesTheProfileAsANewSaveUnderItsCurrentName)
{
    MemoryCardInterface cards;
    Counted<PlayerProfile> profile = MakeProfile("Tester");
    Create(cards, *profile);
    // Only the record in memory is renamed; the profile is still bound to the "Tester" save, which
    // the copy has to leave as it was, with 0 kills.
    profile->GetRecord()->SetName(String("Copy"));
    profile->GetRecord()->SetInt(kKills, 8);
    cards.CopyProfileCmd(profile.Get());
    EXPECT_EQ(Run(cards), 0);
    EXPECT_EQ(cards.GetProfileCmdResult(), 1);
    EXPECT_EQ(RecordOf(ReadCardFile(ProfilePath("Copy"))).GetInt(kKills), 8);
    EXPECT_EQ(RecordOf(ReadCardFile(ProfilePath("Tester"))).GetInt(kKills), 0);
    // A second copy finds the save there.
    cards.CopyProfileCmd(profile.Get());
    EXPECT_EQ(Run(cards), 0);
    EXPECT_EQ(cards.GetProfileCmdResult(), -4);
}

// The game's card library works on a thread of its own; the commands then take more frames, and end as they would.
TEST_F(MemoryCardInterfaceTest, OnTheCardsWorkerThreadTheCommandsEndAsTheyWould)
{
    ASSERT_TRUE(mCards->SetWorkerThread(true));
    // The number of frames now depends on the thread's timing, so this loop is bounded by 30
    // seconds of real time.
    auto run = [](MemoryCardInterface& cards)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < end)
        {
            HostPoll();
            int answer = cards.UpdateCmd();
            // 1 means still working; every other answer ends the command and is handed to the
            // test.
            if (answer != 1)
            {
                return answer;
            }
            // Gives the worker thread time to finish its card command instead of spinning through
            // frames.
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        // Stands for running out of time; the tests expect 0, so a stuck command fails here rather
        // than hanging.
        return 99;
    };
    MemoryCardInterface cards;
    Counted<PlayerProfile> profile = MakeProfile("Tester");
    cards.CreateProfileCmd(profile.Get(), false);
    EXPECT_EQ(run(cards), 0);
    EXPECT_EQ(cards.GetProfileCmdResult(), 1);
    profile->GetRecord()->SetInt(kKills, 6);
    cards.SaveProfileCmd(profile.Get());
    EXPECT_EQ(run(cards), 0);
    EXPECT_EQ(cards.GetProfileCmdResult(), 1);
    cards.SetProfileFilter(1);
    cards.LoadProfilesCmd();
    EXPECT_EQ(run(cards), 0);
    ASSERT_EQ(cards.GetNumProfiles(), 1);
    Counted<PlayerProfile> loaded = MakeProfile("");
    EXPECT_TRUE(cards.UseProfile(0, loaded.Get()));
    EXPECT_EQ(loaded->GetRecord()->GetInt(kKills), 6);
    cards.DeleteProfileCmd(loaded.Get());
    EXPECT_EQ(run(cards), 0);
    EXPECT_EQ(cards.GetProfileCmdResult(), 1);
    EXPECT_FALSE(CardFileExists(SaveDirectory("Tester")));
}

// A save killed at any point of its writing leaves the old save or the new one on the card, never a torn file. Each
// round forks a child that starts the save, runs a number of frames of it, says so, and waits to be killed; the
// parent kills it by its process id and reads what the card holds.
TEST_F(MemoryCardInterfaceTest, AKilledSaveLeavesTheOldSaveOrTheNewOne)
{
    MemoryCardInterface cards;
    Counted<PlayerProfile> profile = MakeProfile("Tester");
    Create(cards, *profile);
    // A new save holds a new record; the profile's own is written by a save.
    profile->GetRecord()->SetInt(kKills, 1);
    // Makes the old save hold 1 kill, so it can be told from the child's save with 2.
    cards.SaveProfileCmd(profile.Get());
    ASSERT_EQ(Run(cards), 0);
    int sawOld = 0;
    int sawNew = 0;
    // The range must reach past the frame in which the new file takes its name. If a save came to
    // need more than 16 frames, sawNew would stay 0 and the test would fail.
    for (int frames = 1; frames <= 16; ++frames)
    {
        int channel[2];
        // The pipe is made before the fork so that both processes hold its ends.
        ASSERT_EQ(pipe(channel), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child works on its own copies of the profile and the interface but on the same card
        // folder, so the parent sees its effect on the card and not in its own record.
        if (child == 0)
        {
            close(channel[0]);
            profile->GetRecord()->SetInt(kKills, 2);
            cards.SaveProfileCmd(profile.Get());
            for (int frame = 0; frame < frames; ++frame)
            {
                HostPoll();
                (void)cards.UpdateCmd();
            }
            char done = 1;
            (void)!write(channel[1], &done, 1);
            // The child must not leave this branch: it would go on with the test as a second copy
            // and run the fixture's cleanup on the shared files.
            for (;;)
            {
                pause();
            }
        }
        // The child is killed and reaped on every way out of the round.
        struct Reaper
        {
            pid_t mChild;
            ~Reaper()
            {
                // SIGKILL cannot be caught, so the child gets no chance to finish or tidy up its
                // save. Waiting for it makes sure that it is gone before the card is read.
                kill(mChild, SIGKILL);
                waitpid(mChild, nullptr, 0);
            }
        };
        {
            Reaper reaper{child};
            // With the parent's write end closed, a child that dies early makes the read return 0
            // instead of blocking forever.
            close(channel[1]);
            char done = 0;
            ASSERT_EQ(read(channel[0], &done, 1), 1);
            close(channel[0]);
        }

        std::string file = ReadCardFile(ProfilePath("Tester"));
        ASSERT_EQ(file.size(), 1380u) << "killed after " << frames << " frames";
        uint8_t expected[ProfileFile::kFileSize];
        PlayerProfileRecord record = RecordOf(file);
        // The whole file is built anew from the record just read, so the comparison proves that
        // header and digest belong to that record, whichever of the two saves it is.
        BuildProfileFileBytes(record, expected);
        ASSERT_EQ(std::memcmp(file.data(), expected, sizeof(expected)), 0) << "killed after " << frames << " frames";
        int kills = record.GetInt(kKills);
        ASSERT_TRUE(kills == 1 || kills == 2) << kills;
        (kills == 1 ? sawOld : sawNew) += 1;

        // The save still lists and loads.
        cards.SetProfileFilter(1);
        cards.LoadProfilesCmd();
        ASSERT_EQ(Run(cards), 0);
        // Exactly one profile is listed, so anything the killed save may have left behind does not
        // show up as a second one.
        ASSERT_EQ(cards.GetNumProfiles(), 1);
        // Put the old save back for the next round.
        profile->GetRecord()->SetInt(kKills, 1);
        // This works even when the child's save took the old one's place, because a rewrite keeps
        // the creation time by which the parent's profile knows its save.
        cards.SaveProfileCmd(profile.Get());
        ASSERT_EQ(Run(cards), 0);
        ASSERT_EQ(cards.GetProfileCmdResult(), 1);
    }
    // Some rounds were killed before the new file took its name, and some after.
    EXPECT_GT(sawOld, 0);
    EXPECT_GT(sawNew, 0);
}
} // namespace
