#pragma once

#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"

#include <cstdint>

// What the player's statistics have counted of its shooting since the game began.
struct ActorShotCounts
{
    int32_t mBulletsFired = 0;
    int32_t mProjectilesFired = 0;
    int32_t mKills = 0;
    int32_t mHeadShots = 0;
    int32_t mEnemyHits = 0;
    int32_t mFriendlyHits = 0;
};

// The statistics record of a player, linked to the player's actor, as the actor sees it: the receiver of the game
// event messages (GameEventMessages.h), sent with SendMessage and handled by whichever of them its class handles, and
// the time played, which the actor adds to each frame, and the distance, which its mover adds. game/ implements it
// (ActorStatistics, which derives from it); until then tests link a recording receiver. Not counted by the actor: the
// player's entry owns it.
class ActorStatisticsService : public CoreObject
{
    DROVMARK_DECLARE_CLASS(ActorStatisticsService)

public:
    virtual void AddTimePlayed(float seconds) = 0;
    // The distance the actor's mover moved it, in metres.
    virtual void AddDistance(float metres) = 0;
    // The shooting counted so far; nothing for a receiver that counts none.
    virtual ActorShotCounts GetShotCounts() const { return ActorShotCounts(); }
};
