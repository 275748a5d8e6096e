/*
 * Checks how a player's profile record lays out its bytes and how a finished level changes it, by
 * building records in memory and reading them back as raw bytes, by offset and through accessors.
 * The tests that need a record take a fresh one from NewRecord, so no state passes from one to the
 * next. A record also feeds the profile file and icon.sys builders, whose output is compared with
 * literal bytes and MD5 digests.
 */
#include "game/profile/PlayerProfileRecord.h"

#include "base/containers/HashBytes.h"
#include "base/containers/Md5.h"
#include "game/profile/ProfileFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

using namespace ProfileRecordLayout;

namespace
{
// Two lower-case digits per byte in memory order, so a little-endian word shows its low byte
// first: 1 reads as 01000000.
std::string Hex(const uint8_t* bytes, int count)
{
    std::string text;
    char digits[3];
    for (int i = 0; i < count; ++i)
    {
        std::snprintf(digits, sizeof(digits), "%02x", bytes[i]);
        text += digits;
    }
    return text;
}

std::string Md5Of(const uint8_t* bytes, int count)
{
    uint8_t digest[16];
    Md5::Digest(digest, bytes, count);
    return Hex(digest, 16);
}

PlayerProfileRecord NewRecord(const char* name)
{
    PlayerProfileRecord record;
    record.Create(String(name), 1);
    return record;
}

TEST(PlayerProfileRecord, ANewRecordIsZeroApartFromKindPrefixNameAndControllerDefaults)
{
    PlayerProfileRecord record = NewRecord("Tester");
    // The part from 180 to 267 starts with the eighteen bindings as 32-bit words: 9bffffff is
    // -101, 64000000 is 100. Four single bytes, two floats of about 0.333 and a zero word follow,
    // 72 + 4 + 8 + 4 = 88 bytes.
    const uint8_t* bytes = record.GetBytes();
    // The controller part as the stored words give it.
    EXPECT_EQ(Hex(bytes + 180, 88), "9bffffff640000006600000099ffffffffffffff0e000000090000000b00000006000000050000"
                                    "00080000000700000004000000"
                                    "0a0000000f000000690000000c0000000d00000001010001abaaaa3eabaaaa3e00000000");
    EXPECT_EQ(Hex(bytes, 4), "01000000");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + 16), 14), "DrovmarkTester");
    for (int i = 0; i < kSize; ++i)
    {
        // Bytes 16 to 29 are the 8-character prefix and the 6 letters of the name. ASSERT stops at
        // the first stray byte, so a shifted field does not flood the output.
        bool expected = (i < 4) || (i >= 16 && i < 30) || (i >= 180 && i < 268);
        if (!expected)
        {
            ASSERT_EQ(bytes[i], 0) << "byte " << i;
        }
    }
    EXPECT_EQ(Md5Of(bytes, kSize), "0361601e549016162ae904c5048e5228");

    // The array starts with undefined contents, so the digest of the whole file is stable only if
    // the builder writes each byte. The 16 bytes at 1364 are the MD5 of the record alone, without
    // the header before it.
    uint8_t file[ProfileFile::kFileSize];
    BuildProfileFileBytes(record, file);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file), 8), "DVM_PP__");
    EXPECT_EQ(Hex(file + 8, 4), "02010000");
    EXPECT_EQ(std::memcmp(file + 12, bytes, kSize), 0);
    EXPECT_EQ(Hex(file + 1364, 16), "0361601e549016162ae904c5048e5228");
    EXPECT_EQ(Md5Of(file, ProfileFile::kFileSize), "91d4d36e93d714cee01c4c8db7c65b70");
}

