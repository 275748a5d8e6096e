/*
 * Checks that one settings object carries its options intact through several forms: the packed
 * game record, the delimited settings text, the world update record, attribute texts and script
 * calls. FillGameRecord packs the option members into the record and DecodeGameRecord unpacks
 * them; EncodeSettingsText and DecodeSettingsText make the same round trip through text. Many
 * tests write the members directly, so they have to call FillGameRecord before they look at the
 * record. Each test builds its own objects, mostly through NewDefaults, and only the class
 * registration is shared between them.
 */
#include "online/records/DrovmarkGameSettings.h"

#include "base/containers/Counted.h"
#include "core/object/ClassRegistry.h"
#include "core/script/CoreScript.h"
#include "online/OnlineLibrary.h"
#include "online/session/OnlineBuild.h"
#include "tests/support/ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{

// The text that a defaulted object encodes to. The world update test expects the same bytes inside
// its record, so a changed default or format has to be followed here once for both.
constexpr char kDefaultText[] = "0000000000|1.0|INV**|010|-01|050|0050|NOR|PN|JN|FO|AUTO|ANYRK";

// Gives an object with its defaults applied, which construction alone does not do: a merely
// constructed one fails the default check on its ping in ResetWritesTheDefaults. RegisterOnline
// runs again for each test in the process, so it has to tolerate repeated calls.
Counted<DrovmarkGameSettings> NewDefaults()
{
    RegisterOnline();
    Counted<DrovmarkGameSettings> settings(new DrovmarkGameSettings());
    settings->ApplyDefaults(kAttributeReasonDefault);
    return settings;
}

// Lists the bytes low end first whatever the host's byte order: 0xE709C40A becomes 0A C4 09 E7.
// The shifts work on an unsigned copy so that a word with its top bit set brings in no sign bits.
std::vector<uint8_t> WordBytes(int32_t word)
{
    const uint32_t w = static_cast<uint32_t>(word);
    return {uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16), uint8_t(w >> 24)};
}

TEST(DrovmarkGameSettingsTest, IsRegisteredAsAGameSettings)
{
    RegisterOnline();
    ClassDescriptor* descriptor = ClassRegistry::FindClass(String("DrovmarkGameSettings"));
    // Fatal, because the descriptor is dereferenced below.
    ASSERT_EQ(descriptor, &DrovmarkGameSettings::StaticClassDescriptor);
    EXPECT_EQ(DrovmarkGameSettings::StaticClassDescriptor.GetClassFlags(), 0x100u);
    EXPECT_TRUE(descriptor->IsKindOf(&GameSettings::StaticClassDescriptor));
}

TEST(DrovmarkGameSettingsTest, TheDefaultsPackIntoTheGoldenWords)
{
    Counted<DrovmarkGameSettings> settings = NewDefaults();
    settings->FillGameRecord();
    // The bytes are sums of the defaults. 0x0A is difficulty 2 plus time limit 8; 0xC4 is spawn
    // limit 4 plus ranking 192; 0x09 is kill limit 1 plus attackers 8. The ping of 999 is 0x3E7
    // and does not fit one byte, so 0xE7 ends this word and the remaining 3 is generic word 2.
    EXPECT_EQ(WordBytes(settings->GetGeneric1()), (std::vector<uint8_t>{0x0A, 0xC4, 0x09, 0xE7}));
    EXPECT_EQ(settings->GetGeneric2(), 3);
    EXPECT_EQ(settings->GetGeneric3(), 0);
    EXPECT_EQ(settings->GetSkillLevel(), 192);
    // Game mode -1 leaves 0xFF in the rules word's low byte; the other bytes keep theirs.
    settings->SetRules(0x12345600);
    settings->FillGameRecord();
    EXPECT_EQ(static_cast<uint32_t>(settings->GetRules()), 0x123456FFu);
}

