/*
 * Gives PlainActorResource, declared in the header, its single out-of-line class definition.
 */
#include "tests/game/PlayersTestSupport.h"

namespace PlayersTestSupport
{
DROVMARK_DEFINE_CLASS(PlainActorResource, EntityResource) {}
} // namespace PlayersTestSupport
