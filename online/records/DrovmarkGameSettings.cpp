/*
 * Converts a game's settings between typed members and the forms in which they are exchanged:
 * packed words in the lobby game record, a settings text and a world update record. One table
 * drives both packing and unpacking of the options, and another does the same for the text, so the
 * two directions stay in step. The class definition makes the members reachable as named
 * attributes with defaults. FillGameRecord has to run before BuildWorldUpdateRecord, which takes
 * the packed words from the game record but the name and text from the members.
 */
#include "online/records/DrovmarkGameSettings.h"

#include "core/object/AttributeTypes.h"
#include "game/description/GameOptionNames.h"
#include "game/description/GamePlayInfo.h"
#include "game/text/QJLocalizer.h"
#include "online/session/OnlineBuild.h"

#include <cstring>

namespace
{
// The values are the option's bits as they lie within their packed byte, not running numbers:
// "Team" is 16 because its mask is 0x10, and the rankings step by 32 under mask 0xE0. A new value
// has to fit its mask in kPackedOptions.
constexpr EnumName kDistributions[] = {{-1, "Invalid"}, {0, "Auto"}, {16, "Team"}};
constexpr EnumName kRankings[] = {{-1, "Invalid"},    {0, "Newbies"}, {32, "NCOs"},      {64, "Squad commanders"},
                                  {96, "Junior COs"}, {128, "COs"},   {160, "Generals"}, {192, "Any"}};
constexpr EnumName kPasswordModes[] = {{-1, "Invalid"}, {64, "Enabled"}, {0, "Disabled"}};
constexpr EnumName kJoinLocks[] = {{-1, "Invalid"}, {128, "Enabled"}, {0, "Disabled"}};
constexpr EnumName kGamePhases[] = {{-1, "Invalid"}, {0, "Pre game"}, {16, "In game"}, {32, "Post game"}};

// A text attribute whose value is a secret: set by text as any text is, but its text form is always empty.
struct SecretTextAttributeTraits
{
    using ValueType = String;
    static constexpr uint32_t kTypeCode = kTypeCodeString;
    static constexpr uint32_t kBinaryForm = kBinaryFormText;
    [[nodiscard]] static bool Parse(const String& text, String& value)
    {
        value = String(text.GetText());
        return true;
    }
    static bool Print(const String&, String& text)
    {
        text.Clear();
        return true;
    }
};
using SecretTextAttribute = TypedAttribute<SecretTextAttributeTraits>;

// The conversion to unsigned comes first, so a negative value gives its low bits: -1 becomes 0xFF.
uint32_t LowByte(int32_t value)
{
    return static_cast<uint32_t>(value) & 0xFFu;
}

// The packing of the option bytes: the member, its word (0 generic 1, 1 generic 2), its byte and its mask within
// that byte.
struct PackedOption
{
    int32_t DrovmarkGameSettings::*mMember;
    int mWord;
    int mByte;
    uint32_t mMask;
};

// Masks that share a byte must not overlap, as the values are merged with OR. Bits outside the
// mask are lost, so at most 15 bots can be carried: 20 would come back as 4. Byte 3 of the first
// word and byte 0 of the second hold the ping, and bytes 1 and 2 of the second hold the time, so
// no option may use them.
constexpr PackedOption kPackedOptions[] = {
    {&DrovmarkGameSettings::mBotDifficulty, 0, 0, 0x06},      {&DrovmarkGameSettings::mTimeLimit, 0, 0, 0x38},
    {&DrovmarkGameSettings::mSpawnLimit, 0, 1, 0x07},         {&DrovmarkGameSettings::mFriendlyFire, 0, 1, 0x08},
    {&DrovmarkGameSettings::mPlayerDistribution, 0, 1, 0x10}, {&DrovmarkGameSettings::mPlayerRanking, 0, 1, 0xE0},
    {&DrovmarkGameSettings::mKillLimit, 0, 2, 0x03},          {&DrovmarkGameSettings::mAttackers, 0, 2, 0x0C},
    {&DrovmarkGameSettings::mPointsLimit, 0, 2, 0x30},        {&DrovmarkGameSettings::mPasswordMode, 0, 2, 0x40},
    {&DrovmarkGameSettings::mJoinLock, 0, 2, 0x80},           {&DrovmarkGameSettings::mBots, 1, 3, 0x0F},
    {&DrovmarkGameSettings::mGameState, 1, 3, 0x30},
};

// The option members of the settings text, in the text's field order.
constexpr int32_t DrovmarkGameSettings::*kTextOptions[kSettingsOptionCount] = {
    &DrovmarkGameSettings::mGameMode,      &DrovmarkGameSettings::mTimeLimit,
    &DrovmarkGameSettings::mSpawnLimit,    &DrovmarkGameSettings::mKillLimit,
    &DrovmarkGameSettings::mPointsLimit,   &DrovmarkGameSettings::mBotDifficulty,
    &DrovmarkGameSettings::mPasswordMode,  &DrovmarkGameSettings::mJoinLock,
    &DrovmarkGameSettings::mFriendlyFire,  &DrovmarkGameSettings::mPlayerDistribution,
    &DrovmarkGameSettings::mPlayerRanking,
};
} // namespace