TEST(DrovmarkGameSettingsTest, DecodingRestoresEveryPackedOption)
{
    // The option values are already shifted to their bit positions, so options that share a byte
    // can be added without colliding. Difficulty uses bits 1 and 2 and the time limit bits 3 to 5,
    // at most 4 + 40 = 44. Spawn limit, friendly fire, distribution and ranking reach 4 + 8 + 16 +
    // 192 = 220. A new value has to stay within its option's bits or it changes a neighbour.
    const int32_t difficulties[] = {0, 2, 4};
    const int32_t times[] = {0, 8, 16, 24, 32, 40};
    const int32_t spawns[] = {0, 1, 2, 3, 4};
    const int32_t friendly[] = {0, 8};
    const int32_t distributions[] = {0, 16};
    const int32_t rankings[] = {0, 32, 64, 96, 128, 160, 192};
    const int32_t kills[] = {0, 1, 2, 3};
    const int32_t attackers[] = {0, 4, 8};
    const int32_t points[] = {0, 16, 32};
    const int32_t passwords[] = {0, 64};
    const int32_t locks[] = {0, 128};
    const int32_t phases[] = {0, 16, 32};
    // A fixed seed, so a failing round comes back on the next run with the same standard library;
    // SCOPED_TRACE names the round.
    std::mt19937 random(88);
    auto pick = [&random](const auto& values)
    { return values[std::uniform_int_distribution<size_t>(0, std::size(values) - 1)(random)]; };
    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE(round);
        Counted<DrovmarkGameSettings> source = NewDefaults();
        source->mBotDifficulty = pick(difficulties);
        source->mTimeLimit = pick(times);
        source->mSpawnLimit = pick(spawns);
        source->mFriendlyFire = pick(friendly);
        source->mPlayerDistribution = pick(distributions);
        source->mPlayerRanking = pick(rankings);
        source->mKillLimit = pick(kills);
        source->mAttackers = pick(attackers);
        source->mPointsLimit = pick(points);
        source->mPasswordMode = pick(passwords);
        source->mJoinLock = pick(locks);
        source->mGameState = pick(phases);
        source->mBots = std::uniform_int_distribution<int32_t>(0, 15)(random);
        source->mPing = static_cast<uint16_t>(random());
        source->mTime = static_cast<uint16_t>(random());
        // Round 0 forces the highest mode, so the upper end is covered whatever the generator
        // picks.
        source->mGameMode = round == 0 ? 6 : std::uniform_int_distribution<int32_t>(0, 6)(random);
        source->SetGameName(String("Game ") + String(std::to_string(round).c_str()));
        source->FillGameRecord();

        Counted<DrovmarkGameSettings> target(new DrovmarkGameSettings());
        target->CopyFrom(*source);
        // CopyFrom has just cleared the target's bots and ping, so the matches below for those two
        // can only come from unpacking the copied record.
        target->DecodeGameRecord();
        EXPECT_EQ(target->mBotDifficulty, source->mBotDifficulty);
        EXPECT_EQ(target->mTimeLimit, source->mTimeLimit);
        EXPECT_EQ(target->mSpawnLimit, source->mSpawnLimit);
        EXPECT_EQ(target->mFriendlyFire, source->mFriendlyFire);
        EXPECT_EQ(target->mPlayerDistribution, source->mPlayerDistribution);
        EXPECT_EQ(target->mPlayerRanking, source->mPlayerRanking);
        EXPECT_EQ(target->mKillLimit, source->mKillLimit);
        EXPECT_EQ(target->mAttackers, source->mAttackers);
        EXPECT_EQ(target->mPointsLimit, source->mPointsLimit);
        EXPECT_EQ(target->mPasswordMode, source->mPasswordMode);
        EXPECT_EQ(target->mJoinLock, source->mJoinLock);
        EXPECT_EQ(target->mGameState, source->mGameState);
        EXPECT_EQ(target->mBots, source->mBots);
        EXPECT_EQ(target->mPing, source->mPing);
        EXPECT_EQ(target->mTime, source->mTime);
        EXPECT_EQ(target->mGameMode, source->mGameMode);
        EXPECT_STREQ(target->GetGameName().GetText(), source->GetGameName().GetText());
        EXPECT_FALSE(target->mBuddies);
    }
}

