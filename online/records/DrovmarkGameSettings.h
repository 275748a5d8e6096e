#pragma once

#include "base/containers/String.h"
#include "core/object/EnumNameTable.h"
#include "online/records/SettingsText.h"
#include "online/session/GameSettings.h"

#include <cstdint>

// The names of this title's game options that the lobby adds to those of the game description: player
// distribution ("EDAT"), player ranking ("ERAN"), password mode ("EPAS"), join lock ("EJOI") and the game's phase
// ("EGST", apart from the lobby's sort type of the same code).
extern const EnumNameTable kPlayerDistributionNames;
extern const EnumNameTable kPlayerRankingNames;
extern const EnumNameTable kPasswordModeNames;
extern const EnumNameTable kJoinLockNames;
extern const EnumNameTable kGamePhaseNames;

// This title's settings of an online game: the game mode and the match options the menus show and edit, the
// measured ping, the game time and phase and the player-facing name. The options travel to the lobby twice: packed
// into the record's rules word, skill level and generic words (FillGameRecord, DecodeGameRecord), so the lobby can
// store and filter them as numbers, and as the settings text, which also carries the tag and version. Every option is
// a bit pattern inside one byte, so several share a byte of a generic word; -1 is Invalid in each.
//
// The password text ("PasswordString") is a secret: FillGameRecord puts it into the record's password field when
// the game has a password, and its attribute text is always empty, so no dump or report shows it.
class DrovmarkGameSettings : public GameSettings
{
    DROVMARK_DECLARE_CLASS(DrovmarkGameSettings)

public:
    static constexpr int32_t kPasswordEnabled = 64;
    static constexpr int32_t kJoinLockEnabled = 128;
    // The bots count has four bits in the packing.
    static constexpr int32_t kMaxBots = 15;

    DrovmarkGameSettings();
    ~DrovmarkGameSettings() override;

    // The name, and its display form: markup escaped, line breaks as "<br>\r\n" and every "$" doubled.
    void SetGameName(const String& name);
    String GetGameName() const { return mName; }
    String GetEscapedGameName() const { return mEscapedName; }
    int32_t GetMode() const { return mGameMode; }
    void SetMode(int32_t mode) { mGameMode = mode; }
    int32_t GetPing() const { return mPing; }
    // Keeps the low 16 bits.
    void SetPing(int32_t ping) { mPing = static_cast<uint16_t>(ping); }

    // The options into the record: skill level, password field, the generic words, the rules word's low byte and
    // the name field.
    void FillGameRecord();
    // The options back from the record; the password text, tag and version stay as they are.
    void DecodeGameRecord();
    // The settings text of the tag, version and options; and the object's settings text read back into them.
    String EncodeSettingsText() const;
    void DecodeSettingsText();
    // The record, world id, player count, settings text, world status and connection block of another game; bots
    // and ping become 0.
    void CopyFrom(const GameSettings& other);

    void BuildWorldUpdateRecord(GameWorldUpdateRecord& record) override;

    String mName;
    String mEscapedName;
    int32_t mGameMode = 0;
    bool mBuddies = false;
    char mTag[kSettingsTagLength + 1] = "0000000000";
    char mVersion[kSettingsVersionLength + 1] = "1.0";
    int32_t mBots = 0;
    int32_t mBotDifficulty = 0;
    int32_t mTimeLimit = 0;
    int32_t mSpawnLimit = 0;
    int32_t mFriendlyFire = 0;
    int32_t mPlayerDistribution = 0;
    int32_t mPlayerRanking = 0;
    int32_t mKillLimit = 0;
    int32_t mAttackers = 0;
    int32_t mPointsLimit = 0;
    int32_t mPasswordMode = 0;
    String mPassword;
    int32_t mJoinLock = 0;
    uint16_t mPing = 0;
    uint16_t mTime = 0;
    int32_t mGameState = 0;

private:
    SettingsTextFields GetSettingsTextFields() const;
};
