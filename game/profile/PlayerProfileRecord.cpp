/*
 * Keeps a player profile as one flat block of bytes and reads or writes its fields at offsets from
 * ProfileRecordLayout. The typed accessors copy values in and out without checking the offset, so
 * callers must pass offsets from the layout. The higher operations build on them: Create fills a
 * fresh block, RecordLevelResult adds a finished level to the totals and may move the saved game
 * on, and the text methods handle fields of fixed length. As the block is the stored form,
 * changing an offset or a field size changes what existing profiles mean.
 */
#include "game/profile/PlayerProfileRecord.h"

#include "entity/control/ControllerBindings.h"

#include <algorithm>
#include <cstring>

using namespace ProfileRecordLayout;

namespace
{
constexpr char kTitlePrefixText[] = "Drovmark";
// 1/3 as the record stores it (bits 0x3EAAAAAB).
constexpr float kDefaultSensitivity = 1.0f / 3.0f;

// Values are stored little-endian, as on the host.
template <typename T>
T Load(const uint8_t* bytes)
{
    // Copying through memcpy works at any offset, even one not aligned for T, where a cast pointer
    // would not be valid C++.
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

template <typename T>
void Store(uint8_t* bytes, T value)
{
    std::memcpy(bytes, &value, sizeof(T));
}
} // namespace

PlayerProfileRecord::PlayerProfileRecord()
{
    std::memset(mBytes, 0, sizeof(mBytes));
}

void PlayerProfileRecord::Create(const String& name, int32_t kind)
{
    // Clears what an earlier use of the object left, so counters, saved game and online texts
    // start at zero.
    std::memset(mBytes, 0, sizeof(mBytes));
    SetInt(kKind, kind);
    std::memcpy(mBytes + kTitlePrefix, kTitlePrefixText, kTitlePrefixLength);
    ResetControllerConfig();
    SetName(name);
}

void PlayerProfileRecord::ResetControllerConfig()
{
    int32_t bindings[kBindingCount];
    ControllerBindings::SetDefaults(bindings);
    SetBindings(bindings);
    SetBool(kVibration, true);
    SetBool(kUnnamedOption, true);
    SetBool(kAutoLevel, false);
    SetBool(kAutoReload, true);
    SetFloat(kYawSensitivity, kDefaultSensitivity);
    SetFloat(kPitchSensitivity, kDefaultSensitivity);
    SetBool(kInvertLook, false);
    SetBool(kLeftHanded, false);
    SetBool(kCrouchToggle, false);
    SetBool(kSingleHanded, false);
}

void PlayerProfileRecord::SetName(const String& name)
{
    // The text may fill the whole field and then has no closing zero; GetName copes because it
    // stops at the field length.
    SetText(kName, kNameLength, kNameLength, name);
}

String PlayerProfileRecord::GetName() const
{
    return GetText(kName, kNameLength);
}

String PlayerProfileRecord::GetTitle() const
{
    // Reads the prefix and the name as one run of text, which relies on the name field following
    // the prefix directly.
    return GetText(kTitlePrefix, kTitlePrefixLength + kNameLength);
}

String PlayerProfileRecord::GetPassword() const
{
    return GetText(kPassword, kPasswordLength);
}

String PlayerProfileRecord::GetUniverseName() const
{
    return GetText(kUniverseName, kUniverseNameLength);
}

String PlayerProfileRecord::GetServer() const
{
    return GetText(kServer, kServerLength);
}

void PlayerProfileRecord::SetPassword(const String& text)
{
    // The field is one byte longer than the longest text, so a zero byte always follows it.
    SetText(kPassword, kPasswordLength + 1, kPasswordLength, text);
}

void PlayerProfileRecord::SetUniverseName(const String& text)
{
    SetText(kUniverseName, kUniverseNameLength + 1, kUniverseNameLength, text);
}

void PlayerProfileRecord::SetServer(const String& text)
{
    SetText(kServer, kServerLength + 2, kServerLength, text);
}

int PlayerProfileRecord::LevelElement(int32_t level)
{
    // Must agree with LevelIndex in PlayerProfile.cpp, which reads the entries written through
    // this. Level 0 and level 1 both give element 0.
    return std::clamp(level, 1, kLevelCount) - 1;
}

// Adds one finished level, won or lost. Each call counts, so passing the same result twice doubles
// its share of the totals.
void PlayerProfileRecord::RecordLevelResult(const LevelResult& result)
{
    SetFloat(kCampaignTime, GetFloat(kCampaignTime) + result.mTimePlayed);
    SetFloat(kCampaignDistance, GetFloat(kCampaignDistance) + result.mDistanceMoved);
    SetInt(kLevelsPlayed, GetInt(kLevelsPlayed) + 1);
    if (result.mWon)
    {
        SetInt(kLevelsWon, GetInt(kLevelsWon) + 1);
    }

    // A byte offset, not an index: level 3 gives 2 * 4 = 8.
    int element = LevelElement(result.mLevelPlayed) * 4;
    SetInt(kPlaysPerLevel + element, GetInt(kPlaysPerLevel + element) + 1);
    if (result.mWon)
    {
        SetInt(kWinsPerLevel + element, GetInt(kWinsPerLevel + element) + 1);
    }
    // Only ever rises, and without asking for a win: a level lost at difficulty 2 after a win at 1
    // is stored as 2.
    SetInt(kDifficultyPerLevel + element, std::max(GetInt(kDifficultyPerLevel + element), result.mDifficulty));

    SetInt(kShots, GetInt(kShots) + result.mShots);
    SetInt(kHits, GetInt(kHits) + result.mHits);
    SetInt(kKills, GetInt(kKills) + result.mKills);
    SetInt(kHeadshots, GetInt(kHeadshots) + result.mHeadshots);
    SetInt(kDeaths, GetInt(kDeaths) + result.mDeaths);

    // The saved game moves on only after a win that leads to a later level. Winning level 4 with
    // next level 5 saves 5; a loss, or a next level of 4 or lower, leaves the earlier save in
    // place.
    if (result.mWon && result.mNextLevel > result.mLevelPlayed)
    {
        SetInt(kSavedLevel, result.mNextLevel);
        // One call clears the weapon types (4 bytes a slot) and the ammunition (8 bytes a slot),
        // so the two tables must stay adjacent in the layout. Without it, slots beyond the new
        // weapon count would keep the previous save's weapons.
        std::memset(mBytes + kSavedWeapons, 0, kSavedWeaponCount * 4 + kSavedWeaponCount * 8);
        // Bounds the loop to the slots in the record; a negative count saves no weapons.
        int weapons = std::clamp(result.mWeaponCount, 0, kSavedWeaponCount);
        for (int w = 0; w < weapons; ++w)
        {
            SetInt(kSavedWeapons + 4 * w, result.mWeaponTypes[w]);
            // Slot 1 has its type at byte 4 of the weapon table and its two counts at bytes 8 and
            // 12 of the ammunition table.
            SetInt(kSavedAmmunition + 8 * w, result.mAmmunition[w][0]);
            SetInt(kSavedAmmunition + 8 * w + 4, result.mAmmunition[w][1]);
        }
        SetFloat(kSavedHealth, result.mHealth);
        SetInt(kSavedCharacter, result.mCharacter);
    }

    // Holds the offset of the character's counter, with -1 for a character that has none and is
    // therefore not counted.
    int counter = -1;
    switch (result.mCharacter)
    {
        case kCharacterCorwell:
            counter = kLevelsAsCorwell;
            break;
        case kCharacterKovra:
            counter = kLevelsAsKovra;
            break;
        case kCharacterVelnir:
            counter = kLevelsAsVelnir;
            break;
        case kCharacterYrsel:
            counter = kLevelsAsYrsel;
            break;
        default:
            break;
    }
    if (counter >= 0)
    {
        SetInt(counter, GetInt(counter) + 1);
    }
}

// Zeroes level, character and health only. Weapons and ammunition keep their bytes until the next
// saved game overwrites them.
void PlayerProfileRecord::InvalidateSavedGame()
{
    SetInt(kSavedLevel, 0);
    SetInt(kSavedCharacter, 0);
    SetFloat(kSavedHealth, 0.0f);
}

int32_t PlayerProfileRecord::GetInt(int offset) const
{
    return Load<int32_t>(mBytes + offset);
}

void PlayerProfileRecord::SetInt(int offset, int32_t value)
{
    Store(mBytes + offset, value);
}

float PlayerProfileRecord::GetFloat(int offset) const
{
    return Load<float>(mBytes + offset);
}

void PlayerProfileRecord::SetFloat(int offset, float value)
{
    Store(mBytes + offset, value);
}

int64_t PlayerProfileRecord::GetInt64(int offset) const
{
    return Load<int64_t>(mBytes + offset);
}

void PlayerProfileRecord::SetInt64(int offset, int64_t value)
{
    Store(mBytes + offset, value);
}

String PlayerProfileRecord::GetText(int offset, int maxLength) const
{
    const char* text = reinterpret_cast<const char*>(mBytes + offset);
    int length = 0;
    // The length is tested first, so a field filled to its end is never read past it.
    while (length < maxLength && text[length] != '\0')
    {
        ++length;
    }
    return String(text, length);
}

void PlayerProfileRecord::SetText(int offset, int fieldLength, int maxLength, const String& text)
{
    // Clearing the whole field removes the tail of a longer old text: "Ann" written over
    // "Alexander" would otherwise read back as "Annxander".
    std::memset(mBytes + offset, 0, fieldLength);
    // Longer text is cut without notice. fieldLength must be at least maxLength, or the copy would
    // run into the next field.
    int length = std::min(text.GetLength(), maxLength);
    std::memcpy(mBytes + offset, text.GetText(), length);
}

void PlayerProfileRecord::GetBindings(int32_t bindings[kBindingCount]) const
{
    for (int i = 0; i < kBindingCount; ++i)
    {
        bindings[i] = GetInt(kBindings + 4 * i);
    }
}

void PlayerProfileRecord::SetBindings(const int32_t bindings[kBindingCount])
{
    for (int i = 0; i < kBindingCount; ++i)
    {
        SetInt(kBindings + 4 * i, bindings[i]);
    }
}