TEST(DrovmarkGameSettingsTest, ACopyTakesTheRecordAndClearsBotsAndPing)
{
    Counted<DrovmarkGameSettings> source = NewDefaults();
    source->SetWorldId(5);
    source->SetPlayerCount(4);
    source->SetSettingsText(String(kDefaultText));
    source->SetWorldStatus(3);
    source->SetWorldServer(String("1.2.3.4"), 9, 10);
    source->mBots = 7;
    source->FillGameRecord();
    Counted<DrovmarkGameSettings> target = NewDefaults();
    // Source and target start with different non-zero bots, 7 and 3. The expected 0 therefore
    // shows that the copy neither takes the source's value nor keeps the target's own.
    target->mBots = 3;
    target->CopyFrom(*source);
    EXPECT_EQ(std::memcmp(target->GetGameRecord().mBytes, source->GetGameRecord().mBytes, LobbyGameRecord::kSize), 0);
    EXPECT_EQ(std::memcmp(target->GetConnectionBlock().mBytes, source->GetConnectionBlock().mBytes,
                          WorldConnectionBlock::kSize),
              0);
    EXPECT_EQ(target->GetWorldId(), 5);
    EXPECT_EQ(target->GetPlayerCount(), 4);
    EXPECT_EQ(target->GetWorldStatus(), 3);
    EXPECT_STREQ(target->GetSettingsText().GetText(), kDefaultText);
    EXPECT_EQ(target->mBots, 0);
    EXPECT_EQ(target->mPing, 0);
}

TEST(DrovmarkGameSettingsTest, ThePasswordGoesIntoTheRecordOnlyWhenEnabled)
{
    Counted<DrovmarkGameSettings> settings = NewDefaults();
    settings->mPassword = String("abc");
    settings->mPasswordMode = DrovmarkGameSettings::kPasswordEnabled;
    settings->FillGameRecord();
    // The initializer zeroes the other 29 bytes, so the comparison also requires the whole 32-byte
    // field to be padded with zeros.
    uint8_t expected[32] = {'a', 'b', 'c'};
    EXPECT_EQ(std::memcmp(settings->GetGameRecord().mBytes + 120, expected, 32), 0);

    // mPassword still holds its text here. Switching the mode off must make the next fill wipe the
    // bytes that the previous one wrote, or the old password would stay in the record.
    settings->mPasswordMode = 0;
    settings->FillGameRecord();
    const uint8_t zero[32] = {};
    EXPECT_EQ(std::memcmp(settings->GetGameRecord().mBytes + 120, zero, 32), 0);

    // A long one is cut to the field with its NUL.
    settings->mPassword = String(std::string(40, 'p').c_str());
    settings->mPasswordMode = DrovmarkGameSettings::kPasswordEnabled;
    settings->FillGameRecord();
    // The field covers bytes 120 to 151, which leaves 31 characters and the NUL at 151. The 40
    // characters set above are also reported as 31 by GetPassword after the fill.
    EXPECT_EQ(settings->GetPassword().GetLength(), 31);
    EXPECT_EQ(settings->GetGameRecord().mBytes[151], 0);
}

// The password is a secret: its attribute text shows nothing, set as it may be by text.
TEST(DrovmarkGameSettingsTest, ThePasswordTextIsNeverShown)
{
    Counted<DrovmarkGameSettings> settings = NewDefaults();
    ASSERT_TRUE(settings->SetAttributeText("PasswordString", String("hunter2")));
    EXPECT_STREQ(settings->mPassword.GetText(), "hunter2");
    String text("stale");
    EXPECT_TRUE(settings->GetAttributeText("PasswordString", text));
    EXPECT_STREQ(text.GetText(), "");
}

