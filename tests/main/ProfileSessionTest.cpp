/*
 * Runs whole player sessions against a memory card kept in host folders and checks the files, the
 * counts and the reports they leave. A test sets up the card with UseCardFolders, opens a
 * ProfileSession on a MemoryCardInterface, and lets PlayLevel bind the profile, fill in the
 * statistics and end the level. LoadBack then reads the save through a fresh interface, so the
 * checks rest on what reached the card and not on the session's memory. Open has three outcomes
 * here: ready, without a profile when the save is damaged, and failed when the card cannot hold
 * one. The card, the mounts and the application version are process-wide, so SetUp and TearDown
 * have to stay in step.
 */
#include "main/ProfileSession.h"

#include "base/containers/Counted.h"
#include "base/files/FileSystem.h"
#include "base/files/MemoryCardDevice.h"
#include "base/system/ApplicationVersion.h"
#include "game/description/ActorStatistics.h"
#include "game/description/GamePlayInfo.h"
#include "game/description/PlayerEntry.h"
#include "game/profile/MemoryCardInterface.h"
#include "game/profile/PlayerProfile.h"
#include "game/profile/PlayerProfileRecord.h"
#include "game/profile/ProfileFile.h"
#include "host/iop/IopHost.h"
#include "host/memcard/HostFolderMemoryCards.h"
#include "host/system/GuestMemory.h"
#include "host/system/HostSystem.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/MemoryFileDevice.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>

using namespace ProfileRecordLayout;