// The tables are initialised at compile time, so they are ready for any code that runs during
// static initialisation.
constinit const EnumNameTable kPlayerDistributionNames(kDistributions);
constinit const EnumNameTable kPlayerRankingNames(kRankings);
constinit const EnumNameTable kPasswordModeNames(kPasswordModes);
constinit const EnumNameTable kJoinLockNames(kJoinLocks);
constinit const EnumNameTable kGamePhaseNames(kGamePhases);

// The defaults of packed options are given in their in-byte form as well, such as 192 for the
// ranking "Any". Ping and time are 16-bit attributes, which matches the 16 bits each has in the
// packed words.
DROVMARK_DEFINE_CLASS(DrovmarkGameSettings, GameSettings)
{
    DROVMARK_CLASS_FLAGS(GameSettings::kClassFlags);
    DROVMARK_ATTRIBUTE(StringAttribute, "Name", DROVMARK_MEMBER(mName), String());
    DROVMARK_ENUM_ATTRIBUTE("GameMode", DROVMARK_MEMBER(mGameMode), kGameModeTypeCode, -1, GameModeFromString,
                            GameModeToString);
    DROVMARK_BOOL_ATTRIBUTE("Buddies", mBuddies, false);
    DROVMARK_INT_ATTRIBUTE("PlayerCount", mPlayerCount, 0);
    DROVMARK_ATTRIBUTE(UInt16Attribute, "Ping", DROVMARK_MEMBER(mPing), uint16_t(999));
    DROVMARK_ATTRIBUTE(UInt16Attribute, "Time", DROVMARK_MEMBER(mTime), uint16_t(0));
    DROVMARK_INT_ATTRIBUTE("Bots", mBots, 0);
    DROVMARK_ENUM_TABLE_ATTRIBUTE("Bot difficulty", DROVMARK_MEMBER(mBotDifficulty), kBotDifficultyTypeCode, 2,
                                  kBotDifficultyNames);
    DROVMARK_ENUM_TABLE_ATTRIBUTE("Time limit", DROVMARK_MEMBER(mTimeLimit), kTimeLimitTypeCode, 8, kTimeLimitNames);
    DROVMARK_ENUM_TABLE_ATTRIBUTE("Spawn limit", DROVMARK_MEMBER(mSpawnLimit), kSpawnLimitTypeCode, 4,
                                  kSpawnLimitNames);
    DROVMARK_ENUM_TABLE_ATTRIBUTE("Friendly Fire", DROVMARK_MEMBER(mFriendlyFire), kFriendlyFireTypeCode, 0,
                                  kFriendlyFireNames);
    DROVMARK_ENUM_TABLE_ATTRIBUTE("Player distribution", DROVMARK_MEMBER(mPlayerDistribution), "EDAT", 0,
                                  kPlayerDistributionNames);
    DROVMARK_ENUM_TABLE_ATTRIBUTE("Player ranking", DROVMARK_MEMBER(mPlayerRanking), "ERAN", 192, kPlayerRankingNames);
    DROVMARK_ENUM_TABLE_ATTRIBUTE("Kill limit", DROVMARK_MEMBER(mKillLimit), kKillLimitTypeCode, 1, kKillLimitNames);
    DROVMARK_ENUM_TABLE_ATTRIBUTE("Attackers", DROVMARK_MEMBER(mAttackers), kAttackersTypeCode, 8, kAttackersNames);
    DROVMARK_ENUM_TABLE_ATTRIBUTE("Points limit", DROVMARK_MEMBER(mPointsLimit), kPointsLimitTypeCode, 0,
                                  kPointsLimitNames);
    DROVMARK_ENUM_TABLE_ATTRIBUTE("Password", DROVMARK_MEMBER(mPasswordMode), "EPAS", 0, kPasswordModeNames);
    DROVMARK_ATTRIBUTE(SecretTextAttribute, "PasswordString", DROVMARK_MEMBER(mPassword), String());
    DROVMARK_ENUM_TABLE_ATTRIBUTE("JoinLock", DROVMARK_MEMBER(mJoinLock), "EJOI", 0, kJoinLockNames);
    DROVMARK_ENUM_TABLE_ATTRIBUTE("GameState", DROVMARK_MEMBER(mGameState), "EGST", 0, kGamePhaseNames);
    DROVMARK_SCRIPT_METHOD(SetMode, "i", "");
    DROVMARK_SCRIPT_METHOD(GetMode, "", "i");
    DROVMARK_SCRIPT_METHOD(GetPing, "", "i");
    DROVMARK_SCRIPT_METHOD(SetPing, "i", "");
    DROVMARK_SCRIPT_METHOD(SetGameName, "s", "");
    DROVMARK_SCRIPT_METHOD(GetGameName, "", "s");
    DROVMARK_SCRIPT_METHOD(GetEscapedGameName, "", "s");
}