TEST(DrovmarkGameSettingsTest, SetPingKeepsTheLow16Bits)
{
    Counted<DrovmarkGameSettings> settings = NewDefaults();
    // 70000 - 65536 = 4464.
    settings->SetPing(70000);
    EXPECT_EQ(settings->GetPing(), 4464);
}

TEST(DrovmarkGameSettingsTest, TheEscapedNameShowsAsTyped)
{
    Counted<DrovmarkGameSettings> settings = NewDefaults();
    // SetGameName stores the plain name and an escaped one beside it. The ampersands that the
    // escaping itself inserts are not escaped again: '<' gives "&lt;", not "&amp;lt;". A dollar
    // sign is doubled, and a newline becomes a break tag followed by CR LF.
    settings->SetGameName(String("a<b&c$d\ne>\"f"));
    EXPECT_STREQ(settings->GetEscapedGameName().GetText(), "a&lt;b&amp;c$$d<br>\r\ne&gt;&quot;f");
    EXPECT_STREQ(settings->GetGameName().GetText(), "a<b&c$d\ne>\"f");

    // The attribute changes the name only.
    ASSERT_TRUE(settings->SetAttributeText("Name", String("Other")));
    EXPECT_STREQ(settings->GetGameName().GetText(), "Other");
    EXPECT_STREQ(settings->GetEscapedGameName().GetText(), "a&lt;b&amp;c$$d<br>\r\ne&gt;&quot;f");

    // A decode of the record that holds the same name still escapes it afresh (the alternate build leaves the
    // escaped name to SetGameName alone).
    settings->FillGameRecord();
    settings->DecodeGameRecord();
    EXPECT_STREQ(settings->GetEscapedGameName().GetText(),
                 kOnlineAlternateBuild ? "a&lt;b&amp;c$$d<br>\r\ne&gt;&quot;f" : "Other");
}

TEST(DrovmarkGameSettingsTest, OptionTextsFollowTheirTables)
{
    // mValue is what the attribute holds afterwards, whether or not the text was accepted.
    // Matching ignores case but not a trailing space. GameMode differs from the other options: an
    // unknown text is accepted as 0 and "Invalid" as -1, while "Bot difficulty" refuses "Invalid"
    // and stays at 2.
    struct Case
    {
        const char* mAttribute;
        const char* mText;
        bool mAccepted;
        int32_t mValue;
    };
    // Each case starts from the defaults; a refused text keeps the default.
    const Case cases[] = {
        {"Bot difficulty", "normal", true, 2},     {"Bot difficulty", "NORMAL", true, 2},
        {"Bot difficulty", "nOrMaL", true, 2},     {"Bot difficulty", "Easy", true, 0},
        {"Bot difficulty", "normal ", false, 2},   {"Bot difficulty", "Invalid", false, 2},
        {"Time limit", "indefinite", true, 40},    {"Player ranking", "squad COMMANDERS", true, 64},
        {"Player distribution", "team", true, 16}, {"Password", "enabled", true, 64},
        {"JoinLock", "Enabled", true, 128},        {"GameState", "post game", true, 32},
        {"GameState", "Name", false, 0},           {"GameMode", "team DEATHMATCH", true, 2},
        {"GameMode", "no such mode", true, 0},     {"GameMode", "Invalid", true, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.mAttribute) + " \"" + c.mText + "\"");
        Counted<DrovmarkGameSettings> settings = NewDefaults();
        EXPECT_EQ(settings->SetAttributeText(c.mAttribute, String(c.mText)), c.mAccepted);
        AttributeRecord* attribute = settings->FindAttribute(c.mAttribute);
        ASSERT_NE(attribute, nullptr);
        // No case expects 12345, so a GetValue that wrote nothing would be noticed.
        int32_t value = 12345;
        attribute->GetValue(settings.Get(), &value);
        EXPECT_EQ(value, c.mValue);
    }
    // The converter itself gives -1 for a text that names no value.
    int32_t value = 0;
    // The converter overwrites its output even when it fails, so a caller that wants to keep the
    // old value must check the result before storing it, as the refused attribute texts above
    // require.
    EXPECT_FALSE(kPlayerRankingNames.FromText(String("Colonels"), value));
    EXPECT_EQ(value, -1);
}

