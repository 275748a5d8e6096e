#pragma once

#include "base/containers/String.h"
#include "core/object/ClassRegistration.h"
#include "core/object/StateObject.h"
#include "entity/services/ActorStatisticsService.h"

#include <cstdint>

class Actor;
class MsgDomination;
class MsgFlag;
class MsgHasFiredWeapon;
class MsgHasHitEntity;
class MsgHasKilledEntity;
class MsgInit;
class MsgWasKilled;

// What one player did during a game: deaths, kills (of enemies and of team mates), shots, hits, head shots, points,
// time played and distance. It lives in the player's entry for the whole game, is linked to the player's current
// actor (the owner) and counts the game event messages that actor's deeds send it. Kills count only on the
// authoritative machine. Its checkpoint record is eight 4-byte counters: deaths, kills, bullets fired, projectiles
// fired, enemy hits, friendly hits, head shots, points. Main thread only.
class ActorStatistics : public ActorStatisticsService, public StateObject
{
    DROVMARK_DECLARE_CLASS(ActorStatistics)

public:
    // The size of the checkpoint record.
    static constexpr int kRecordSize = 32;

    // Everything but the enemy and team kills to 0.
    virtual void Reset();

    Actor* GetOwner() const { return mOwner; }
    void SetOwner(Actor* owner) { mOwner = owner; }
    int32_t GetKills() const { return mKills; }
    int32_t GetDeaths() const { return mDeaths; }
    int32_t GetHeadshots() const { return mHeadShots; }
    // The scoreboard's score: kills and points.
    int32_t GetScore() const { return mKills + mPoints; }
    // The statistic of that number as text: 0 the owner's name, 1 time played, 2 distance, 3 speed, 9 bullets fired,
    // 10 enemy hits, 11 kills, 12 accuracy (per cent), 13 head shots, 14 deaths; "Unsupported statistic." otherwise.
    String GetStatisticText(int32_t statistic) const;

    // ActorStatisticsService.
    void AddTimePlayed(float seconds) override { mTimePlayed += seconds; }
    void AddDistance(float metres) override { mDistance += metres; }
    ActorShotCounts GetShotCounts() const override
    {
        return {mBulletsFired, mProjectilesFired, mKills, mHeadShots, mEnemyHits, mFriendlyHits};
    }

    // The player's name, given by the game description whenever it names the player; nothing here.
    virtual void SetPlayerName(const String& /*name*/) {}

    // StateObject: the eight counters; a record cut short changes nothing.
    void SaveState(CheckpointStream& stream) override;
    void LoadState(CheckpointStream& stream) override;

    Actor* mOwner = nullptr;
    int32_t mDeaths = 0;
    float mTimePlayed = 0.0f;
    float mDistance = 0.0f;
    int32_t mKills = 0;
    int32_t mEnemyKills = 0;
    int32_t mTeamKills = 0;
    int32_t mBulletsFired = 0;
    int32_t mProjectilesFired = 0;
    int32_t mEnemyHits = 0;
    int32_t mFriendlyHits = 0;
    int32_t mHeadShots = 0;
    int32_t mPoints = 0;

protected:
    // The handlers of the game events, which a derived class runs before its own.
    void OnHasKilledEntity(MsgHasKilledEntity& message);
    void OnWasKilled(MsgWasKilled& message);
    void OnDomination(MsgDomination& message);
    void OnFlag(MsgFlag& message);

private:
    void OnInit(MsgInit& message);
    void OnHasFiredWeapon(MsgHasFiredWeapon& message);
    void OnHasHitEntity(MsgHasHitEntity& message);
    // Points won for the owner's faction (a switch or a flag): 5 for the player and its faction.
    void AddObjectivePoints();
    // The faction statistics of the owner's faction, or null.
    class FactionStatistics* GetOwnerFaction() const;
};