TEST(PlayerProfileRecord, NamesKeepAtMostTwentyFourCharactersAndReadWithinTheirField)
{
    PlayerProfileRecord record = NewRecord("ABCDEFGHIJKLMNOPQRSTUVWXYZ1234");
    EXPECT_STREQ(record.GetName().GetText(), "ABCDEFGHIJKLMNOPQRSTUVWX");
    // A 24-character name has no terminator in its field; the reserved bytes after it are zero, but a card can
    // hold anything there.
    record.GetBytes()[kName + kNameLength] = 'Z';
    // GetName has to stop at the field's length; a search for a zero alone would return the Z as
    // well.
    EXPECT_STREQ(record.GetName().GetText(), "ABCDEFGHIJKLMNOPQRSTUVWX");
    EXPECT_STREQ(record.GetTitle().GetText(), "DrovmarkABCDEFGHIJKLMNOPQRSTUVWX");

    record.SetName(String("Al"));
    EXPECT_STREQ(record.GetName().GetText(), "Al");
    // A shorter name has to clear the rest of the field: GetName would hide a leftover C to X, but
    // the bytes would still go into the file and its digest.
    for (int i = kName + 2; i < kName + kNameLength; ++i)
    {
        EXPECT_EQ(record.GetBytes()[i], 0);
    }
}

TEST(PlayerProfileRecord, UnterminatedOnlineFieldsStopAtTheirBounds)
{
    PlayerProfileRecord record = NewRecord("Tester");
    // Fill the password, universe and server fields and everything after them with letters.
    std::memset(record.GetBytes() + kPassword, 'p', kSize - kPassword);
    // With no zero left from kPassword to the end of the record, these lengths can come only from
    // the size of each field.
    EXPECT_EQ(record.GetPassword().GetLength(), 32);
    EXPECT_EQ(record.GetUniverseName().GetLength(), 128);
    EXPECT_EQ(record.GetServer().GetLength(), 128);
}

// The id comes from the name alone: hash it, drop the top bit, print eight upper-case digits.
// GetProfileFileId and the same steps done by hand are both held against the literals, so a change
// in either shows up.
TEST(PlayerProfileRecord, ProfileIdsAreTheNamesThirtyOneBitHashInHexadecimal)
{
    EXPECT_EQ(HashBytes("", 0, 0), 0xBD49D10Du);
    const struct
    {
        const char* mName;
        const char* mId;
    } cases[] = {{"Tester", "26426F61"}, {"Player1", "6951E37F"}, {"Online", "7B1B18F4"}};
    for (const auto& c : cases)
    {
        EXPECT_STREQ(GetProfileFileId(String(c.mName)).GetText(), c.mId) << c.mName;
        uint32_t hash = HashBytes(c.mName, int(std::strlen(c.mName)), 0) & 0x7FFFFFFF;
        char expected[9];
        std::snprintf(expected, sizeof(expected), "%08X", hash);
        EXPECT_STREQ(expected, c.mId);
    }
}

TEST(PlayerProfileRecord, IconSysHoldsTheTitleInFullWidthCharactersAndTheIconNames)
{
    PlayerProfileRecord record = NewRecord("Al 1");
    // Not cleared here, so the zero check at the end also needs BuildIconSys to write the gaps
    // between the fields.
    uint8_t bytes[ProfileFile::kIconSysSize];
    BuildIconSys(record, bytes);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 4), "PS2D");
    EXPECT_EQ(Hex(bytes + 4, 4), "00001000");
    EXPECT_EQ(Hex(bytes + 80, 16), "0000204100000000"
                                   "0000000000000000");
    EXPECT_EQ(Hex(bytes + 96, 16), "0000000000002041"
                                   "000020c100000000");
    EXPECT_EQ(Hex(bytes + 128, 16), "0000803f0000803f"
                                    "000000000000803f");
    EXPECT_EQ(Hex(bytes + 176, 16), "0000803f0000803f"
                                    "0000803f0000803f");
    // "D" 0x8263, "r" 0x8292, ... then "A" 0x8260, "l" 0x828C, space 0x8140, "1" 0x8250, and the terminator.
    EXPECT_EQ(Hex(bytes + 192, 4), "82638292");
    // Each character takes two bytes, so the 8-character prefix fills 192 to 207 and the name
    // starts at 208.
    EXPECT_EQ(Hex(bytes + 208, 10), "8260828c814082500000");
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes + 260), "static.icn");
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes + 324), "copying.icn");
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes + 388), "deleting.icn");
    // Nothing is written outside the listed fields (the title ends with its terminator at byte 212 + 8).
    for (int i = 0; i < ProfileFile::kIconSysSize; ++i)
    {
        // The title range is (8 + 4) * 2 bytes plus a two-byte terminator, 26 in all. The icon
        // name ranges leave out the terminators, so the loop checks those zeros too.
        bool listed = i < 8 || (i >= 80 && i < 192) || (i >= 192 && i < 218) || (i >= 260 && i < 270) ||
                      (i >= 324 && i < 335) || (i >= 388 && i < 400);
        if (!listed)
        {
            ASSERT_EQ(bytes[i], 0) << "byte " << i;
        }
    }
}