TEST(DrovmarkGameSettingsTest, ResetWritesTheDefaults)
{
    Counted<DrovmarkGameSettings> settings(new DrovmarkGameSettings());
    RegisterOnline();
    AttributeRecord* ping = settings->FindAttribute("Ping");
    AttributeRecord* ranking = settings->FindAttribute("Player ranking");
    ASSERT_NE(ping, nullptr);
    ASSERT_NE(ranking, nullptr);
    EXPECT_FALSE(ping->IsDefaultValue(settings.Get()));
    ping->SetToDefault(settings.Get(), kAttributeReasonDefault);
    ranking->SetToDefault(settings.Get(), kAttributeReasonDefault);
    EXPECT_EQ(settings->mPing, 999);
    EXPECT_EQ(settings->mPlayerRanking, 192);
    EXPECT_TRUE(ping->IsDefaultValue(settings.Get()));
    EXPECT_TRUE(ranking->IsDefaultValue(settings.Get()));
    String text;
    // No object is passed, so the text cannot come from the ranking held by settings.
    EXPECT_TRUE(ranking->ToText(nullptr, text));
    EXPECT_STREQ(text.GetText(), "Any");

    Counted<DrovmarkGameSettings> defaults = NewDefaults();
    EXPECT_EQ(defaults->mGameMode, -1);
    EXPECT_EQ(defaults->mBotDifficulty, 2);
    EXPECT_EQ(defaults->mTimeLimit, 8);
    EXPECT_EQ(defaults->mSpawnLimit, 4);
    EXPECT_EQ(defaults->mKillLimit, 1);
    EXPECT_EQ(defaults->mAttackers, 8);
    EXPECT_EQ(defaults->mPing, 999);
}

TEST(DrovmarkGameSettingsTest, TheDefaultsWriteTheGoldenSettingsText)
{
    Counted<DrovmarkGameSettings> settings = NewDefaults();
    EXPECT_STREQ(settings->EncodeSettingsText().GetText(), kDefaultText);
}

TEST(DrovmarkGameSettingsTest, TheSettingsTextReadsBackIntoTheObject)
{
    Counted<DrovmarkGameSettings> source = NewDefaults();
    // Eleven bytes are ten characters and the NUL, so mTag needs room for both.
    std::memcpy(source->mTag, "1234567890", 11);
    std::memcpy(source->mVersion, "2.5", 4);
    source->mGameMode = 5;
    source->mTimeLimit = 24;
    source->mPasswordMode = 64;
    source->mPlayerRanking = 160;
    source->mAttackers = 4; // not in the text
    Counted<DrovmarkGameSettings> target(new DrovmarkGameSettings());
    // Differs from the source's 4, so the 8 checked below proves that decoding leaves an option
    // alone when the text does not carry it.
    target->mAttackers = 8;
    target->SetSettingsText(source->EncodeSettingsText());
    target->DecodeSettingsText();
    EXPECT_STREQ(target->mTag, "1234567890");
    EXPECT_STREQ(target->mVersion, "2.5");
    EXPECT_EQ(target->mGameMode, 5);
    EXPECT_EQ(target->mTimeLimit, 24);
    EXPECT_EQ(target->mPasswordMode, 64);
    EXPECT_EQ(target->mPlayerRanking, 160);
    EXPECT_EQ(target->mSpawnLimit, 4);
    EXPECT_EQ(target->mAttackers, 8);

    // Decoding an empty text does not keep the values of the earlier decode. Mode 5 and ranking
    // 160 both become -1, which for the ranking is not its default of 192.
    target->SetSettingsText(String());
    target->DecodeSettingsText();
    EXPECT_STREQ(target->mTag, "");
    EXPECT_STREQ(target->mVersion, "");
    EXPECT_EQ(target->mGameMode, -1);
    EXPECT_EQ(target->mPlayerRanking, -1);
}

