/*
 * Checks GameSettings, which keeps a game's values in a lobby record and a connection block of raw
 * bytes with fixed offsets. The tests set values through the setters, a lobby listing or a script,
 * then look at the getters and at the bytes themselves. Numbers are stored lowest byte first and
 * texts in fields of fixed size that end with a NUL. The title id is shared state outside the
 * settings object, so tests that expect a certain id in the record set it before they create the
 * object.
 */
#include "online/session/GameSettings.h"

#include "base/containers/Counted.h"
#include "base/files/IniFile.h"
#include "core/object/ClassRegistry.h"
#include "core/script/CoreScript.h"
#include "host/talvex/TalvexLobby.h"
#include "host/talvex/TalvexLobbyClient.h"
#include "online/OnlineLibrary.h"
#include "tests/support/ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

// Restores the title id a test changed.
class GameSettingsTest : public ::testing::Test
{
protected:
    // The title id outlives a single test, so without saving and restoring it a value such as 777
    // would carry over into the tests that follow.
    void SetUp() override { mSavedTitleId = TalvexGetTitleId(); }
    void TearDown() override { TalvexSetTitleId(mSavedTitleId); }

    int32_t mSavedTitleId = 0;
};

Counted<GameSettings> NewSettings()
{
    return Counted<GameSettings>(new GameSettings());
}

TEST_F(GameSettingsTest, IsRegisteredByTheOnlineLibrary)
{
    // Registration has to come first, because the lookup by name below goes through the class
    // registry.
    RegisterOnline();
    ClassDescriptor* descriptor = ClassRegistry::FindClass(String("GameSettings"));
    ASSERT_EQ(descriptor, &GameSettings::StaticClassDescriptor);
    EXPECT_EQ(GameSettings::StaticClassDescriptor.GetClassFlags(), 0x100u);
}

TEST_F(GameSettingsTest, ANewRecordHoldsOnlyTheTitleIdAndTheWorldKind)
{
    // Four different byte values make the byte order visible in the record: offset 40 must hold 4
    // and offset 43 must hold 1.
    TalvexSetTitleId(0x01020304);
    Counted<GameSettings> settings = NewSettings();
    const uint8_t* bytes = settings->GetGameRecord().mBytes;
    // Every byte is compared, so a value written at a wrong offset fails here as well as a missing
    // one.
    for (size_t i = 0; i < LobbyGameRecord::kSize; ++i)
    {
        SCOPED_TRACE(i);
        uint8_t expected = 0;
        if (i >= 40 && i < 44)
        {
            expected = static_cast<uint8_t>(4 - (i - 40)); // 0x01020304, lowest byte first
        }
        else if (i == 204)
        {
            expected = 4;
        }
        EXPECT_EQ(bytes[i], expected);
    }
    // The connection block stays zero until a world server is set.
    for (uint8_t b : settings->GetConnectionBlock().mBytes)
    {
        EXPECT_EQ(b, 0);
    }
    // The status of 2 is not part of the record, since the loop above finds no byte with that
    // value.
    EXPECT_EQ(settings->GetWorldStatus(), 2);
    EXPECT_EQ(settings->GetPlayerCount(), 0);
    EXPECT_EQ(settings->GetWorldId(), 0);
    EXPECT_EQ(settings->GetSettingsText().GetLength(), 0);
}

TEST_F(GameSettingsTest, TheTitleIdIsASettingWithADefault)
{
    IniFile file;
    ASSERT_TRUE(file.SetSection(String("MultiPlayer"), false));
    EXPECT_EQ(TalvexLobbyClient().GetTitleId(), kTalvexDefaultTitleId) << "a new client's own";
    TalvexSetTitleId(kTalvexDefaultTitleId);
    // The section has no TitleID yet, so the default stays in force.
    ReadLobbyTitleId(file);
    EXPECT_EQ(TalvexGetTitleId(), kTalvexDefaultTitleId);
    file.SetInt(String("TitleID"), 777);
    ReadLobbyTitleId(file);
    EXPECT_EQ(TalvexGetTitleId(), 777);
    // Settings created after the id was read carry the new one in their record.
    EXPECT_EQ(NewSettings()->GetGameRecord().GetWord(LobbyGameRecord::kTitleIdOffset), 777);
}

