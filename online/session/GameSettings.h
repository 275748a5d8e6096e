#pragma once

#include "base/containers/String.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"
#include "online/session/GameSettingsRecords.h"

#include <cstdint>

class IniFile;

// The title's application id at the lobby is a deployment value: the "MultiPlayer" section's "TitleID" of the main
// settings file becomes what the lobby client's TalvexGetTitleId answers, and so what every new record carries. The id
// stays as it was when the file has no such key.
void ReadLobbyTitleId(IniFile& settings);

// One entry of a game list or a game-info reply, as the lobby client hands it over.
struct LobbyGameListing
{
    String mName; // the lobby's name: the game's name, then '~' and anything the lobby adds
    int32_t mWorldId = 0;
    int32_t mPlayerCount = 0;
    int32_t mWorldStatus = 0;
    int32_t mMinPlayers = 0;
    int32_t mMaxPlayers = 0;
    String mSettingsText;
    int32_t mLevel = 0;
    int32_t mSkillLevel = 0;
    int32_t mRules = 0;
    int32_t mGeneric[3] = {};
};

// The record of one online game as the lobby sees it: the create-game record (name, password, player limits, level,
// skill level, rules word, three generic words), the lobby's world id, the player count, the settings text and the
// world status, and the connection block of the game world's server. It knows nothing of game modes or options: the
// game's own settings (DrovmarkGameSettings) pack them into the generic words and the settings text. It serves the
// network system's game, each entry of a game list, the game about to be joined and the records sent to the lobby.
//
// The password is a secret: it lives in the record that the create and join requests send, and nothing shows it.
class GameSettings : public CoreObject
{
    DROVMARK_DECLARE_CLASS(GameSettings)

public:
    static constexpr uint32_t kClassFlags = 0x100;

    // World status: before the game; during it and open to joiners; locked or over.
    static constexpr int32_t kWorldStatusPreGame = 1;
    static constexpr int32_t kWorldStatusOpen = 2;
    static constexpr int32_t kWorldStatusClosed = 3;

    static constexpr int kMaxGameNameLength = static_cast<int>(LobbyGameRecord::kGameNameSize) - 1;
    static constexpr int kMaxPasswordLength = static_cast<int>(LobbyGameRecord::kPasswordSize) - 1;
    static constexpr int kMaxHostLength = static_cast<int>(WorldConnectionBlock::kHostSize) - 1;

    GameSettings();
    ~GameSettings() override;

    // Fills the world update record; the plain record has nothing to report and leaves it as it is.
    virtual void BuildWorldUpdateRecord(GameWorldUpdateRecord& record);

    int32_t GetMinPlayers() const { return mGameRecord.GetWord(LobbyGameRecord::kMinPlayersOffset); }
    void SetMinPlayers(int32_t count) { mGameRecord.SetWord(LobbyGameRecord::kMinPlayersOffset, count); }
    int32_t GetMaxPlayers() const { return mGameRecord.GetWord(LobbyGameRecord::kMaxPlayersOffset); }
    void SetMaxPlayers(int32_t count) { mGameRecord.SetWord(LobbyGameRecord::kMaxPlayersOffset, count); }
    int32_t GetPlayerCount() const { return mPlayerCount; }
    void SetPlayerCount(int32_t count) { mPlayerCount = count; }
    int32_t GetLevel() const { return mGameRecord.GetWord(LobbyGameRecord::kLevelOffset); }
    void SetLevel(int32_t level) { mGameRecord.SetWord(LobbyGameRecord::kLevelOffset, level); }
    // The name field: at most 63 characters are kept.
    String GetGameName() const;
    void SetGameName(const String& name);
    int32_t GetWorldId() const { return mWorldId; }
    void SetWorldId(int32_t worldId) { mWorldId = worldId; }
    // The password field: at most 31 characters are kept.
    String GetPassword() const;
    void SetPassword(const String& password);
    int32_t GetSkillLevel() const { return mGameRecord.GetWord(LobbyGameRecord::kSkillLevelOffset); }
    void SetSkillLevel(int32_t level) { mGameRecord.SetWord(LobbyGameRecord::kSkillLevelOffset, level); }
    int32_t GetWorldStatus() const { return mWorldStatus; }
    void SetWorldStatus(int32_t status) { mWorldStatus = status; }
    int32_t GetRules() const { return mGameRecord.GetWord(LobbyGameRecord::kRulesOffset); }
    void SetRules(int32_t rules) { mGameRecord.SetWord(LobbyGameRecord::kRulesOffset, rules); }
    int32_t GetGeneric1() const { return mGameRecord.GetWord(LobbyGameRecord::kGeneric1Offset); }
    void SetGeneric1(int32_t word) { mGameRecord.SetWord(LobbyGameRecord::kGeneric1Offset, word); }
    int32_t GetGeneric2() const { return mGameRecord.GetWord(LobbyGameRecord::kGeneric2Offset); }
    void SetGeneric2(int32_t word) { mGameRecord.SetWord(LobbyGameRecord::kGeneric2Offset, word); }
    int32_t GetGeneric3() const { return mGameRecord.GetWord(LobbyGameRecord::kGeneric3Offset); }
    void SetGeneric3(int32_t word) { mGameRecord.SetWord(LobbyGameRecord::kGeneric3Offset, word); }

    const String& GetSettingsText() const { return mSettingsText; }
    void SetSettingsText(const String& text) { mSettingsText = text; }

    // The game world's server: at most 15 characters of the host are kept. Its world id is the connection's own,
    // apart from the lobby's world id.
    void SetWorldServer(const String& host, int32_t port, int32_t worldId);
    String GetWorldServerHost() const;
    int32_t GetWorldServerPort() const { return mConnection.GetWord(WorldConnectionBlock::kPortOffset); }
    int32_t GetWorldServerId() const { return mConnection.GetWord(WorldConnectionBlock::kWorldIdOffset); }

    // The game's name as the lobby lists it: the text before the first '~' (the whole text without one).
    static String GameNameOfListing(const String& listedName);
    // Takes an entry of a game list: name, world id, player count, world status, player limits, settings text,
    // level, skill level, rules and generic words. False, and nothing taken, for an entry without a settings text
    // (no game of this title).
    bool TakeListing(const LobbyGameListing& listing);

    // The records as they stand: the create-game request writes the message id and session key in place.
    LobbyGameRecord& GetGameRecord() { return mGameRecord; }
    const LobbyGameRecord& GetGameRecord() const { return mGameRecord; }
    WorldConnectionBlock& GetConnectionBlock() { return mConnection; }
    const WorldConnectionBlock& GetConnectionBlock() const { return mConnection; }

protected:
    LobbyGameRecord mGameRecord;
    int32_t mWorldId = 0;
    int32_t mPlayerCount = 0;
    String mSettingsText;
    int32_t mWorldStatus = kWorldStatusOpen;
    WorldConnectionBlock mConnection;
};
