#pragma once

#include "core/object/ClassRegistration.h"
#include "entity/core/GameEventMessages.h"
#include "entity/services/ActorStatisticsService.h"

#include <string>
#include <vector>

// A statistics receiver that stands in for the game's player statistics: it handles every game event message, the
// ones the real statistics ignore too, and writes one line per message it was sent ("MsgWasHit Bob": the message
// class, then the object it names by name, or the fire kind or the zone), and adds up the time played.
class RecordingActorStatistics : public ActorStatisticsService
{
    DROVMARK_DECLARE_CLASS(RecordingActorStatistics)

public:
    void AddTimePlayed(float seconds) override { mTimePlayed += seconds; }
    void AddDistance(float metres) override { mDistance += metres; }

    void OnHasFiredWeapon(MsgHasFiredWeapon& message);
    void OnHasHitEntity(MsgHasHitEntity& message);
    void OnWasHit(MsgWasHit& message);
    void OnHasKilledEntity(MsgHasKilledEntity& message);
    void OnWasKilled(MsgWasKilled& message);
    void OnSuicide(MsgSuicide& message);
    void OnDomination(MsgDomination& message);
    void OnFlag(MsgFlag& message);

    std::vector<std::string> mMessages;
    float mTimePlayed = 0.0f;
    float mDistance = 0.0f;
};
