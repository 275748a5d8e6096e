/*
 * Starts the renderer with fixed settings for PAL or NTSC and keeps it as the game's renderer
 * until it is stopped. The pointer and the global display size are set only after a successful
 * start, so GetGameRenderer gives null before that and again after StopRasterizer.
 */
#include "render/RasterizerStartup.h"

#include "base/files/File.h"
#include "base/system/ApplicationVersion.h"
#include "base/system/Report.h"
#include "render/core/HwRenderer.h"
#include "render/screen/Glow.h"

namespace
{
HwRenderer* gGameRenderer = nullptr;

constexpr int32_t kWidth = 512;
constexpr int32_t kPalHeight = 512;
constexpr int32_t kNtscHeight = 448;
constexpr int32_t kPalRate = 50;
constexpr int32_t kNtscRate = 60;
constexpr int32_t kPalVideoMode = 0;
constexpr int32_t kNtscVideoMode = 1;
constexpr uint32_t kGameDisplayListSize = 786432;
constexpr uint32_t kGameMicroprogramBudget = 262144;
constexpr char kGlowPaletteFile[] = "source:Effects/Glow/glow-palette.act";
} // namespace

HwRenderer* StartRasterizer(bool pal)
{
    HwRenderer* renderer = HwRenderer::Create();
    DisplaySettings settings;
    settings.mWidth = kWidth;
    settings.mHeight = pal ? kPalHeight : kNtscHeight;
    settings.mRefreshRate = pal ? kPalRate : kNtscRate;
    settings.mVideoMode = pal ? kPalVideoMode : kNtscVideoMode;
    settings.mColourBits = 32;
    settings.mDepthBits = 24;
    settings.mDisplayListSize = kGameDisplayListSize;
    settings.mMicroprogramBudget = kGameMicroprogramBudget;
    settings.mClearAtStart = 1;
    // Init reports success as exactly 1. On failure the display size and the kept renderer are
    // left as they were.
    if (renderer->Init(settings) != 1)
    {
        ReportUnder("Renderer", "Error initializing rasterizer: \"%dx%d\"", settings.mWidth, settings.mHeight);
        return nullptr;
    }
    // Without the colour table the glow stays black.
    File glowPalette;
    // A palette that cannot be opened or loaded does not stop the start-up.
    if (glowPalette.Open(PathString(kGlowPaletteFile), FileModeRead))
    {
        (void)LoadGlowPalette(glowPalette);
    }
    gDisplaySize.mWidth = settings.mWidth;
    gDisplaySize.mHeight = settings.mHeight;
    gGameRenderer = renderer;
    return renderer;
}

HwRenderer* GetGameRenderer()
{
    return gGameRenderer;
}

void StopRasterizer()
{
    if (gGameRenderer)
    {
        // The pointer is cleared after the shutdown, so code running inside it can still reach the
        // renderer through GetGameRenderer. A second stop finds null and does nothing.
        gGameRenderer->Shutdown();
        gGameRenderer = nullptr;
    }
}