DrovmarkGameSettings::DrovmarkGameSettings() = default;

DrovmarkGameSettings::~DrovmarkGameSettings() = default;

void DrovmarkGameSettings::SetGameName(const String& name)
{
    mName = name;
    // The escaped form is renewed together with the name, so the two agree after this call.
    mEscapedName = EscapeMenuText(name);
}

void DrovmarkGameSettings::FillGameRecord()
{
    SetSkillLevel(mPlayerRanking);
    // The password enters the record only while password mode is enabled; mPassword itself is left
    // as it is.
    GameSettings::SetPassword(mPasswordMode == kPasswordEnabled ? mPassword : String());
    uint32_t words[2] = {0, 0};
    for (const PackedOption& option : kPackedOptions)
    {
        // The values already sit at their place within the byte, so only the shift to the byte is
        // needed.
        words[option.mWord] |= (LowByte(this->*option.mMember) & option.mMask) << (8 * option.mByte);
    }
    // The ping is split over both words. With the attribute defaults the options give 0x0009C40A;
    // ping 999 (0x03E7) puts 0xE7 on top for 0xE709C40A and leaves 3 in the low byte of the second
    // word.
    words[0] |= LowByte(mPing) << 24;
    words[1] |= LowByte(mPing >> 8) | uint32_t(mTime) << 8;
    SetGeneric1(static_cast<int32_t>(words[0]));
    SetGeneric2(static_cast<int32_t>(words[1]));
    SetGeneric3(0);
    // The game mode takes only the low byte of the rules; the upper 24 bits are kept.
    SetRules(static_cast<int32_t>((static_cast<uint32_t>(GetRules()) & 0xFFFFFF00u) | LowByte(mGameMode)));
    // The base class's function is named explicitly, since this class's own SetGameName sets the
    // members instead.
    GameSettings::SetGameName(mName);
}

void DrovmarkGameSettings::DecodeGameRecord()
{
    const uint32_t words[2] = {static_cast<uint32_t>(GetGeneric1()), static_cast<uint32_t>(GetGeneric2())};
    for (const PackedOption& option : kPackedOptions)
    {
        // The value is not shifted down to bit 0, so it matches the enum tables again: a byte of
        // 0xC4 gives spawn limit 4 and ranking 192.
        this->*option.mMember = static_cast<int32_t>((words[option.mWord] >> (8 * option.mByte)) & option.mMask);
    }
    // Joins the halves again: 0xE7 from the first word and 3 from the second give 999.
    mPing = static_cast<uint16_t>((words[0] >> 24) | (words[1] & 0xFFu) << 8);
    // The cast drops the top byte, which holds the bots and the game state.
    mTime = static_cast<uint16_t>(words[1] >> 8);
    // A record read back for the name it already holds (a host's own, each update) keeps the text it has.
    const char* field = reinterpret_cast<const char*>(mGameRecord.mBytes + LobbyGameRecord::kGameNameOffset);
    // The search stops one byte before the field's end, so a name without a terminator is not read
    // past it.
    const size_t length = strnlen(field, LobbyGameRecord::kGameNameSize - 1);
    const bool same =
        length == static_cast<size_t>(mName.GetLength()) && std::memcmp(field, mName.GetText(), length) == 0;
    const String name = same ? mName : String(field, static_cast<int>(length));
    // The alternate build takes over only the name; the other build renews the escaped form too.
    if constexpr (kOnlineAlternateBuild)
    {
        mName = name;
    }
    else
    {
        SetGameName(name);
    }
    // The packed words have no place for this, so a decoded game starts without it.
    mBuddies = false;
    mGameMode = static_cast<int32_t>(LowByte(GetRules()));
}

