#pragma once

#include "core/object/ClassRegistration.h"
#include "entity/movers/ActorMover.h"

// The actor mover of the flying sentry bot: it moves only a sentry bot, always in free flight (mode 4), its bounds
// swept through the world. Attached to anything else it holds no entity. The sentry bot is known by its class name,
// "SentryBotActor" (its class or one derived from it).
// Registered as "SentryBotActorMover". Main thread only.
class SentryBotActorMover : public ActorMover
{
    DROVMARK_DECLARE_CLASS(SentryBotActorMover)

public:
    static constexpr const char* kSentryBotClassName = "SentryBotActor";

    SentryBotActorMover() = default;
    ~SentryBotActorMover() override;

    void AttachTo(Entity* entity) override;
};
