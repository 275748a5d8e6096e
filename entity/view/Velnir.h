#pragma once

#include "entity/view/PlayableCharacter.h"

// The playable character without a special ability: its ability is never on, and it keeps no checkpoint state of its
// own, so a checkpoint taken while it is played holds no bytes of character state.
class Velnir : public PlayableCharacter
{
    DROVMARK_DECLARE_CLASS(Velnir)

public:
    static constexpr uint32_t kClassFlags = 5;

    void GetAbilityState(uint8_t& active, int32_t& count) override;
    void SaveState(CheckpointStream& stream) override;
    void LoadState(CheckpointStream& stream) override;
};