// Every text is cut to its field less the NUL, and whatever it holds after an inner NUL stays out of the record.
TEST_F(GameSettingsTest, TextsAreCutToTheirFields)
{
    // mKept is the length left in the game name, whose field has 64 bytes. The shorter fields cap
    // it further: 100 characters leave 63 in the name, 31 in the password and 15 in the server
    // text, while "ab", a NUL and "cd" leave 2 in each of them.
    struct Case
    {
        std::string mText;
        size_t mKept;
    };
    const Case cases[] = {
        {std::string(100, 'n'), 63},   {std::string(63, 'n'), 63}, {std::string(64, 'n'), 63}, {"", 0},
        {std::string("ab\0cd", 5), 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mText.size());
        Counted<GameSettings> settings = NewSettings();
        // The size is given explicitly so that the bytes after the inner NUL reach the setters.
        // Building from a plain C string would stop at the NUL and the case would test nothing.
        const String text(c.mText.data(), static_cast<int>(c.mText.size()));
        settings->SetGameName(text);
        settings->SetPassword(text);
        settings->SetWorldServer(text, 1, 2);
        EXPECT_EQ(settings->GetGameName().GetLength(), static_cast<int>(c.mKept));
        EXPECT_EQ(std::string(settings->GetGameName().GetText()), c.mText.substr(0, c.mKept));
        EXPECT_EQ(settings->GetPassword().GetLength(), static_cast<int>(std::min<size_t>(c.mKept, 31)));
        const uint8_t* record = settings->GetGameRecord().mBytes;
        // The name field covers bytes 56 to 119 and the password field 120 to 151. The last byte
        // of each must stay zero, even when the text was longer than the field.
        EXPECT_EQ(record[56 + 63], 0);
        EXPECT_EQ(record[120 + 31], 0);
        EXPECT_EQ(record[152], 0) << "nothing spills into the next field";
        const uint8_t* block = settings->GetConnectionBlock().mBytes;
        // The server text has 16 bytes from offset 8, and the port follows at once at offset 24.
        // Finding the port's low byte 1 there shows that a long text did not run over it.
        EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(block + 8)), std::min<size_t>(c.mKept, 15));
        EXPECT_EQ(block[24], 1);
    }
}

// A record that arrived without NULs in its text fields never yields more than the field holds.
TEST_F(GameSettingsTest, AFieldWithoutANulReadsBackCut)
{
    Counted<GameSettings> settings = NewSettings();
    // Fills the name field and the password field behind it in one go, so neither has a NUL. Each
    // getter must stop one byte before the end of its own field: an unbounded read of the name
    // would run on into the password.
    std::memset(settings->GetGameRecord().mBytes + LobbyGameRecord::kGameNameOffset, 'x', 64 + 32);
    EXPECT_EQ(settings->GetGameName().GetLength(), 63);
    EXPECT_EQ(settings->GetPassword().GetLength(), 31);
}

TEST_F(GameSettingsTest, ListedNamesEndAtTheirFirstTilde)
{
    struct Case
    {
        const char* mListed;
        const char* mName;
    };
    // Only the first tilde counts, so "a~b~c" gives "a", and a tilde at the very start gives an
    // empty name.
    const Case cases[] = {{"Alpha~xyz", "Alpha"}, {"Alpha", "Alpha"}, {"~abc", ""}, {"a~b~c", "a"}, {"", ""}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mListed);
        EXPECT_STREQ(GameSettings::GameNameOfListing(String(c.mListed)).GetText(), c.mName);
    }
}

