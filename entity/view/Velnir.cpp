/*
 * Reports the ability as off with count 0, and touches no stream bytes in saving or loading, which
 * keeps the two matched.
 */
#include "entity/view/Velnir.h"

DROVMARK_DEFINE_CLASS(Velnir, PlayableCharacter)
{
    DROVMARK_CLASS_FLAGS(Velnir::kClassFlags);
}

void Velnir::GetAbilityState(uint8_t& active, int32_t& count)
{
    active = 0;
    count = 0;
}

void Velnir::SaveState(CheckpointStream&) {}

void Velnir::LoadState(CheckpointStream&) {}
