#pragma once

#include "render/core/MicroprogramCache.h"
#include "render/screen/ScreenEffect.h"
#include "render/vertex/IndexArray.h"
#include "render/vertex/VertexArray.h"

#include <cstdint>
#include <memory>

class Font;
class HwRenderer;

// The screen service's state in one place: the 2D helpers' arrays, the screen effect's packets and program, and the
// drawn crash screen's font. One instance, reached through GetScreenState; each part is started and stopped by the
// file that uses it. Main thread and the crash screen's painter only.

struct Draw2DState
{
    HwRenderer* mRenderer = nullptr;
    std::unique_ptr<VertexArray> mQuad;
    std::unique_ptr<VertexArray> mArrow;
    std::unique_ptr<IndexArray> mArrowIndices;
};

struct ScreenEffectState
{
    ScreenEffectResources mView{};
    uint64_t* mLuminance[2] = {};
    uint64_t* mBlend[2] = {};
    uint64_t* mBase = nullptr;
    // The 64-bit word of each palette-reading TEX0 value, patched with the palette's address per call.
    uint32_t mLuminanceClut[2] = {};
    uint32_t mBlendClut[2] = {};
    uint32_t* mCode = nullptr;
    ComposedProgram mProgram{};
    // Said once: a renderer set up so says it every frame.
    bool mReportedSmallDepth = false;
};

struct ScreenState
{
    Draw2DState mDraw2D;
    ScreenEffectState mEffect;
    // Made on the first crash and never freed: the process ends with it. Only one attempt is made: a font that cannot
    // be loaded once will not load for the next line either.
    Font* mCrashFont = nullptr;
    bool mCrashFontTried = false;
};

ScreenState& GetScreenState();
