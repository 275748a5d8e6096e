/*
 * Appends one string to mMessages for each handled message, leaving a record of what arrived and
 * in which order. The table below routes each message type to its handler, and the handlers write
 * the type's name first, followed by the details they keep. Entities are written through
 * ServiceTranscript::Name, so the text holds names instead of pointers.
 */
#include "tests/support/RecordingActorStatistics.h"

#include "entity/core/Entity.h"
#include "tests/support/ServiceTranscript.h"

DROVMARK_DEFINE_CLASS(RecordingActorStatistics, ActorStatisticsService)
{
    DROVMARK_MESSAGE_HANDLER(MsgHasFiredWeapon, OnHasFiredWeapon);
    DROVMARK_MESSAGE_HANDLER(MsgHasHitEntity, OnHasHitEntity);
    DROVMARK_MESSAGE_HANDLER(MsgWasHit, OnWasHit);
    DROVMARK_MESSAGE_HANDLER(MsgHasKilledEntity, OnHasKilledEntity);
    DROVMARK_MESSAGE_HANDLER(MsgWasKilled, OnWasKilled);
    DROVMARK_MESSAGE_HANDLER(MsgSuicide, OnSuicide);
    DROVMARK_MESSAGE_HANDLER(MsgDomination, OnDomination);
    DROVMARK_MESSAGE_HANDLER(MsgFlag, OnFlag);
}

void RecordingActorStatistics::OnHasFiredWeapon(MsgHasFiredWeapon& message)
{
    mMessages.push_back("MsgHasFiredWeapon " + std::to_string(message.mFireKind));
}

void RecordingActorStatistics::OnHasHitEntity(MsgHasHitEntity& message)
{
    mMessages.push_back("MsgHasHitEntity " + ServiceTranscript::Name(message.mVictim));
}

void RecordingActorStatistics::OnWasHit(MsgWasHit& message)
{
    mMessages.push_back("MsgWasHit " + ServiceTranscript::Name(message.mAttacker));
}

// Keeps the victim and then the zone as a decimal number, so zone 3 ends the string with " 3".
void RecordingActorStatistics::OnHasKilledEntity(MsgHasKilledEntity& message)
{
    mMessages.push_back("MsgHasKilledEntity " + ServiceTranscript::Name(message.mVictim) + " " +
                        std::to_string(message.mZone));
}

// Only the arrival is recorded; the message's contents are not read.
void RecordingActorStatistics::OnWasKilled(MsgWasKilled&)
{
    mMessages.push_back("MsgWasKilled");
}

void RecordingActorStatistics::OnSuicide(MsgSuicide&)
{
    mMessages.push_back("MsgSuicide");
}

void RecordingActorStatistics::OnDomination(MsgDomination&)
{
    mMessages.push_back("MsgDomination");
}

void RecordingActorStatistics::OnFlag(MsgFlag&)
{
    mMessages.push_back("MsgFlag");
}