namespace
{
// Follows from the version SetUp installs: "B", the region letter 'E', then the product code
// "GQWT-61830". Change one and the other has to change with it.
constexpr const char* kPrefix = "BEGQWT-61830";

// What one level brought the first player.
struct LevelRun
{
    // The tests fill this by position, as in LevelRun{12, 5, 2, 31.5f, true}, so the order of the
    // fields matters.
    int32_t mShots = 0;
    int32_t mHits = 0;
    int32_t mKills = 0;
    // In seconds. The tests use values that a float holds exactly, so sums such as 31.5 + 8.0 can
    // be compared without a tolerance.
    float mTime = 0.0f;
    // False stands for a level that ended unfinished: it counts as played but not as won.
    bool mFinished = true;
};

// The host's card folders under a folder of the test's own, with the card in port 0 mounted as "mc00:" (the
// interface's "MC00:" finds it), the save icons on a "source:" device in memory and the disc's edition set, so that
// saves are called "BEGQWT-61830" and an id. Commands finish at the first host poll after they started: one frame of
// the card is one poll.
class ProfileSessionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The version is a global that other tests in the program share; it is kept here so that
        // TearDown can put it back.
        mSavedVersion = gApplicationVersion;
        gApplicationVersion.mProductCode = "GQWT-61830";
        gApplicationVersion.mRegionLetter = 'E';
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        // One folder per test and process: other runs of this program may share the temporary folder.
        mFolder = testing::TempDir() + "profile-session-" + test->name() + "." + std::to_string(getpid());
        // A process id can come round again, so a folder left by an earlier run that died may
        // already be here; its saves would turn a "new profile" test into a "load" test.
        std::filesystem::remove_all(mFolder);
        std::filesystem::create_directories(mFolder);
        IopStart(HostPtr);
        auto* source = new MemoryFileDevice("source:");
        // Each icon has a text of its own, so an icon copied under the wrong name shows up in the
        // comparison.
        source->SetFile("memorycard/static.icn", "static icon");
        source->SetFile("memorycard/copying.icn", "copying icon");
        source->SetFile("memorycard/deleting.icn", "deleting icon");
        ASSERT_TRUE(FileSystem::Mount(String("source:"), source, false));
    }

    void TearDown() override
    {
        // The order matters: the mounted card device goes first, then the host's pointer to the
        // cards, and only then the cards themselves, as the host holds a plain pointer to what
        // mCards owns.
        FileSystem::UnmountAll();
        HostSetMemoryCards(nullptr);
        mCards.reset();
        IopStop();
        gApplicationVersion = mSavedVersion;
        std::filesystem::remove_all(mFolder);
    }

    // The card folders at root, set up as the game's are (a new root has a formatted card in port 0); false when the
    // root could not be made.
    bool UseCardFolders(const std::string& root, int capacity = HostFolderMemoryCards::kDefaultCapacity)
    {
        // Assigning destroys the cards of an earlier call while the host may still point to them,
        // so a test that calls this twice has to unmount and clear the host's pointer in between.
        mCards = std::make_unique<HostFolderMemoryCards>(root, capacity);
        const bool made = mCards->SetUpRoot();
        // The cards are installed and the device mounted even when the root could not be made, so
        // that a test can open a session on a card that does not work.
        HostSetMemoryCards(mCards.get());
        EXPECT_TRUE(FileSystem::Mount(String("mc00:"), new MemoryCardDevice(0, 0, PathString("mc00:")), false));
        return made;
    }

    std::string CardRoot() const { return mFolder + "/memory-cards"; }

    static std::string SaveDirectory(const char* name)
    {
        // For "Tester" the id is "26426F61", which gives "BEGQWT-6183026426F61".
        return std::string(kPrefix) + GetProfileFileId(String(name)).GetText();
    }

    // Reads mCards, so UseCardFolders has to come first.
    std::string HostPath(const std::string& cardPath) const { return mCards->GetCardFolder(0, 0) + "/" + cardPath; }

    std::string ProfileFilePath(const char* name) const
    {
        // The profile file bears the name of the directory it lies in, hence the name twice.
        return HostPath(SaveDirectory(name) + "/" + SaveDirectory(name));
    }

    std::string ReadHostFile(const std::string& path) const
    {
        // Binary, so that sizes and bytes compare exactly. A file that cannot be opened reads as
        // an empty string, not as an error.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    static ProfileSession::CardFrame Poll()
    {
        // The session calls this for each frame it waits on the card; without the poll a started
        // command would never finish.
        return [] { HostPoll(); };
    }

    // One level of the first player with the session's profile, as the game plays it: bound before, recorded and
    // saved after.
    static bool PlayLevel(ProfileSession& session, const LevelRun& run)
    {
        GamePlayInfo game;
        // The players have to exist before GetPlayer(0) is asked for the first one.
        game.SetNrOfPlayers(1);
        PlayerEntry* entry = game.GetPlayer(0);
        if (!session.BeginLevel(game))
        {
            return false;
        }
        // Also holds for a session without a profile, where both sides are null. It is an EXPECT
        // because the ASSERT macros return without a value, which a function returning bool does
        // not allow.
        EXPECT_EQ(entry->mProfile.Get(), session.GetProfile());
        // The statistics are filled between BeginLevel and EndLevel, as EndLevel takes the level's
        // counts from them.
        ActorStatistics& statistics = *entry->mStatistics.Get();
        statistics.mBulletsFired = run.mShots;
        statistics.mEnemyHits = run.mHits;
        statistics.mKills = run.mKills;
        statistics.mTimePlayed = run.mTime;
        return session.EndLevel(game, run.mFinished);
    }

    // The card's readable profile of the name as a new listing loads it (each save verified, header and digest, as
    // it is loaded); null when the listing does not have it.
    Counted<PlayerProfile> LoadBack(const char* name)
    {
        MemoryCardInterface cards;
        cards.SetProfileFilter(1);
        cards.LoadProfilesCmd();
        // UpdateCmd gives 1 while the listing is still running. The limit on frames keeps a
        // command that never finishes from hanging the test.
        for (int frame = 0; frame < 5000 && cards.UpdateCmd() == 1; ++frame)
        {
            HostPoll();
        }
        EXPECT_EQ(cards.GetProfileCmdResult(), 1);
        for (int32_t i = 0; i < cards.GetNumProfiles(); ++i)
        {
            // The index is shared by GetProfileName and UseProfile, so the match found here is the
            // one loaded below.
            if (cards.GetProfileName(i) == name)
            {
                Counted<PlayerProfile> profile(new PlayerProfile());
                // The profile is initialized empty first; UseProfile then puts the card's data
                // into it.
                profile->Initialize(String(), 1);
                EXPECT_TRUE(cards.UseProfile(i, profile.Get()));
                return profile;
            }
        }
        return Counted<PlayerProfile>();
    }

    // Captures from before SetUp until after TearDown. The text gathers over the whole test, so
    // tests with several runs call Clear before they look for a report of the latest one.
    SystemReportCapture mReports;
    MountTableGuard mMounts;
    ApplicationVersion mSavedVersion;
    std::string mFolder;
    std::unique_ptr<HostFolderMemoryCards> mCards;
};