TEST(DrovmarkGameSettingsTest, GoldenWorldUpdateRecord)
{
    Counted<DrovmarkGameSettings> settings = NewDefaults();
    settings->SetGameName(String("Golden"));
    settings->SetWorldId(0x0102);
    settings->SetPlayerCount(3);
    settings->SetWorldStatus(1);
    settings->SetMinPlayers(2);
    settings->SetMaxPlayers(8);
    settings->SetLevel(7);
    settings->SetGeneric3(0x55);
    settings->FillGameRecord();
    GameWorldUpdateRecord record;
    // The fill pattern exposes bytes that the builder skips: the first 20 bytes and the padding
    // after the texts are expected to be zero, so the whole record has to be written.
    std::memset(record.mBytes, 0xAA, sizeof record.mBytes);
    settings->BuildWorldUpdateRecord(record);

    uint8_t expected[GameWorldUpdateRecord::kSize] = {};
    auto put = [&expected](size_t offset, uint32_t word)
    {
        for (int i = 0; i < 4; ++i)
        {
            expected[offset + static_cast<size_t>(i)] = static_cast<uint8_t>(word >> (8 * i));
        }
    };
    put(20, 0x0102);
    put(24, 3);
    std::memcpy(expected + 28, "Golden", 6);
    // No settings text was set in this test, so it has to be encoded from the options on the way.
    // Its field runs from 92 to 347, and the last byte is expected to be the character '0' (0x30),
    // not a zero byte.
    std::memcpy(expected + 92, kDefaultText, std::strlen(kDefaultText));
    expected[347] = '0';
    put(348, 2);
    put(352, 8);
    put(356, 7);
    put(360, 192);
    put(364, 0xFF);
    // The same packed word that the defaults test checks byte by byte, followed by the upper part
    // of the ping.
    put(368, 0xE709C40A);
    put(372, 3);
    put(376, 0); // FillGameRecord clears generic word 3
    put(380, 1);
    for (size_t i = 0; i < GameWorldUpdateRecord::kSize; ++i)
    {
        ASSERT_EQ(record.mBytes[i], expected[i]) << "offset " << i;
    }
}

TEST(DrovmarkGameSettingsTest, TheMenuScriptsReachTheMethods)
{
    Counted<DrovmarkGameSettings> settings = NewDefaults();
    // Declared after settings and so destroyed before it, which keeps the script's global from
    // outliving the object it refers to.
    CoreScript script;
    ASSERT_TRUE(LoadScriptSource(script.GetContext(), R"(
function fill()
  gGame:SetMode(4)
  gGame:SetPing(70000)
  gGame:SetGameName("A&B")
  gGame:SetMaxPlayers(6)
end
function read()
  return gGame:GetMode() .. " " .. gGame:GetPing() .. " " .. gGame:GetGameName() .. " " ..
         gGame:GetEscapedGameName() .. " " .. gGame:GetMaxPlayers()
end)"));
    // The functions are loaded before gGame exists; it only has to be set before they are called.
    script.SetGlobalObject(String("gGame"), settings.Get());
    ASSERT_TRUE(script.GetContext().CallFunction("fill")) << script.GetContext().GetLastError().GetText();
    const char* result = nullptr;
    ASSERT_TRUE(script.GetContext().CallFunctionWithResult("read", 's', &result))
        << script.GetContext().GetLastError().GetText();
    EXPECT_STREQ(result, "4 4464 A&B A&amp;B 6");
    // The script's SetGameName is this class's: the record's name field waits for FillGameRecord.
    EXPECT_STREQ(settings->GameSettings::GetGameName().GetText(), "");
}

} // namespace
