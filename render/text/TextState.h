#pragma once

#include <cstdint>

struct ComposedProgram;

// The text service's state in one place: the switch for two-pass oversampled text and the microprogram every glyph
// draw shares. One instance, reached through GetTextState; main thread only.
struct TextState
{
    // Draws oversampled fonts in two passes, through an off-screen target of twice the text's size filtered back down
    // (one pass when no such target can be made); off by default.
    uint8_t mOversampledTwoPass = 0;
    // Built on the first draw and kept; built again once the microprogram cache has removed programs since (its
    // removal count then differs from the one noted here).
    ComposedProgram* mProgram = nullptr;
    uint32_t mProgramRemovals = 0;
};

TextState& GetTextState();
