#pragma once

#include "base/containers/String.h"

#include <cstdint>

// The player profile record: the 1352 bytes the game keeps about one player between sessions (name, controller
// bindings and options, campaign and battlefield statistics, the saved game, the online login). It is a stored format:
// the profile file on the memory card holds it byte for byte, so every field keeps its offset and width, values are
// little-endian and texts are 8-bit characters padded with zero bytes. The record is kept as bytes and every field is
// read and written through its offset; texts are read with their field's bound, never as zero-terminated texts, since
// a record loaded from a card can hold anything.

namespace ProfileRecordLayout
{
constexpr int kSize = 1352;
constexpr int kKind = 0;
constexpr int kSaveTime = 8;
constexpr int kTitlePrefix = 16;
constexpr int kTitlePrefixLength = 8;
constexpr int kName = 24;
constexpr int kNameLength = 24;
constexpr int kBindings = 180;
constexpr int kBindingCount = 18;
constexpr int kVibration = 252;
constexpr int kUnnamedOption = 253;
constexpr int kAutoLevel = 254;
constexpr int kAutoReload = 255;
constexpr int kYawSensitivity = 256;
constexpr int kPitchSensitivity = 260;
constexpr int kInvertLook = 264;
constexpr int kLeftHanded = 265;
constexpr int kCrouchToggle = 266;
constexpr int kSingleHanded = 267;
// The controller part: the bindings and the options, compared, stored, restored and written as one unit.
constexpr int kControllerPart = 180;
constexpr int kControllerPartLength = 88;
constexpr int kCampaignTime = 268;
constexpr int kCampaignDistance = 272;
constexpr int kLevelsPlayed = 276;
constexpr int kLevelsWon = 280;
constexpr int kLevelCount = 48;
constexpr int kPlaysPerLevel = 284;
constexpr int kDifficultyPerLevel = 476;
constexpr int kWinsPerLevel = 668;
constexpr int kShots = 860;
constexpr int kHits = 864;
constexpr int kKills = 868;
constexpr int kHeadshots = 872;
constexpr int kDeaths = 876;
constexpr int kLevelsAsCorwell = 880;
constexpr int kLevelsAsKovra = 884;
constexpr int kLevelsAsYrsel = 888;
constexpr int kLevelsAsVelnir = 892;
constexpr int kSavedLevel = 896;
constexpr int kSavedCharacter = 900;
constexpr int kSavedHealth = 904;
constexpr int kSavedWeapons = 908;
constexpr int kSavedWeaponCount = 4;
constexpr int kSavedAmmunition = 924;
constexpr int kBattlefieldTime = 956;
constexpr int kBattlefieldDistance = 960;
constexpr int kRanking = 964;
constexpr int kGamesPlayed = 968;
constexpr int kGamesWon = 972;
constexpr int kScore = 976;
constexpr int kBattlefieldShots = 980;
constexpr int kBattlefieldHits = 984;
constexpr int kBattlefieldKills = 988;
constexpr int kBattlefieldHeadshots = 992;
constexpr int kBattlefieldDeaths = 996;
constexpr int kAwards = 1000; // Berserker, Brutal, Hawk, Fodder, Coward
constexpr int kPassword = 1052;
constexpr int kPasswordLength = 32;
constexpr int kUniverseName = 1085;
constexpr int kUniverseNameLength = 128;
constexpr int kServer = 1214;
constexpr int kServerLength = 128;
constexpr int kServerPort = 1344;
} // namespace ProfileRecordLayout

// Character codes as the player's view reports them.
enum ProfileCharacter : int32_t
{
    kCharacterCorwell = 1,
    kCharacterKovra = 2,
    kCharacterVelnir = 3,
    kCharacterYrsel = 4,
};

// What the end of one campaign level brings to the record: the level numbers as the mission script gives them, the
// outcome and difficulty, the player's statistics for the level and, for a saved game, the first four weapons the
// player carries (type code and, per fire mode, the rounds in the clip plus the spare ones; 0 for a missing mode).
struct LevelResult
{
    int32_t mLevelPlayed = 0;
    int32_t mNextLevel = 0;
    bool mWon = false;
    int32_t mDifficulty = 0;
    float mTimePlayed = 0.0f;
    float mDistanceMoved = 0.0f;
    int32_t mShots = 0;
    int32_t mHits = 0;
    int32_t mKills = 0;
    int32_t mHeadshots = 0;
    int32_t mDeaths = 0;
    int32_t mCharacter = 0;
    float mHealth = 0.0f;
    int32_t mWeaponCount = 0;
    int32_t mWeaponTypes[4] = {};
    int32_t mAmmunition[4][2] = {};
};

class PlayerProfileRecord
{
public:
    // All zero; Create makes a usable record.
    PlayerProfileRecord();

    // A new record: zero, the kind, the title prefix, the controller defaults and at most 24 characters of the name.
    void Create(const String& name, int32_t kind);
    void ResetControllerConfig();
    // Copies at most 24 characters; the rest of the field becomes zero.
    void SetName(const String& name);
    // The name field read with its bound (a 24-character name has no terminator).
    String GetName() const;
    // The title prefix followed by the name, as the save's title and the statistics' name text.
    String GetTitle() const;
    String GetPassword() const;
    String GetUniverseName() const;
    String GetServer() const;
    void SetPassword(const String& text);
    void SetUniverseName(const String& text);
    void SetServer(const String& text);

    void RecordLevelResult(const LevelResult& result);
    // Saved level, character and health := 0; the weapons and their ammunition stay.
    void InvalidateSavedGame();

    // The element of the per-level arrays for a level number counted from 1, clamped into 1 to 48.
    static int LevelElement(int32_t level);

    int32_t GetInt(int offset) const;
    void SetInt(int offset, int32_t value);
    float GetFloat(int offset) const;
    void SetFloat(int offset, float value);
    int64_t GetInt64(int offset) const;
    void SetInt64(int offset, int64_t value);
    bool GetBool(int offset) const { return mBytes[offset] != 0; }
    void SetBool(int offset, bool value) { mBytes[offset] = value ? 1 : 0; }
    // A text field of at most maxLength characters, ended by the first zero byte inside it.
    String GetText(int offset, int maxLength) const;
    // Copies at most maxLength characters and zeroes the rest of the field (fieldLength bytes).
    void SetText(int offset, int fieldLength, int maxLength, const String& text);

    void GetBindings(int32_t bindings[ProfileRecordLayout::kBindingCount]) const;
    void SetBindings(const int32_t bindings[ProfileRecordLayout::kBindingCount]);

    uint8_t* GetBytes() { return mBytes; }
    const uint8_t* GetBytes() const { return mBytes; }

private:
    uint8_t mBytes[ProfileRecordLayout::kSize];
};
static_assert(sizeof(PlayerProfileRecord) == ProfileRecordLayout::kSize);