SettingsTextFields DrovmarkGameSettings::GetSettingsTextFields() const
{
    SettingsTextFields fields;
    std::memcpy(fields.mTag, mTag, sizeof mTag);
    std::memcpy(fields.mVersion, mVersion, sizeof mVersion);
    // Attackers, bots and game state are not among the text's options; they travel only in the
    // packed words.
    for (int option = 0; option < kSettingsOptionCount; ++option)
    {
        fields.mOptions[option] = this->*kTextOptions[option];
    }
    return fields;
}

String DrovmarkGameSettings::EncodeSettingsText() const
{
    return WriteSettingsText(GetSettingsTextFields());
}

void DrovmarkGameSettings::DecodeSettingsText()
{
    SettingsTextFields fields;
    ReadSettingsText(mSettingsText.GetText(), mSettingsText.GetLength(), fields);
    std::memcpy(mTag, fields.mTag, sizeof mTag);
    std::memcpy(mVersion, fields.mVersion, sizeof mVersion);
    // Uses the same table as GetSettingsTextFields, so its order must stay that of the text. Each
    // listed option is overwritten, whatever it held.
    for (int option = 0; option < kSettingsOptionCount; ++option)
    {
        this->*kTextOptions[option] = fields.mOptions[option];
    }
}

void DrovmarkGameSettings::CopyFrom(const GameSettings& other)
{
    // Copying onto itself would otherwise reset the bots and the ping below.
    if (&other == this)
    {
        return;
    }
    // The record and the text are copied without being decoded. Apart from the bots and the ping,
    // the option members keep their old values until DecodeGameRecord or DecodeSettingsText is
    // called.
    mGameRecord = other.GetGameRecord();
    mWorldId = other.GetWorldId();
    mPlayerCount = other.GetPlayerCount();
    mSettingsText = other.GetSettingsText();
    mWorldStatus = other.GetWorldStatus();
    mConnection = other.GetConnectionBlock();
    mBots = 0;
    mPing = 0;
}

void DrovmarkGameSettings::BuildWorldUpdateRecord(GameWorldUpdateRecord& record)
{
    using R = GameWorldUpdateRecord;
    // Clears the whole record first, so bytes that no field below fills are zero.
    std::memset(record.mBytes, 0, R::kSize);
    WriteRecordText(record.mBytes, R::kGameNameOffset, R::kGameNameSize, mName);
    record.SetWord(R::kWorldIdOffset, mWorldId);
    record.SetWord(R::kPlayerCountOffset, mPlayerCount);
    // The text is encoded anew from the members, while the rules and generic words below are those
    // last put in the game record.
    WriteRecordText(record.mBytes, R::kSettingsTextOffset, R::kSettingsTextSize, EncodeSettingsText());
    // This is the character '0', not a zero byte.
    record.mBytes[R::kMarkerOffset] = '0';
    record.SetWord(R::kMinPlayersOffset, GetMinPlayers());
    record.SetWord(R::kMaxPlayersOffset, GetMaxPlayers());
    record.SetWord(R::kLevelOffset, GetLevel());
    record.SetWord(R::kSkillLevelOffset, GetSkillLevel());
    record.SetWord(R::kRulesOffset, GetRules());
    record.SetWord(R::kGeneric1Offset, GetGeneric1());
    record.SetWord(R::kGeneric2Offset, GetGeneric2());
    record.SetWord(R::kGeneric3Offset, GetGeneric3());
    record.SetWord(R::kWorldStatusOffset, mWorldStatus);
}