TEST_F(GameSettingsTest, AListingWithoutSettingsTextIsNotTaken)
{
    Counted<GameSettings> settings = NewSettings();
    LobbyGameListing listing;
    listing.mName = String("Beta~1");
    listing.mWorldId = 17;
    // A refused listing changes nothing: the world id stays 0 although the listing carries 17.
    EXPECT_FALSE(settings->TakeListing(listing));
    EXPECT_EQ(settings->GetWorldId(), 0);

    // Any text that is not empty is enough here. These 14 characters are far fewer than a full
    // settings text, yet the listing is taken and the text is kept as it came.
    listing.mSettingsText = String("0000000000|1.0");
    // The numbers in the listing all differ, so two fields swapped while copying would show up in
    // the checks below.
    listing.mPlayerCount = 3;
    listing.mWorldStatus = 1;
    listing.mMinPlayers = 2;
    listing.mMaxPlayers = 8;
    listing.mLevel = 5;
    listing.mSkillLevel = 192;
    listing.mRules = 6;
    listing.mGeneric[0] = 10;
    listing.mGeneric[1] = 11;
    listing.mGeneric[2] = 12;
    EXPECT_TRUE(settings->TakeListing(listing));
    // The name passes through the same cut at the tilde, which turns "Beta~1" into "Beta".
    EXPECT_STREQ(settings->GetGameName().GetText(), "Beta");
    EXPECT_EQ(settings->GetWorldId(), 17);
    EXPECT_EQ(settings->GetPlayerCount(), 3);
    EXPECT_EQ(settings->GetWorldStatus(), 1);
    EXPECT_EQ(settings->GetMinPlayers(), 2);
    EXPECT_EQ(settings->GetMaxPlayers(), 8);
    EXPECT_STREQ(settings->GetSettingsText().GetText(), "0000000000|1.0");
    EXPECT_EQ(settings->GetLevel(), 5);
    EXPECT_EQ(settings->GetSkillLevel(), 192);
    EXPECT_EQ(settings->GetRules(), 6);
    EXPECT_EQ(settings->GetGeneric1(), 10);
    EXPECT_EQ(settings->GetGeneric2(), 11);
    EXPECT_EQ(settings->GetGeneric3(), 12);
}

TEST_F(GameSettingsTest, TheTwoWorldIdsAreApart)
{
    Counted<GameSettings> settings = NewSettings();
    // The id given here, 42, goes into the connection block, while SetWorldId sets the one that
    // GetWorldId returns. Setting either must leave the other as it was.
    settings->SetWorldServer(String("10.0.0.1"), 3658, 42);
    EXPECT_EQ(settings->GetWorldId(), 0);
    // This has to be a copy, not a reference, or the comparison below would compare the block with
    // itself.
    WorldConnectionBlock before = settings->GetConnectionBlock();
    settings->SetWorldId(99);
    EXPECT_EQ(std::memcmp(before.mBytes, settings->GetConnectionBlock().mBytes, WorldConnectionBlock::kSize), 0);
    EXPECT_EQ(settings->GetWorldId(), 99);
}

TEST_F(GameSettingsTest, APlainRecordLeavesTheWorldUpdateRecordAlone)
{
    Counted<GameSettings> settings = NewSettings();
    settings->SetGameName(String("Alpha"));
    GameWorldUpdateRecord record;
    // A fill value that is not zero also reveals a build that merely clears the record.
    std::memset(record.mBytes, 0x5A, sizeof record.mBytes);
    settings->BuildWorldUpdateRecord(record);
    for (uint8_t b : record.mBytes)
    {
        ASSERT_EQ(b, 0x5A);
    }
}