// Opening a session for an unknown name only prepares the profile. BeginLevel makes the save and
// EndLevel writes the level's counts into it, which is why the directory is looked for both before
// and after PlayLevel.
TEST_F(ProfileSessionTest, AProfileMissingFromTheCardIsMadeThereWithItsIconsAndSavedWithTheLevel)
{
    ASSERT_TRUE(UseCardFolders(CardRoot()));
    MemoryCardInterface cards;
    ProfileSession session(cards, Poll());
    ASSERT_EQ(session.Open(String("Tester")), ProfileSession::Opened::kReady);
    ASSERT_NE(session.GetProfile(), nullptr);
    // Nothing is written before the level starts: a level that cannot be played leaves the card as it was.
    const std::string directory = HostPath(SaveDirectory("Tester"));
    EXPECT_FALSE(std::filesystem::exists(directory));
    EXPECT_FALSE(SystemReportCapture::Contains("was made"));

    ASSERT_TRUE(PlayLevel(session, LevelRun{12, 5, 2, 31.5f, true}));
    EXPECT_TRUE(SystemReportCapture::Contains("The profile \"Tester\" was made on the memory card as "
                                              "MC00:BEGQWT-6183026426F61"));
    EXPECT_TRUE(SystemReportCapture::Contains("The profile \"Tester\" was saved to MC00:BEGQWT-6183026426F61: 1 "
                                              "level played, 1 won, 12 shots, 5 hits, 2 kills, 31.50 s"));
    const std::string file = ReadHostFile(ProfileFilePath("Tester"));
    ASSERT_EQ(file.size(), 1380u);
    // The length is given because the text holds zero bytes, at which a plain C string would stop.
    // Eight characters of tag come first, so the 0x02 is at offset 8, the byte the "Versioned"
    // damage changes.
    EXPECT_EQ(file.substr(0, 12), std::string("DVM_PP__\x02\x01\x00\x00", 12));
    // The description, the three icons and the profile file make up the five entries counted
    // below.
    EXPECT_EQ(ReadHostFile(directory + "/icon.sys").size(), 964u);
    EXPECT_EQ(ReadHostFile(directory + "/static.icn"), "static icon");
    EXPECT_EQ(ReadHostFile(directory + "/copying.icn"), "copying icon");
    EXPECT_EQ(ReadHostFile(directory + "/deleting.icn"), "deleting icon");
    // Nothing beside the save: no temporary copy is left.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory), std::filesystem::directory_iterator()), 5);

    Counted<PlayerProfile> loaded = LoadBack("Tester");
    ASSERT_TRUE(loaded);
    const PlayerProfileRecord& record = *loaded->GetRecord();
    EXPECT_EQ(record.GetInt(kLevelsPlayed), 1);
    EXPECT_EQ(record.GetInt(kLevelsWon), 1);
    EXPECT_EQ(record.GetInt(kShots), 12);
    EXPECT_EQ(record.GetInt(kHits), 5);
    EXPECT_EQ(record.GetInt(kKills), 2);
    EXPECT_EQ(record.GetFloat(kCampaignTime), 31.5f);
}

