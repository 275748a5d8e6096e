// The records of online games that come from other consoles through the lobby: a create-game record decoded into a
// game's settings, a game-list entry taken into a game record (with its settings text read), and an account's
// statistics record read into a player. Whatever the bytes, the readers stay inside them, every text read back fits
// its field, and the packed options survive a second round through the record.
//
// Input: 208 bytes of record, 52 bytes of statistics, then the listing: one byte that splits the rest into the listed
// name and the settings text.

#include "base/containers/Counted.h"
#include "base/system/ConsoleSystem.h"
#include "fuzz/FuzzHeapLeaks.h"
#include "online/OnlineLibrary.h"
#include "online/records/DrovmarkGameSettings.h"
#include "online/records/OnlinePlayerStats.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr size_t kLargestInput = 4096;
constexpr size_t kFixedPart = LobbyGameRecord::kSize + PlayerStatisticsRecord::kSize + 1;

void Check(bool condition)
{
    if (!condition)
    {
        std::abort();
    }
}

int Quiet(const char*, const char*, int, int, int)
{
    return 0;
}

void DecodeRecord(const uint8_t* bytes)
{
    Counted<DrovmarkGameSettings> settings(new DrovmarkGameSettings());
    std::memcpy(settings->GetGameRecord().mBytes, bytes, LobbyGameRecord::kSize);
    settings->DecodeGameRecord();
    Check(settings->GetGameName().GetLength() <= GameSettings::kMaxGameNameLength);
    Check(settings->GetPassword().GetLength() <= GameSettings::kMaxPasswordLength);
    Check(settings->mGameMode >= 0 && settings->mGameMode <= 255);

    // What was decoded packs and decodes to the same options.
    const DrovmarkGameSettings& first = *settings;
    const int32_t options[] = {first.mBotDifficulty,      first.mTimeLimit,     first.mSpawnLimit, first.mFriendlyFire,
                               first.mPlayerDistribution, first.mPlayerRanking, first.mKillLimit,  first.mAttackers,
                               first.mPointsLimit,        first.mPasswordMode,  first.mJoinLock,   first.mBots,
                               first.mGameState,          first.mPing,          first.mTime,       first.mGameMode};
    settings->FillGameRecord();
    settings->DecodeGameRecord();
    const int32_t again[] = {first.mBotDifficulty,      first.mTimeLimit,     first.mSpawnLimit, first.mFriendlyFire,
                             first.mPlayerDistribution, first.mPlayerRanking, first.mKillLimit,  first.mAttackers,
                             first.mPointsLimit,        first.mPasswordMode,  first.mJoinLock,   first.mBots,
                             first.mGameState,          first.mPing,          first.mTime,       first.mGameMode};
    Check(std::memcmp(options, again, sizeof options) == 0);

    GameWorldUpdateRecord update;
    settings->BuildWorldUpdateRecord(update);
    Check(update.mBytes[GameWorldUpdateRecord::kSettingsTextOffset + GameWorldUpdateRecord::kSettingsTextSize - 1] ==
          0);
}

void ReadStatistics(const uint8_t* bytes)
{
    PlayerStatisticsRecord record;
    Check(record.Read(bytes, PlayerStatisticsRecord::kSize));
    Counted<OnlinePlayerStats> player(new OnlinePlayerStats());
    player->ReadStatisticsRecord(record);
    player->SetPlayerName(String("Fuzz"));
    String text;
    (void)player->GetAttributeText("Rank", text);
    (void)player->GetAttributeText("TotalAwards", text);
    (void)player->GetRankString();
    (void)player->GetTotalTime();
    int32_t other = static_cast<int32_t>(record.mTotalDeaths);
    player->ExchangeRating(other);
    player->UpdateRank();
    Check(player->mRating >= 0 && player->mRating <= 1000 && other >= 0 && other <= 1000);
    PlayerStatisticsRecord back;
    player->WriteStatisticsRecord(back);
    Check(back.mTotalKills == record.mTotalKills && back.mGamesWon == record.mGamesWon);
}

void TakeListing(const uint8_t* bytes, size_t size)
{
    const size_t nameLength = size == 0 ? 0 : bytes[0] % size;
    const char* rest = reinterpret_cast<const char*>(bytes + 1);
    const size_t restLength = size == 0 ? 0 : size - 1;
    const size_t name = nameLength < restLength ? nameLength : restLength;
    LobbyGameListing listing;
    listing.mName = String(rest, static_cast<int>(name));
    listing.mSettingsText = String(rest + name, static_cast<int>(restLength - name));
    Counted<DrovmarkGameSettings> settings(new DrovmarkGameSettings());
    if (settings->TakeListing(listing))
    {
        Check(settings->GetGameName().GetLength() <= GameSettings::kMaxGameNameLength);
        Check(settings->GetGameName().Find('~') < 0);
        settings->DecodeSettingsText();
        Check(std::strlen(settings->mTag) <= kSettingsTagLength);
        Check(std::strlen(settings->mVersion) <= kSettingsVersionLength);
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    CreateSystem();
    gSystem->mReportToMessageBox = 1;
    gSystem->mMessageFunction = Quiet;
    RegisterOnline();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < kFixedPart || size > kLargestInput)
    {
        return 0;
    }
    return RunCheckingHeapLeaks(
        [&]()
        {
            DecodeRecord(data);
            ReadStatistics(data + LobbyGameRecord::kSize);
            const size_t listing = LobbyGameRecord::kSize + PlayerStatisticsRecord::kSize;
            TakeListing(data + listing, size - listing);
            return 0;
        });
}
