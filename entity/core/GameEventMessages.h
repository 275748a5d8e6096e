#pragma once

#include "core/object/MsgBase.h"

#include <cstdint>

class CoreObject;
class Entity;

// The game event messages that tell an actor's statistics what happened to the actor: built on the sender's stack,
// sent to the statistics object linked to the actor (ActorStatisticsService), destroyed when the handler is done.
// An actor without a statistics link builds none. They name objects by plain pointer: the objects outlive the
// message. Actors send them on hits and deaths, fire modes when they fire, the deferred-hit pass on kills; the
// statistics handle them, and a receiver without a handler for one ignores it.

// To the owner's statistics: a fire mode of one of its weapons fired.
class MsgHasFiredWeapon : public MsgBase
{
    DROVMARK_DECLARE_CLASS(MsgHasFiredWeapon)

public:
    // The fire kinds; 2 to 5 are the fire modes that neither shoot bullets nor launch projectiles.
    static constexpr int32_t kKindBullet = 0;
    static constexpr int32_t kKindProjectile = 1;

    MsgHasFiredWeapon() = default;
    using MsgBase::MsgBase;

    // The fire kind of a fire mode's type number: 0-2 bullets, 3-5 projectiles, 6, 7 and 8 kinds 3, 4 and 5, 9 kind
    // 2, anything else a bullet.
    static int32_t FireKindOfType(int32_t fireModeType);

    int32_t mFireKind = kKindBullet;
};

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

// To the dead actor's statistics, whatever the authority.
class MsgWasKilled : public MsgBase
{
    DROVMARK_DECLARE_CLASS(MsgWasKilled)

public:
    MsgWasKilled() = default;
    using MsgBase::MsgBase;
};

// To the dead actor's statistics: a queued hit without an attacker killed it.
class MsgSuicide : public MsgBase
{
    DROVMARK_DECLARE_CLASS(MsgSuicide)

public:
    MsgSuicide() = default;
    using MsgBase::MsgBase;
};

// To the statistics of each actor of the faction that won a domination switch. Known to the handler tables through
// its class record only: the class list does not enter it by name.
class MsgDomination : public MsgBase
{
    DROVMARK_DECLARE_CLASS(MsgDomination)

public:
    MsgDomination() = default;
    using MsgBase::MsgBase;
};

// A flag won; nothing sends it, the statistics handle it. Not entered by name either.
class MsgFlag : public MsgBase
{
    DROVMARK_DECLARE_CLASS(MsgFlag)

public:
    MsgFlag() = default;
    using MsgBase::MsgBase;
};
