/*
 * Turns the game event messages sent to a player's statistics into counters, and gives those
 * counters out as text, script values and a checkpoint record. Shots, hits and deaths only change
 * the player's own numbers, while kills and objectives can also give points to the faction found
 * through the owner's flags. The owner therefore has to be set before hits and kills can be judged
 * as hostile or friendly.
 */
#include "game/description/ActorStatistics.h"

#include "core/object/CheckpointStream.h"
#include "core/object/ClassDescriptor.h"
#include "core/object/MsgBase.h"
#include "entity/actor/Actor.h"
#include "entity/core/EntityFlags.h"
#include "entity/core/GameEventMessages.h"
#include "game/description/FactionStatistics.h"
#include "game/description/GamePlayInfo.h"
#include "game/system/GameSystem.h"

#include <algorithm>

// The message entries tie each game event to its handler. The attributes cover more than the
// checkpoint record does: time played, distance, enemy kills and team kills appear only here.
DROVMARK_DEFINE_CLASS(ActorStatistics, ActorStatisticsService)
{
    DROVMARK_BASE(StateObject);
    DROVMARK_SCRIPT_METHOD(GetKills, "", "i");
    DROVMARK_SCRIPT_METHOD(GetDeaths, "", "i");
    DROVMARK_SCRIPT_METHOD(GetHeadshots, "", "i");
    DROVMARK_SCRIPT_METHOD(GetScore, "", "i");
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_INT_ATTRIBUTE("Deaths", mDeaths, 0);
    DROVMARK_FLOAT_ATTRIBUTE("TimePlayed", mTimePlayed, 0.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Distance", mDistance, 0.0f);
    DROVMARK_INT_ATTRIBUTE("Kills", mKills, 0);
    DROVMARK_INT_ATTRIBUTE("EnemyKills", mEnemyKills, 0);
    DROVMARK_INT_ATTRIBUTE("TeamKills", mTeamKills, 0);
    DROVMARK_INT_ATTRIBUTE("BulletsFired", mBulletsFired, 0);
    DROVMARK_INT_ATTRIBUTE("ProjectilesFired", mProjectilesFired, 0);
    DROVMARK_INT_ATTRIBUTE("EnemyHits", mEnemyHits, 0);
    DROVMARK_INT_ATTRIBUTE("FriendlyHits", mFriendlyHits, 0);
    DROVMARK_INT_ATTRIBUTE("HeadShots", mHeadShots, 0);
    DROVMARK_INT_ATTRIBUTE("Points", mPoints, 0);
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
    DROVMARK_MESSAGE_HANDLER(MsgHasFiredWeapon, OnHasFiredWeapon);
    DROVMARK_MESSAGE_HANDLER(MsgHasHitEntity, OnHasHitEntity);
    DROVMARK_MESSAGE_HANDLER(MsgHasKilledEntity, OnHasKilledEntity);
    DROVMARK_MESSAGE_HANDLER(MsgWasKilled, OnWasKilled);
    DROVMARK_MESSAGE_HANDLER(MsgDomination, OnDomination);
    DROVMARK_MESSAGE_HANDLER(MsgFlag, OnFlag);
}

void ActorStatistics::Reset()
{
    mDeaths = 0;
    mKills = 0;
    mTimePlayed = 0.0f;
    mDistance = 0.0f;
    mBulletsFired = 0;
    mProjectilesFired = 0;
    mEnemyHits = 0;
    mFriendlyHits = 0;
    mHeadShots = 0;
    mPoints = 0;
}

String ActorStatistics::GetStatisticText(int32_t statistic) const
{
    String text;
    switch (statistic)
    {
        case 0:
            if (mOwner != nullptr)
            {
                // Without an owner the text stays empty.
                text = mOwner->GetName();
            }
            break;
        case 1:
            text.Format("%.0f", double(mTimePlayed));
            break;
        case 2:
            text.Format("%.0f", double(mDistance));
            break;
        case 3:
            // Average speed, distance divided by time: 300 over 60 gives "5". The test avoids a
            // division by zero before any time has been added.
            text.Format("%.0f", mTimePlayed > 0.0f ? double(mDistance / mTimePlayed) : 0.0);
            break;
        case 9:
            text.Format("%i", mBulletsFired);
            break;
        case 10:
            text.Format("%i", mEnemyHits);
            break;
        case 11:
            text.Format("%i", mKills);
            break;
        case 12:
        {
            float accuracy = 0.0f;
            // With no bullets fired the accuracy stays 0 instead of dividing by zero.
            if (mBulletsFired >= 1)
            {
                // 30 hits from 40 bullets give 75. Hits are counted without regard to the kind of
                // shot, while only bullets are divided by, so projectile hits can push the ratio
                // over 100; 12 hits from 10 bullets would be 120 and are held at 100.
                accuracy = std::clamp(float(mEnemyHits) * 100.0f / float(mBulletsFired), 0.0f, 100.0f);
            }
            text.Format("%.0f", double(accuracy));
            break;
        }
        case 13:
            text.Format("%i", mHeadShots);
            break;
        case 14:
            text.Format("%i", mDeaths);
            break;
        default:
            text = String("Unsupported statistic.");
            break;
    }
    return text;
}

void ActorStatistics::SaveState(CheckpointStream& stream)
{
    // This order is the record's layout and must match the indices in LoadState. Eight counters of
    // 4 bytes make up kRecordSize, 32, so a new counter changes both functions and that constant.
    const int32_t counters[8] = {mDeaths,    mKills,        mBulletsFired, mProjectilesFired,
                                 mEnemyHits, mFriendlyHits, mHeadShots,    mPoints};
    for (int32_t counter : counters)
    {
        stream.WriteBytes(&counter, 4);
    }
}

void ActorStatistics::LoadState(CheckpointStream& stream)
{
    // Read into a local array first, so that a failed read returns before any member has been
    // changed.
    int32_t counters[8] = {};
    for (int32_t& counter : counters)
    {
        if (!stream.ReadBytes(&counter, 4))
        {
            return;
        }
    }
    mDeaths = counters[0];
    mKills = counters[1];
    mBulletsFired = counters[2];
    mProjectilesFired = counters[3];
    mEnemyHits = counters[4];
    mFriendlyHits = counters[5];
    mHeadShots = counters[6];
    mPoints = counters[7];
}

// Goes from the application to the current game and looks the faction up by the faction bits of
// the owner's flags. The result is null without an application, game or owner, or when the entry
// found is not a FactionStatistics, so callers test it each time.
FactionStatistics* ActorStatistics::GetOwnerFaction() const
{
    GameSystem* application = GetApplication();
    GamePlayInfo* game = application != nullptr ? application->GetGamePlayInfo() : nullptr;
    if (mOwner == nullptr || game == nullptr)
    {
        return nullptr;
    }
    return RttiCast<FactionStatistics>(game->GetFactionStatistics(int32_t(mOwner->GetFlags() & kEntityFactionMask)));
}

void ActorStatistics::OnInit(MsgInit&)
{
    mDeaths = 0;
    // Reset is virtual, so a derived class's version runs here too.
    Reset();
}

void ActorStatistics::OnHasFiredWeapon(MsgHasFiredWeapon& message)
{
    // Bullets and projectiles are counted apart because accuracy divides by bullets alone; any
    // other fire kind is ignored.
    if (message.mFireKind == MsgHasFiredWeapon::kKindBullet)
    {
        ++mBulletsFired;
    }
    else if (message.mFireKind == MsgHasFiredWeapon::kKindProjectile)
    {
        ++mProjectilesFired;
    }
}

void ActorStatistics::OnHasHitEntity(MsgHasHitEntity& message)
{
    // A hit is an enemy hit only if owner and victim are both known and hostile. Everything else
    // goes to the friendly count, including a hit without a victim.
    if (mOwner != nullptr && message.mVictim != nullptr && mOwner->IsEnemyOf(message.mVictim->GetFlags()))
    {
        ++mEnemyHits;
    }
    else
    {
        ++mFriendlyHits;
    }
}

void ActorStatistics::OnWasKilled(MsgWasKilled&)
{
    ++mDeaths;
}

void ActorStatistics::AddObjectivePoints()
{
    // The player's points rise even if no faction is found. GetScore adds mPoints to the kills, so
    // one objective is worth as much there as five kills.
    mPoints += 5;
    if (FactionStatistics* faction = GetOwnerFaction())
    {
        faction->AddPoints(5);
    }
}

void ActorStatistics::OnDomination(MsgDomination&)
{
    AddObjectivePoints();
}

void ActorStatistics::OnFlag(MsgFlag&)
{
    AddObjectivePoints();
}

void ActorStatistics::OnHasKilledEntity(MsgHasKilledEntity& message)
{
    Entity* victim = message.mVictim;
    // Other machines leave here without counting, so kills, head shots and the faction points for
    // them change only on the authoritative one.
    if (!IsAuthoritative() || mOwner == nullptr || victim == nullptr)
    {
        return;
    }
    // Killing oneself is never hostile, whatever the flags say, and so falls into the team kill
    // branch below.
    const bool hostile = mOwner->IsEnemyOf(victim->GetFlags()) && victim != mOwner;
    const ClassDescriptor* victimClass = victim->GetClassDescriptor();
    // Victims are sorted by class name, so renaming one of these classes also means changing the
    // string here.
    const bool humanoid = victimClass->IsKindOfName("HumanoidActor");
    GameSystem* application = GetApplication();
    GamePlayInfo* game = application != nullptr ? application->GetGamePlayInfo() : nullptr;
    const bool deathmatch = game != nullptr && game->GetGameMode() == kGameModeDeathmatch;
    FactionStatistics* faction = GetOwnerFaction();
    if (humanoid || victimClass->IsKindOfName("SentryBotActor"))
    {
        if (hostile)
        {
            ++mKills;
            ++mEnemyKills;
            // Zones 9 and 4 count as head shots, and only on humanoids; a SentryBotActor hit there
            // adds just the kill.
            if (humanoid && (message.mZone == 9 || message.mZone == 4))
            {
                ++mHeadShots;
            }
            // In deathmatch a kill changes only the player's own counters, not the faction's
            // points.
            if (!deathmatch && faction != nullptr)
            {
                faction->AddPoints(1);
            }
        }
        else
        {
            // A team kill takes one kill back, and mKills may go below 0. Three enemy kills and
            // one team kill after a start from 0 leave mKills at 2, mEnemyKills at 3 and
            // mTeamKills at 1.
            --mKills;
            ++mTeamKills;
            if (!deathmatch && faction != nullptr)
            {
                faction->AddPoints(-1);
            }
        }
    }
    else if (hostile && victimClass->IsKindOfName("DestructibleObjectiveInstance"))
    {
        // A hostile objective brings points but no kill, and its faction points are given in
        // deathmatch too. A friendly objective changes nothing.
        mPoints += 5;
        if (faction != nullptr)
        {
            faction->AddPoints(5);
        }
    }
}