struct LevelCase
{
    const char* mWhat;
    LevelResult mResult;
    // Index into the per-level arrays: the level limited to 1 to 48, minus one. Level 3 gives 2,
    // level -3 gives 0 and level 60 gives 47.
    int mElement;
    int mPlays;
    int mWins;
    int mLevelsWon;
    int mSavedLevel;
};

TEST(PlayerProfileRecord, RecordingALevelCountsItAndSavesOnlyAWinThatMovesOn)
{
    auto result = [](int played, int next, bool won)
    {
        LevelResult r;
        r.mLevelPlayed = played;
        r.mNextLevel = next;
        r.mWon = won;
        r.mDifficulty = 2;
        r.mCharacter = kCharacterKovra;
        return r;
    };
    // A win is saved only when the next level is higher than the one played, so 3 to 3 and 5 to 2
    // leave no save. The limit applies to the counters and not to the save: 60 to 61 counts at
    // element 47 but stores 61.
    const LevelCase cases[] = {
        {"lost", result(3, 4, false), 2, 1, 0, 0, 0},
        {"won, moves on", result(3, 4, true), 2, 1, 1, 1, 4},
        {"won, last level", result(3, 3, true), 2, 1, 1, 1, 0},
        {"won, replay of an earlier one", result(5, 2, true), 4, 1, 1, 1, 0},
        {"level 0", result(0, 1, false), 0, 1, 0, 0, 0},
        {"level -3", result(-3, 1, false), 0, 1, 0, 0, 0},
        {"level 60", result(60, 61, true), 47, 1, 1, 1, 61},
    };
    for (const LevelCase& c : cases)
    {
        PlayerProfileRecord record = NewRecord("Tester");
        // Starts the best difficulty at 1, so the recorded 2 has to raise it, which a lost level
        // does too.
        record.SetInt(kDifficultyPerLevel + 4 * c.mElement, 1);
        record.RecordLevelResult(c.mResult);
        EXPECT_EQ(record.GetInt(kLevelsPlayed), 1) << c.mWhat;
        EXPECT_EQ(record.GetInt(kPlaysPerLevel + 4 * c.mElement), c.mPlays) << c.mWhat;
        EXPECT_EQ(record.GetInt(kWinsPerLevel + 4 * c.mElement), c.mWins) << c.mWhat;
        EXPECT_EQ(record.GetInt(kDifficultyPerLevel + 4 * c.mElement), 2) << c.mWhat;
        EXPECT_EQ(record.GetInt(kLevelsWon), c.mLevelsWon) << c.mWhat;
        EXPECT_EQ(record.GetInt(kSavedLevel), c.mSavedLevel) << c.mWhat;
        EXPECT_EQ(record.GetInt(kSavedCharacter), c.mSavedLevel ? kCharacterKovra : 0) << c.mWhat;
    }
}

TEST(PlayerProfileRecord, ALowerDifficultyNeverLowersTheLevelsBest)
{
    PlayerProfileRecord record = NewRecord("Tester");
    LevelResult hard;
    hard.mLevelPlayed = 2;
    hard.mDifficulty = 4;
    record.RecordLevelResult(hard);
    LevelResult easy = hard;
    easy.mDifficulty = 0;
    record.RecordLevelResult(easy);
    EXPECT_EQ(record.GetInt(kDifficultyPerLevel + 4), 4);
    EXPECT_EQ(record.GetInt(kPlaysPerLevel + 4), 2);
}