TEST_F(ProfileSessionTest, ASecondRunLoadsTheProfileAndAddsToIt)
{
    // The first session and its interface end with the inner block, so nothing but the card
    // carries the profile over to the second.
    ASSERT_TRUE(UseCardFolders(CardRoot()));
    {
        MemoryCardInterface cards;
        ProfileSession first(cards, Poll());
        ASSERT_EQ(first.Open(String("Tester")), ProfileSession::Opened::kReady);
        ASSERT_TRUE(PlayLevel(first, LevelRun{12, 5, 2, 31.5f, true}));
    }
    // The first run reported that the profile "was made"; left in place, that text would fail the
    // check that the second run did not make it.
    SystemReportCapture::Clear();

    // A run of its own: another interface, which knows the card only from its listing.
    MemoryCardInterface cards;
    ProfileSession second(cards, Poll());
    ASSERT_EQ(second.Open(String("Tester")), ProfileSession::Opened::kReady);
    EXPECT_TRUE(SystemReportCapture::Contains("The profile \"Tester\" was loaded from MC00:BEGQWT-6183026426F61: 1 "
                                              "level played, 1 won, 12 shots, 5 hits, 2 kills"));
    EXPECT_FALSE(SystemReportCapture::Contains("was made"));
    EXPECT_EQ(second.GetProfile()->GetRecord()->GetInt(kShots), 12);
    // Its frames ran out before the level finished: played, not won.
    ASSERT_TRUE(PlayLevel(second, LevelRun{3, 1, 0, 8.0f, false}));

    Counted<PlayerProfile> loaded = LoadBack("Tester");
    ASSERT_TRUE(loaded);
    const PlayerProfileRecord& record = *loaded->GetRecord();
    // Both runs added up: shots 12 + 3 = 15, hits 5 + 1 = 6, kills 2 + 0 = 2 and time 31.5 + 8.0 =
    // 39.5. Two levels were played, but only the first was won.
    EXPECT_EQ(record.GetInt(kLevelsPlayed), 2);
    EXPECT_EQ(record.GetInt(kLevelsWon), 1);
    EXPECT_EQ(record.GetInt(kShots), 15);
    EXPECT_EQ(record.GetInt(kHits), 6);
    EXPECT_EQ(record.GetInt(kKills), 2);
    EXPECT_EQ(record.GetFloat(kCampaignTime), 39.5f);
}

TEST_F(ProfileSessionTest, ALevelTheGameRecordedAsItFinishedIsNotRecordedAgain)
{
    ASSERT_TRUE(UseCardFolders(CardRoot()));
    MemoryCardInterface cards;
    ProfileSession session(cards, Poll());
    ASSERT_EQ(session.Open(String("Tester")), ProfileSession::Opened::kReady);
    GamePlayInfo game;
    game.SetNrOfPlayers(1);
    ASSERT_TRUE(session.BeginLevel(game));
    // As the game description records the level of every player with a profile when it finishes.
    LevelResult result;
    result.mWon = true;
    result.mShots = 4;
    game.GetPlayer(0)->mProfile->RecordLevelResult(result);
    // The statistics still hold the four shots that the result has already brought into the
    // profile. Were EndLevel to record them too, the card would show two levels and eight shots.
    game.GetPlayer(0)->mStatistics->mBulletsFired = 4;
    ASSERT_TRUE(session.EndLevel(game, true));

    Counted<PlayerProfile> loaded = LoadBack("Tester");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetRecord()->GetInt(kLevelsPlayed), 1);
    EXPECT_EQ(loaded->GetRecord()->GetInt(kShots), 4);
}

// Bytes after the digest are no part of the profile: the save loads, and its next save succeeds even when they make
// the file larger than the card.
TEST_F(ProfileSessionTest, BytesAfterTheDigestAreKeptOutOfTheWayOfTheNextSave)
{
    ASSERT_TRUE(UseCardFolders(CardRoot()));
    // One byte is the smallest excess; the default capacity plus one is more than the whole card
    // holds, so a next save that kept those bytes or counted them would run out of room.
    for (const size_t trailing : {size_t(1), size_t(HostFolderMemoryCards::kDefaultCapacity) + 1})
    {
        SCOPED_TRACE(trailing);
        {
            MemoryCardInterface cards;
            ProfileSession session(cards, Poll());
            ASSERT_EQ(session.Open(String("Tester")), ProfileSession::Opened::kReady);
            ASSERT_TRUE(PlayLevel(session, LevelRun{3, 1, 0, 1.0f, true}));
        }
        // Opened for appending, so the valid save stays as it was and the extra bytes follow it.
        std::ofstream(ProfileFilePath("Tester"), std::ios::binary | std::ios::app) << std::string(trailing, '\x5a');
        SystemReportCapture::Clear();
        {
            MemoryCardInterface cards;
            ProfileSession session(cards, Poll());
            ASSERT_EQ(session.Open(String("Tester")), ProfileSession::Opened::kReady);
            ASSERT_TRUE(PlayLevel(session, LevelRun{4, 2, 1, 1.0f, true}));
        }
        EXPECT_FALSE(SystemReportCapture::Contains("fail"));
        Counted<PlayerProfile> loaded = LoadBack("Tester");
        ASSERT_TRUE(loaded);
        // Both levels count, 3 + 4 = 7 shots: the second session loaded the first one's save
        // despite the extra bytes and did not start afresh.
        EXPECT_EQ(loaded->GetRecord()->GetInt(kLevelsPlayed), 2);
        EXPECT_EQ(loaded->GetRecord()->GetInt(kShots), 7);
        // The next length has to start with no save, or its counts would add to these.
        std::filesystem::remove_all(HostPath(SaveDirectory("Tester")));
    }
}