TEST_F(GameSettingsTest, GoldenBytesAfterASequenceOfSetters)
{
    TalvexSetTitleId(0x1234);
    Counted<GameSettings> settings = NewSettings();
    settings->SetMinPlayers(2);
    settings->SetMaxPlayers(0x10);
    settings->SetLevel(0x0305);
    settings->SetGameName(String("Hi"));
    settings->SetPassword(String("pw"));
    settings->SetSkillLevel(192);
    settings->SetRules(-2);
    settings->SetGeneric1(0x0A0B0C0D);
    settings->SetGeneric2(3);
    settings->SetGeneric3(0x7F);
    settings->SetWorldServer(String("127.0.0.1"), 0x0E4A, 0x2A);

    // Starting from zero means that the unused bytes, such as 152 to 183, and the rest of each
    // text field are compared too.
    uint8_t expected[LobbyGameRecord::kSize] = {};
    const uint8_t words[] = {
        0x34, 0x12, 0, 0, // 40 title id
        2,    0,    0, 0, // 44 minimum players
        0x10, 0,    0, 0, // 48 maximum players
        5,    3,    0, 0, // 52 level
    };
    std::memcpy(expected + 40, words, sizeof words);
    std::memcpy(expected + 56, "Hi", 2);
    std::memcpy(expected + 120, "pw", 2);
    const uint8_t tail[] = {
        192,  0,    0,    0,    // 184 skill level
        0xFE, 0xFF, 0xFF, 0xFF, // 188 rules
        0x0D, 0x0C, 0x0B, 0x0A, // 192 generic 1
        3,    0,    0,    0,    // 196 generic 2
        0x7F, 0,    0,    0,    // 200 generic 3
        4,    0,    0,    0,    // 204 world kind
    };
    // The rules value of -2 is stored in two's complement, which gives 0xFE followed by three 0xFF
    // bytes.
    std::memcpy(expected + 184, tail, sizeof tail);
    EXPECT_EQ(std::memcmp(settings->GetGameRecord().mBytes, expected, sizeof expected), 0);

    uint8_t block[WorldConnectionBlock::kSize] = {};
    // Byte 0 is zero in a new block and must be 3 once the server has been set.
    block[0] = 3;
    std::memcpy(block + 8, "127.0.0.1", 9);
    // The port 0x0E4A is 3658 and is stored lowest byte first. The world id follows at offset 52.
    block[24] = 0x4A;
    block[25] = 0x0E;
    block[52] = 0x2A;
    EXPECT_EQ(std::memcmp(settings->GetConnectionBlock().mBytes, block, sizeof block), 0);
}

TEST_F(GameSettingsTest, TheMenuScriptsReachEveryMethod)
{
    RegisterOnline();
    Counted<GameSettings> settings = NewSettings();
    CoreScript script;
    // The first function sets a different number for each property and the second joins what the
    // getters return into one line, so a getter bound to the wrong property changes the text.
    ASSERT_TRUE(LoadScriptSource(script.GetContext(), R"(
function fill()
  gGame:SetMinPlayers(2)
  gGame:SetMaxPlayers(8)
  gGame:SetPlayerCount(3)
  gGame:SetLevel(4)
  gGame:SetGameName("Lua game")
  gGame:SetWorldId(55)
  gGame:SetPassword("secret")
  gGame:SetSkillLevel(64)
  gGame:SetWorldStatus(1)
  gGame:SetRules(6)
  gGame:SetGeneric1(11)
  gGame:SetGeneric2(12)
  gGame:SetGeneric3(13)
end
function read()
  return gGame:GetMinPlayers() .. " " .. gGame:GetMaxPlayers() .. " " .. gGame:GetPlayerCount() .. " " ..
         gGame:GetLevel() .. " " .. gGame:GetGameName() .. " " .. gGame:GetWorldId() .. " " ..
         gGame:GetPassword() .. " " .. gGame:GetSkillLevel() .. " " .. gGame:GetWorldStatus() .. " " ..
         gGame:GetRules() .. " " .. gGame:GetGeneric1() .. " " .. gGame:GetGeneric2() .. " " .. gGame:GetGeneric3()
end)"));
    // Lua looks up a global when the function runs, so gGame may be set after the source was
    // loaded, but it must be set before the first call.
    script.SetGlobalObject(String("gGame"), settings.Get());
    ASSERT_TRUE(script.GetContext().CallFunction("fill")) << script.GetContext().GetLastError().GetText();
    const char* result = nullptr;
    ASSERT_TRUE(script.GetContext().CallFunctionWithResult("read", 's', &result))
        << script.GetContext().GetLastError().GetText();
    EXPECT_STREQ(result, "2 8 3 4 Lua game 55 secret 64 1 6 11 12 13");
    // Reading from C++ shows that the script changed this very object and not a copy.
    EXPECT_EQ(settings->GetGeneric3(), 13);
}

} // namespace
