#pragma once

#include "core/object/MsgBase.h"

#include <cstdint>

class CoreObject;
class Entity;

// The game event messages that tell an actor's statistics what happened to the actor: built on the sender's stack,
// sent to the statistics object linked to the actor, destroyed when the handler is done. They name objects by plain
// pointer: the objects outlive the message. Actors send them on hits and deaths; the statistics handle them.

// To the attacker's statistics: its hit reached a living actor.
class MsgHasHitEntity : public MsgBase
{
    DROVMARK_DECLARE_CLASS(MsgHasHitEntity)

public:
    MsgHasHitEntity() = default;
    using MsgBase::MsgBase;

    Entity* mVictim = nullptr;
};

// To the hit actor's statistics: the attacker of the hit (which may be null).
class MsgWasHit : public MsgBase
{
    DROVMARK_DECLARE_CLASS(MsgWasHit)

public:
    MsgWasHit() = default;
    using MsgBase::MsgBase;

    CoreObject* mAttacker = nullptr;
};

// To the killer's statistics: the victim, and the body zone of the killing hit (3 when the sender has none).
class MsgHasKilledEntity : public MsgBase
{
    DROVMARK_DECLARE_CLASS(MsgHasKilledEntity)

public:
    static constexpr int32_t kNoZone = 3;

    MsgHasKilledEntity() = default;
    using MsgBase::MsgBase;

    Entity* mVictim = nullptr;
    int32_t mZone = kNoZone;
};

// To the dead actor's statistics.
class MsgWasKilled : public MsgBase
{
    DROVMARK_DECLARE_CLASS(MsgWasKilled)

public:
    MsgWasKilled() = default;
    using MsgBase::MsgBase;
};