TEST_F(ProfileSessionTest, ADamagedSaveIsNeverWrittenOverAndTheLevelIsPlayedWithoutAProfile)
{
    ASSERT_TRUE(UseCardFolders(CardRoot()));
    // Each case has a profile name of its own and damages a save that a session has just written
    // in full.
    const struct
    {
        const char* mName;
        const char* mWhat;
        // Damages the save: the profile file's host path and the save directory's.
        void (*mDamage)(const std::string& file, const std::string& directory);
    } cases[] = {
        {"Flipped", "a record byte changed (the digest no longer matches)",
         [](const std::string& file, const std::string&)
         {
             // Opened for both reading and writing, since writing alone would empty the file. The
             // save holds seven shots, whose bytes are 7 and 0, so 0x7f is a real change in
             // whatever order they are stored.
             std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
             out.seekp(ProfileFile::kHeaderSize + kShots);
             out.put('\x7f');
         }},
        {"Truncated", "the profile file cut short",
         [](const std::string& file, const std::string&) { std::filesystem::resize_file(file, 700); }},
        {"Versioned", "a header of another version",
         [](const std::string& file, const std::string&)
         {
             std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
             // The first byte after the eight-character tag, 0x02 in a good save.
             out.seekp(8);
             out.put('\x03');
         }},
        {"NoIconSys", "its save description missing",
         [](const std::string&, const std::string& directory) { std::filesystem::remove(directory + "/icon.sys"); }},
    };
    for (const auto& damage : cases)
    {
        SCOPED_TRACE(damage.mWhat);
        {
            MemoryCardInterface cards;
            ProfileSession session(cards, Poll());
            ASSERT_EQ(session.Open(String(damage.mName)), ProfileSession::Opened::kReady);
            ASSERT_TRUE(PlayLevel(session, LevelRun{7, 3, 1, 5.0f, true}));
        }
        const std::string file = ProfileFilePath(damage.mName);
        damage.mDamage(file, HostPath(SaveDirectory(damage.mName)));
        // Taken after the damage, so the later comparison shows that neither Open nor the level's
        // end touched the file, not even to repair it.
        const std::string damaged = ReadHostFile(file);
        SystemReportCapture::Clear();

        // A new interface, because the first one listed the card while the save was still whole.
        MemoryCardInterface cards;
        ProfileSession session(cards, Poll());
        EXPECT_EQ(session.Open(String(damage.mName)), ProfileSession::Opened::kWithoutProfile);
        EXPECT_EQ(session.GetProfile(), nullptr);
        // Exactly one, as each case removes its save directory at the end of the loop.
        EXPECT_EQ(cards.GetDamagedCount(), 1);
        EXPECT_TRUE(SystemReportCapture::Contains(
            "The profile \"" + std::string(damage.mName) +
            "\" on the memory card is damaged: its save MC00:" + SaveDirectory(damage.mName) + " cannot be read"));
        // Without a profile the level's end writes nothing.
        EXPECT_TRUE(PlayLevel(session, LevelRun{1, 1, 1, 1.0f, true}));
        EXPECT_EQ(ReadHostFile(file), damaged);
        // Here the profile file itself is undamaged, so comparing it is not enough: the missing
        // description must not have been made again either.
        if (std::string(damage.mName) == "NoIconSys")
        {
            EXPECT_FALSE(std::filesystem::exists(HostPath(SaveDirectory(damage.mName) + "/icon.sys")));
        }
        std::filesystem::remove_all(HostPath(SaveDirectory(damage.mName)));
    }
}

