#pragma once

#include "base/containers/String.h"
#include "core/object/ClassRegistration.h"
#include "game/description/ActorStatistics.h"
#include "online/records/PlayerStatisticsRecord.h"

#include <cstdint>

// Where a player is in the lobby.
enum PlayerStatus : int32_t
{
    kPlayerDisconnected = 0,
    kPlayerConnecting = 1,
    kPlayerChatting = 2,
    kPlayerPlaying = 3,
};

// The awards of one game: up to three award ids (-1 none) and how many are valid. Its text lists the valid ids,
// each followed by a blank; it is shown, never read (any text sets all four words to 0).
struct AwardList
{
    static constexpr int kCapacity = 3;
    int32_t mIds[kCapacity] = {-1, -1, -1};
    int32_t mCount = 0;

    bool operator==(const AwardList& other) const = default;
};

// The lifetime award counts: Beserker, Brutal, Hawk, Fodder, Coward. Its text is the five numbers; any text read
// sets them to 0.
struct AwardTotals
{
    int32_t mCounts[PlayerStatisticsRecord::kAwardCount] = {};

    bool operator==(const AwardTotals& other) const = default;
};

// A player's name with the rank it shows: its text is the rank's title, localized, then the name. Any text read
// gives an empty name and rank 0.
struct RankedName
{
    String mName;
    int32_t mRank = 0;

    bool operator==(const RankedName& other) const { return mRank == other.mRank && mName == other.mName; }
};

// A player as the online code knows it: the account and where it is in the lobby (name, status, game, channel),
// the awards of the current game and the lifetime statistics the lobby keeps per account (rating, rank, play time,
// games, kills, head shots, deaths, award totals). As the statistics of a player entry it counts this game as any
// player's statistics do, then, on the console that hosts the game world, the lifetime totals and the rating: a kill
// of an enemy player moves rating points from the victim to the killer, the destruction of an enemy objective earns
// points against a fixed rating, and a team kill takes a kill back.
//
// The player's score replicator is made by the score replication; until one is bound (mScoreObject -1) the
// handlers have none to rewrite. Only the counters of ActorStatistics go into checkpoints. Main thread only.
class OnlinePlayerStats : public ActorStatistics
{
    DROVMARK_DECLARE_CLASS(OnlinePlayerStats)

public:
    static constexpr uint32_t kClassFlags = 0x100;

    OnlinePlayerStats();

    // Name and the rank's name together.
    void SetPlayerName(const String& name) override;

    // The 13 words of the lobby's record: in from a player answer (the rank as it stands), out to a game report.
    void ReadStatisticsRecord(const PlayerStatisticsRecord& record);
    void WriteStatisticsRecord(PlayerStatisticsRecord& record) const;

    // The play timer on the session clock: a start while running and a stop while stopped change nothing; every stop
    // adds the whole seconds played and one game.
    void StartPlayTimer();
    void StopPlayTimer();
    bool IsPlayTimerRunning() const { return mPlayTimerStopped == 0; }

    void ResetAwards();
    void AddGameWon() { ++mGamesWon; }
    // This game's kills, deaths, head shots and objective points to 0, and no awards.
    void ResetGameStatistics();
    // Moves the points of this player's win over the other rating; both stay within 0..1000.
    void ExchangeRating(int32_t& otherRating);
    // The rank of the rating.
    void UpdateRank();

    // Script methods.
    String GetPlayerName() const { return mName; }
    int32_t GetPlayerStatus() const { return mStatus; }
    String GetGame() const { return mGame; }
    String GetChannel() const { return mChannel; }
    int32_t GetPlayerId() const { return mPlayerId; }
    int32_t GetRank() const { return mRank.mRank; }
    // The untranslated title key of the rank.
    String GetRankString() const;
    // "minutes:seconds" of the lifetime play time, without padding ("2:5").
    String GetTotalTime();
    int32_t GetTotalGamesPlayed() const { return mGamesPlayed; }
    int32_t GetTotalGamesWon() const { return mGamesWon; }
    int32_t GetTotalKills() const { return mTotalKills; }
    int32_t GetTotalHeadshots() const { return mTotalHeadshots; }
    int32_t GetTotalDeaths() const { return mTotalDeaths; }
    int32_t GetTotalBeserkerAwards() const { return mTotalAwards.mCounts[0]; }
    int32_t GetTotalBrutalAwards() const { return mTotalAwards.mCounts[1]; }
    int32_t GetTotalHawkAwards() const { return mTotalAwards.mCounts[2]; }
    int32_t GetTotalFodderAwards() const { return mTotalAwards.mCounts[3]; }
    int32_t GetTotalCowardAwards() const { return mTotalAwards.mCounts[4]; }

    int32_t mPlayerId = -1;
    String mName;
    int32_t mStatus = kPlayerDisconnected;
    String mGame;
    int32_t mGameId = 0;
    String mChannel;
    int32_t mChannelId = 0;
    AwardList mAwards;
    int32_t mPlayTimerStopped = 1;
    int32_t mPlayTimerStart = 0;
    int32_t mRating = 0;
    int32_t mTotalTime = 0;
    String mTotalTimeText;
    int32_t mGamesPlayed = 0;
    int32_t mGamesWon = 0;
    int32_t mTotalKills = 0;
    int32_t mTotalHeadshots = 0;
    int32_t mTotalDeaths = 0;
    AwardTotals mTotalAwards;
    RankedName mRank;
    void* mScoreRecord = nullptr;
    int32_t mScoreObject = -1;

private:
    void OnKill(MsgHasKilledEntity& message);
    void OnKilled(MsgWasKilled& message);
    void OnDomination(MsgDomination& message);
    void OnFlag(MsgFlag& message);
    // Asks for ownership of the player's score object, so that its record is rewritten everywhere; nothing while
    // none is bound.
    void RequestScoreOwnership();
    // The "lives remaining" notice of a locally controlled player in a game with a spawn limit.
    void ShowLivesRemaining();
};
