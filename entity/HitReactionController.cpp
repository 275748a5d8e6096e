/*
 * Stores the actor and the enabled flag it is built with; the hit, update and fatal-hit calls
 * change nothing.
 */
#include "entity/HitReactionController.h"

#include "entity/HitInfo.h"
#include "entity/HumanoidActor.h"

HitReactionController::HitReactionController(HumanoidActor* actor, bool enabled) : mActor(actor), mEnabled(enabled) {}

void HitReactionController::OnHit(const Vector3&, int, bool) {}

void HitReactionController::Update(float) {}

void HitReactionController::OnFatalHit(const HitInfo&) {}
