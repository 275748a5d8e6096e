/*
 * Lets the base attach first, then drops any entity that is not a sentry bot.
 */
#include "entity/sentry/SentryBotActorMover.h"

#include "core/object/ClassDescriptor.h"
#include "entity/actor/Actor.h"

DROVMARK_DEFINE_CLASS(SentryBotActorMover, ActorMover) {}

SentryBotActorMover::~SentryBotActorMover() = default;

void SentryBotActorMover::AttachTo(Entity* entity)
{
    ActorMover::AttachTo(entity);
    if (mEntity == nullptr || !mEntity->GetClassDescriptor()->IsKindOfName(kSentryBotClassName))
    {
        // The move mode keeps whatever the base attach left.
        mEntity = nullptr;
        return;
    }
    mMoveMode = kFreeInAir;
}
