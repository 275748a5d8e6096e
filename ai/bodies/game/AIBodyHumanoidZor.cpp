/*
 * Assembles two bodies from the game facets: the humanoid walks and has a posture, the sentry bot
 * flies and has none.
 */
#include "ai/bodies/game/AIBodyHumanoidZor.h"

#include "entity/humanoid/ThirdPersonHumanoidActor.h"

DROVMARK_DEFINE_CLASS(AIBodyHumanoidZor, AIBodyZor) {}

DROVMARK_DEFINE_CLASS(AIBodySentryBot, AIBodyZor) {}

// The facets receive a body still under construction, so their constructors may only store the
// reference.
AIBodyHumanoidZor::AIBodyHumanoidZor()
    : mWeapons(*this), mMove(*this, AIMoveFacetZor::kWalking), mLook(*this), mPosture(*this)
{
}

float AIBodyHumanoidZor::GetHeading() const
{
    const float heading = AIBodyZor::GetHeading();
    const auto* humanoid = RttiCast<const ThirdPersonHumanoidActor>(static_cast<const Actor*>(mActor));
    // The sum is not wrapped here; the facets wrap after combining it with an aim angle.
    return humanoid != nullptr ? heading + humanoid->GetPointerHeadingOffset() : heading;
}

AIBodySentryBot::AIBodySentryBot() : mWeapons(*this), mMove(*this, AIMoveFacetZor::kFlying), mLook(*this) {}