TEST_F(ProfileSessionTest, AnUnusableCardFolderFailsWithItsPathAndWritesNothing)
{
    // Permissions would not stop a run as root: a file stands where a folder must be.
    const std::string blocker = mFolder + "/blocker";
    std::ofstream(blocker) << "not a folder";
    const struct
    {
        const char* mWhat;
        std::string mRoot;
        std::string mHostError;
    } cases[] = {
        {"the root cannot be made", blocker + "/memory-cards",
         "Memory cards: the folder \"" + blocker + "/memory-cards\" cannot be made (\"" + blocker +
             "/memory-cards\": Not a directory)"},
        {"the card's folder is a file", mFolder, ""},
    };
    for (const auto& folder : cases)
    {
        SCOPED_TRACE(folder.mWhat);
        SystemReportCapture::Clear();
        // An empty mHostError marks the second case. Its root is a folder that exists, so the
        // obstacle is a file named "mc00", put there before the cards are set up.
        if (folder.mHostError.empty())
        {
            std::ofstream(mFolder + "/mc00") << "not a card";
        }
        (void)UseCardFolders(folder.mRoot);
        MemoryCardInterface cards;
        ProfileSession session(cards, Poll());
        EXPECT_EQ(session.Open(String("Tester")), ProfileSession::Opened::kFailed);
        EXPECT_EQ(session.GetProfile(), nullptr);
        if (!folder.mHostError.empty())
        {
            EXPECT_TRUE(SystemReportCapture::Contains(folder.mHostError));
        }
        EXPECT_TRUE(SystemReportCapture::Contains("The profile \"Tester\" cannot be kept: the memory card in port 0 "
                                                  "cannot be read (no usable card, status -1) in the card folder \"" +
                                                  folder.mRoot + "/mc00\"; nothing was written"));
        // With no profile there is nothing to save, which counts as success and not as a failed
        // write.
        EXPECT_TRUE(session.Save());
        // The next case mounts "mc00:" again and replaces mCards, so the old device and the host's
        // pointer have to go first.
        FileSystem::UnmountAll();
        HostSetMemoryCards(nullptr);
    }
    // Neither obstacle was removed or overwritten, and the second root, mFolder itself, got no
    // index file.
    EXPECT_EQ(ReadHostFile(blocker), "not a folder");
    EXPECT_EQ(ReadHostFile(mFolder + "/mc00"), "not a card");
    EXPECT_FALSE(std::filesystem::exists(mFolder + "/" + HostFolderMemoryCards::kIndexFileName));
}

// The room is checked in Open, so the session fails before a level is played and no part of a save
// is left behind. The capacity is in bytes, hence clusters times the cluster size; at 30 clusters
// below kSpaceNeeded even an empty card is too small.
TEST_F(ProfileSessionTest, ACardWithoutRoomForANewProfileFailsBeforeTheLevel)
{
    // Fewer free clusters than a save needs.
    ASSERT_TRUE(
        UseCardFolders(CardRoot(), (MemoryCardInterface::kSpaceNeeded - 30) * HostFolderMemoryCards::kClusterSize));
    MemoryCardInterface cards;
    ProfileSession session(cards, Poll());
    EXPECT_EQ(session.Open(String("Tester")), ProfileSession::Opened::kFailed);
    EXPECT_EQ(session.GetProfile(), nullptr);
    EXPECT_TRUE(SystemReportCapture::Contains("The profile \"Tester\" cannot be made: the memory card in port 0 "
                                              "cannot take it (the card has too little free space, status -3)"));
    EXPECT_FALSE(std::filesystem::exists(HostPath(SaveDirectory("Tester"))));
}

} // namespace