TEST(PlayerProfileRecord, EachCharacterCodeCountsAtItsOwnOffset)
{
    // The offsets do not follow the codes: 3 counts at 892 and 4 at 888. An offset of -1 matches
    // none of the four counters, so codes 0 and 5 have to leave them at zero.
    const struct
    {
        int32_t mCode;
        int mOffset;
    } cases[] = {{1, 880}, {2, 884}, {3, 892}, {4, 888}, {0, -1}, {5, -1}};
    for (const auto& c : cases)
    {
        PlayerProfileRecord record = NewRecord("Tester");
        LevelResult result;
        result.mCharacter = c.mCode;
        record.RecordLevelResult(result);
        for (int offset = 880; offset <= 892; offset += 4)
        {
            EXPECT_EQ(record.GetInt(offset), offset == c.mOffset ? 1 : 0) << "code " << c.mCode << " at " << offset;
        }
    }
}

TEST(PlayerProfileRecord, AWinThatMovesOnSavesTheFirstFourWeaponsAndClearsTheRest)
{
    PlayerProfileRecord record = NewRecord("Tester");
    // A value other than zero tells a cleared slot from one that was never written.
    for (int i = 0; i < 4; ++i)
    {
        record.SetInt(kSavedWeapons + 4 * i, 99);
    }
    LevelResult result;
    result.mLevelPlayed = 1;
    result.mNextLevel = 2;
    result.mWon = true;
    result.mShots = 10;
    result.mHits = 4;
    result.mKills = 3;
    result.mHeadshots = 1;
    result.mDeaths = 2;
    result.mTimePlayed = 30.5f;
    result.mDistanceMoved = 100.0f;
    result.mCharacter = kCharacterVelnir;
    result.mHealth = 75.0f;
    result.mWeaponCount = 2;
    result.mWeaponTypes[0] = 7;
    result.mWeaponTypes[1] = 13;
    // Each weapon has two counts in consecutive words: [weapon][kind] lands at 8 * weapon + 4 *
    // kind, so [1][0] is at offset 8.
    result.mAmmunition[0][0] = 30;
    result.mAmmunition[0][1] = 2;
    result.mAmmunition[1][0] = 3;
    record.RecordLevelResult(result);
    EXPECT_EQ(record.GetInt(kSavedWeapons), 7);
    EXPECT_EQ(record.GetInt(kSavedWeapons + 4), 13);
    EXPECT_EQ(record.GetInt(kSavedWeapons + 8), 0);
    EXPECT_EQ(record.GetInt(kSavedWeapons + 12), 0);
    EXPECT_EQ(record.GetInt(kSavedAmmunition), 30);
    EXPECT_EQ(record.GetInt(kSavedAmmunition + 4), 2);
    EXPECT_EQ(record.GetInt(kSavedAmmunition + 8), 3);
    EXPECT_EQ(record.GetFloat(kSavedHealth), 75.0f);
    EXPECT_EQ(record.GetInt(kSavedCharacter), kCharacterVelnir);
    EXPECT_EQ(record.GetInt(kShots), 10);
    EXPECT_EQ(record.GetInt(kHits), 4);
    EXPECT_EQ(record.GetInt(kKills), 3);
    EXPECT_EQ(record.GetInt(kHeadshots), 1);
    EXPECT_EQ(record.GetInt(kDeaths), 2);
    EXPECT_EQ(record.GetFloat(kCampaignTime), 30.5f);
    EXPECT_EQ(record.GetFloat(kCampaignDistance), 100.0f);

    // This zeroes the level, character and health but leaves the weapons, so a weapon found in the
    // record does not prove that there is a saved game.
    record.InvalidateSavedGame();
    EXPECT_EQ(record.GetInt(kSavedLevel), 0);
    EXPECT_EQ(record.GetInt(kSavedCharacter), 0);
    EXPECT_EQ(record.GetFloat(kSavedHealth), 0.0f);
    EXPECT_EQ(record.GetInt(kSavedWeapons), 7);
}
} // namespace
