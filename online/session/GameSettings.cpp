#include "online/session/GameSettings.h"

#include "base/files/IniFile.h"
#include "host/talvex/TalvexLobby.h"

#include <cstring>

void ReadLobbyTitleId(IniFile& settings)
{
    if (settings.SetSection(String("MultiPlayer"), true))
    {
        TalvexSetTitleId(settings.GetInt(String("TitleID"), TalvexGetTitleId(), false));
    }
}

DROVMARK_DEFINE_CLASS(GameSettings, CoreObject)
{
    DROVMARK_CLASS_FLAGS(GameSettings::kClassFlags);
    DROVMARK_SCRIPT_METHOD(SetMinPlayers, "i", "");
    DROVMARK_SCRIPT_METHOD(GetMinPlayers, "", "i");
    DROVMARK_SCRIPT_METHOD(SetMaxPlayers, "i", "");
    DROVMARK_SCRIPT_METHOD(GetMaxPlayers, "", "i");
    DROVMARK_SCRIPT_METHOD(SetPlayerCount, "i", "");
    DROVMARK_SCRIPT_METHOD(GetPlayerCount, "", "i");
    DROVMARK_SCRIPT_METHOD(SetLevel, "i", "");
    DROVMARK_SCRIPT_METHOD(GetLevel, "", "i");
    DROVMARK_SCRIPT_METHOD(SetGameName, "s", "");
    DROVMARK_SCRIPT_METHOD(GetGameName, "", "s");
    DROVMARK_SCRIPT_METHOD(SetWorldId, "i", "");
    DROVMARK_SCRIPT_METHOD(GetWorldId, "", "i");
    DROVMARK_SCRIPT_METHOD(SetPassword, "s", "");
    DROVMARK_SCRIPT_METHOD(GetPassword, "", "s");
    DROVMARK_SCRIPT_METHOD(SetSkillLevel, "i", "");
    DROVMARK_SCRIPT_METHOD(GetSkillLevel, "", "i");
    DROVMARK_SCRIPT_METHOD(SetWorldStatus, "i", "");
    DROVMARK_SCRIPT_METHOD(GetWorldStatus, "", "i");
    DROVMARK_SCRIPT_METHOD(SetRules, "i", "");
    DROVMARK_SCRIPT_METHOD(GetRules, "", "i");
    DROVMARK_SCRIPT_METHOD(SetGeneric1, "i", "");
    DROVMARK_SCRIPT_METHOD(GetGeneric1, "", "i");
    DROVMARK_SCRIPT_METHOD(SetGeneric2, "i", "");
    DROVMARK_SCRIPT_METHOD(GetGeneric2, "", "i");
    DROVMARK_SCRIPT_METHOD(SetGeneric3, "i", "");
    DROVMARK_SCRIPT_METHOD(GetGeneric3, "", "i");
}

GameSettings::GameSettings()
{
    mGameRecord.SetWord(LobbyGameRecord::kTitleIdOffset, TalvexGetTitleId());
    mGameRecord.SetWord(LobbyGameRecord::kWorldKindOffset, LobbyGameRecord::kWorldKind);
}

GameSettings::~GameSettings()
{
    // The password leaves no copy behind in freed memory.
    std::memset(mGameRecord.mBytes + LobbyGameRecord::kPasswordOffset, 0, LobbyGameRecord::kPasswordSize);
}

void GameSettings::BuildWorldUpdateRecord(GameWorldUpdateRecord&) {}

String GameSettings::GetGameName() const
{
    return ReadRecordText(mGameRecord.mBytes, LobbyGameRecord::kGameNameOffset, LobbyGameRecord::kGameNameSize);
}

void GameSettings::SetGameName(const String& name)
{
    WriteRecordText(mGameRecord.mBytes, LobbyGameRecord::kGameNameOffset, LobbyGameRecord::kGameNameSize, name);
}

String GameSettings::GetPassword() const
{
    return ReadRecordText(mGameRecord.mBytes, LobbyGameRecord::kPasswordOffset, LobbyGameRecord::kPasswordSize);
}

void GameSettings::SetPassword(const String& password)
{
    WriteRecordText(mGameRecord.mBytes, LobbyGameRecord::kPasswordOffset, LobbyGameRecord::kPasswordSize, password);
}

void GameSettings::SetWorldServer(const String& host, int32_t port, int32_t worldId)
{
    WriteRecordText(mConnection.mBytes, WorldConnectionBlock::kHostOffset, WorldConnectionBlock::kHostSize, host);
    mConnection.SetWord(WorldConnectionBlock::kPortOffset, port);
    mConnection.SetWord(WorldConnectionBlock::kWorldIdOffset, worldId);
    mConnection.SetWord(WorldConnectionBlock::kAddressKindOffset, WorldConnectionBlock::kAddressKindServer);
}

String GameSettings::GetWorldServerHost() const
{
    return ReadRecordText(mConnection.mBytes, WorldConnectionBlock::kHostOffset, WorldConnectionBlock::kHostSize);
}

String GameSettings::GameNameOfListing(const String& listedName)
{
    const int tilde = listedName.Find('~');
    return tilde < 0 ? listedName : listedName.Left(tilde);
}

bool GameSettings::TakeListing(const LobbyGameListing& listing)
{
    if (listing.mSettingsText.GetLength() == 0)
    {
        return false;
    }
    SetGameName(GameNameOfListing(listing.mName));
    mWorldId = listing.mWorldId;
    mPlayerCount = listing.mPlayerCount;
    mWorldStatus = listing.mWorldStatus;
    SetMinPlayers(listing.mMinPlayers);
    SetMaxPlayers(listing.mMaxPlayers);
    mSettingsText = listing.mSettingsText;
    SetLevel(listing.mLevel);
    SetSkillLevel(listing.mSkillLevel);
    SetRules(listing.mRules);
    SetGeneric1(listing.mGeneric[0]);
    SetGeneric2(listing.mGeneric[1]);
    SetGeneric3(listing.mGeneric[2]);
    return true;
}
