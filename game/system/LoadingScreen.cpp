#include "game/system/LoadingScreen.h"

#include "base/system/Heap.h"
#include "core/object/CoreObject.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "core/objectfile/LoadProgress.h"
#include "game/system/LumpLoader.h"
#include "render/core/DisplayListBuilder.h"
#include "render/core/GsRegisters.h"
#include "render/core/HwLayer.h"
#include "render/core/HwPalette.h"
#include "render/core/HwRenderer.h"
#include "render/core/HwTexture.h"
#include "render/core/RenderHardware.h"
#include "render/screen/Draw2D.h"
#include "render/screen/TextureBlit.h"
#include "render/texture/Texture.h"

#include <algorithm>

namespace
{
constexpr float kProgressStep = 0.01f;
constexpr int32_t kShowfloorBarRow = 407;
const Colour kInitialBarColour(104, 147, 140, 255);
// The bar starts one pixel inside its frame.
constexpr int32_t kBarLeft = 107;
// Pixel formats without a palette (Surface.h): 32-bit, 24-bit and 16-bit.
constexpr int kUnpalettisedFormats[] = {2, 3, 4};
// The bar drawer's packet: a DMA tag, then per frame buffer a GIF tag and ten register writes (A+D), in quadwords.
constexpr uint32_t kBarPacketRegisters = 10;
constexpr uint32_t kBarPacketBuffers = 2;
constexpr uint32_t kBarPacketQwords = 1 + kBarPacketBuffers * (1 + kBarPacketRegisters);

// The module's state: written by the main thread, except the shown progress, which only the bar drawer writes.
struct LoadingScreenState
{
    Array<Counted<CoreObject>> mBackground;
    Colour mBarColour = kInitialBarColour;
    volatile int32_t mTarget = 0;
    volatile int32_t mShown = 0;
    // The part of the bar the load in progress covers.
    float mRangeStart = 0.0f;
    float mRangeEnd = 0.0f;
    int32_t mAspect = 0;
    int32_t mVideoMode = 0;
    bool mShowfloor = false;
    int mVblankHandler = -1;
    // The bar drawer's packet, in main memory where the DMA controller reads it.
    HeapBlockPtr<uint64_t> mPacket;
};

LoadingScreenState& GetState()
{
    static LoadingScreenState state;
    return state;
}

int OnVblank(int, void*)
{
    DrawLoadingBar();
    return 0;
}

void InstallBarDrawer()
{
    LoadingScreenState& state = GetState();
    if (state.mVblankHandler < 0)
    {
        state.mVblankHandler = AddVblankStartHandler(OnVblank, nullptr);
    }
}

void RemoveBarDrawer()
{
    LoadingScreenState& state = GetState();
    if (state.mVblankHandler >= 0)
    {
        RemoveVblankStartHandler(state.mVblankHandler);
        state.mVblankHandler = -1;
    }
}

Texture* FindBackgroundTexture()
{
    for (const Counted<CoreObject>& object : GetState().mBackground)
    {
        if (Texture* texture = RttiCast<Texture>(object.Get()))
        {
            return texture;
        }
    }
    return nullptr;
}

// The background picture carries the bar's colour as the palette index held in its first pixel byte; the byte is
// then given the second byte's value, so that the picture does not show the marker.
void ChooseBarColour()
{
    LoadingScreenState& state = GetState();
    state.mBarColour = kInitialBarColour;
    Texture* texture = FindBackgroundTexture();
    HwTexture* hwTexture = texture != nullptr ? texture->GetHwTexture() : nullptr;
    uint8_t* pixels = hwTexture != nullptr ? hwTexture->GetLevelPixels(0) : nullptr;
    if (pixels == nullptr || hwTexture->GetLevelBytes(0) < 2)
    {
        return;
    }
    uint8_t index = pixels[0];
    pixels[0] = pixels[1];
    (void)hwTexture->SetLevelData(0, kLevelWritten | kLevelInUploadOrder);
    const int format = hwTexture->GetFormat();
    if (std::find(std::begin(kUnpalettisedFormats), std::end(kUnpalettisedFormats), format) !=
        std::end(kUnpalettisedFormats))
    {
        state.mBarColour = Colour(255, 255, 255, 255);
        return;
    }
    Array<Colour> palette;
    if (HwPalette* hwPalette = hwTexture->GetPalette())
    {
        hwPalette->GetColours(palette);
    }
    // A marker outside the palette keeps the initial colour.
    if (index < palette.GetCount())
    {
        state.mBarColour = palette[index];
    }
}

Colour Scaled(const Colour& colour, int numerator)
{
    auto scale = [numerator](uint8_t value) { return static_cast<uint8_t>(value * numerator / 256); };
    return Colour(scale(colour.GetRed()), scale(colour.GetGreen()), scale(colour.GetBlue()),
                  static_cast<uint8_t>(colour.GetAlpha() * 255 / 256));
}

uint64_t ColourRegister(const Colour& colour)
{
    return uint64_t(colour.GetRed()) | uint64_t(colour.GetGreen()) << 8 | uint64_t(colour.GetBlue()) << 16 |
           uint64_t(colour.GetAlpha()) << 24;
}

// Writes the bar's GIF packet for one frame buffer at the quadword: two sprites, the bar and its sub-pixel end, at the
// renderer's screen offset, with the buffer's own frame, scissor and test registers. The quadwords written.
uint32_t WriteBar(uint64_t* packet, const RenderTarget& target, const LoadingBarGeometry& geometry,
                  const Colour& colour, int32_t shown, bool last)
{
    const uint64_t offset = GetRendererXyoffset(*HwRenderer::Get());
    const uint64_t ox = offset & 0xFFFF;
    const uint64_t oy = offset >> 32 & 0xFFFF;
    auto xy = [ox, oy](int32_t x, int32_t y) { return (ox + uint64_t(x) * 16) | (oy + uint64_t(y) * 16) << 16; };
    const int32_t end = kBarLeft + shown / 256;
    const int32_t top = geometry.mRow;
    const int32_t bottom = geometry.mRow + geometry.mHeight;
    const uint64_t frame = uint64_t(target.GetPage()) | uint64_t(target.mBufferWidth) << kGsFrameWidthShift |
                           uint64_t(target.mPixelFormat) << kGsFrameFormatShift;
    const uint64_t writes[kBarPacketRegisters][2] = {
        {kGsRegFrame, frame},
        {kGsRegScissor, GsScissor(0, target.mWidth - 1, 0, target.mHeight - 1)},
        {kGsRegTest, kGsTestDepthAlways},
        {kGsRegPrim, kGsPrimitiveSprite},
        {kGsRegRgbaq, ColourRegister(colour)},
        {kGsRegXyz2, xy(kBarLeft, top)},
        {kGsRegXyz2, xy(end, bottom)},
        {kGsRegRgbaq, ColourRegister(Scaled(colour, shown % 256))},
        {kGsRegXyz2, xy(end, top)},
        {kGsRegXyz2, xy(end + 1, bottom)},
    };
    packet[0] = GifTag(kBarPacketRegisters, 1, last);
    packet[1] = kGifRegAd;
    for (uint32_t i = 0; i < kBarPacketRegisters; ++i)
    {
        packet[2 + 2 * i] = writes[i][1];
        packet[3 + 2 * i] = writes[i][0];
    }
    return 1 + kBarPacketRegisters;
}

// Sends the bar into both frame buffers on the GIF channel. It runs at vertical blank, where nothing can wait for a
// transfer to end: a field whose channel is still busy draws nothing, and the next one catches up. Nor does it cut
// into a display list still on its way to the GS, whose registers it would change under it.
void SendBar(HwRenderer* renderer, const LoadingBarGeometry& geometry, const Colour& colour, int32_t shown)
{
    LoadingScreenState& state = GetState();
    if (IsGifDmaBusy() || IsVif1DmaBusy())
    {
        return;
    }
    if (!state.mPacket)
    {
        state.mPacket.reset(static_cast<uint64_t*>(Heap::AllocateAligned(kBarPacketQwords * 16, 16)));
    }
    uint64_t* packet = state.mPacket.get();
    uint32_t qwords = 1;
    for (uint32_t which = 0; which < kBarPacketBuffers; ++which)
    {
        const RenderTarget* target = renderer->GetFrameBuffer(static_cast<int>(which));
        if (target != nullptr)
        {
            qwords += WriteBar(packet + 2 * qwords, *target, geometry, colour, shown, which + 1 == kBarPacketBuffers);
        }
    }
    if (qwords == 1)
    {
        return;
    }
    packet[0] = ListTagWord(kListTagEnd) | (qwords - 1);
    packet[1] = 0;
    StartGifChain(packet);
}
} // namespace

LoadingBarGeometry GetLoadingBarGeometry(int32_t aspect, int32_t videoMode, bool showfloor)
{
    static constexpr LoadingBarGeometry kGeometry[] = {{328, 6}, {364, 8}, {398, 7}, {439, 9}};
    int index = (aspect == 1 ? 1 : 0) + (videoMode == 1 ? 2 : 0);
    LoadingBarGeometry geometry = kGeometry[index];
    if (showfloor)
    {
        geometry.mRow = kShowfloorBarRow;
    }
    return geometry;
}

void SetLoadingScreenDisplay(int32_t aspect, int32_t videoMode, bool showfloor)
{
    LoadingScreenState& state = GetState();
    state.mAspect = aspect;
    state.mVideoMode = videoMode;
    state.mShowfloor = showfloor;
}

void BeginLoadProgress(LoadProgress& progress, int32_t mode, float start, float end)
{
    if (mode != kLoadProgressContinue && mode != kLoadProgressFresh)
    {
        progress = LoadProgress(String("Loading"));
        return;
    }
    LoadingScreenState& state = GetState();
    if (mode == kLoadProgressFresh)
    {
        ChooseBarColour();
        state.mTarget = 0;
        state.mShown = 0;
        DrawLoadingScreen();
        DrawLoadingScreen();
    }
    state.mRangeStart = start;
    state.mRangeEnd = end;
    InstallBarDrawer();
    // The record counts the reader's own fraction of the file, which the callback clamps to the load's part of the
    // bar.
    progress = LoadProgress(LoadingBarProgress, 0, String("Loading"), 0.0f, 1.0f, kProgressStep);
}

void EndLoadProgress()
{
    RemoveBarDrawer();
}

void InstallLoadingBarDrawer()
{
    InstallBarDrawer();
}

void RemoveLoadingBarDrawer()
{
    RemoveBarDrawer();
}

void LoadBackgroundLump(const String& name)
{
    String category(kLumpCategoryBackground);
    if (!LumpExists(category, name))
    {
        return;
    }
    LoadLumpObjects(category, name, true, kLoadProgressNone, nullptr, &GetState().mBackground, nullptr, 0.0f, 0.0f);
}

void ReleaseBackgroundLump()
{
    LoadingScreenState& state = GetState();
    if (ObjectDatabase* database = gGlobalContext.mDatabase)
    {
        for (const Counted<CoreObject>& object : state.mBackground)
        {
            database->RemoveObject(object.Get());
        }
    }
    state.mBackground.Clear(false);
}

const Array<Counted<CoreObject>>& GetBackgroundObjects()
{
    return GetState().mBackground;
}

void DrawLoadingScreen()
{
    HwRenderer* renderer = HwRenderer::Get();
    if (!renderer->IsInitialised())
    {
        return;
    }
    LoadingScreenState& state = GetState();
    if (renderer->BeginFrame() == 0)
    {
        return;
    }
    renderer->Clear(1, 0xFF000000, 1, 1.0f);
    renderer->ResetRenderState();
    renderer->SetCamera(kCameraScreen);
    const IntRect viewport = renderer->GetRenderTargetRect();
    const float width = static_cast<float>(viewport.mX1 - viewport.mX0);
    const float height = static_cast<float>(viewport.mY1 - viewport.mY0);
    Texture* texture = FindBackgroundTexture();
    if (HwTexture* hwTexture = texture != nullptr ? texture->GetHwTexture() : nullptr)
    {
        const bool wide = state.mAspect == 1;
        renderer->ApplyBlendMode(HwLayer(kBlendWrite, 0, 0, kCompareAlways, hwTexture, 0, 1, 0));
        Draw2D::DrawQuad(Colour(255, 255, 255), 0.0f, 0.0f, width, height, 0.0f, wide ? 0.109375f : 0.0f, 1.0f,
                         wide ? 0.765625f : 0.875f);
    }
    renderer->ApplyBlendMode(HwLayer(kBlendWrite, 0, 0, kCompareAlways, nullptr, 0, 1, 0));
    const LoadingBarGeometry geometry = GetLoadingBarGeometry(state.mAspect, state.mVideoMode, state.mShowfloor);
    const float row = static_cast<float>(geometry.mRow);
    const float barHeight = static_cast<float>(geometry.mHeight);
    Draw2D::DrawQuad(Scaled(state.mBarColour, 192), 105.0f, row - 3.0f, 302.0f, barHeight + 6.0f, 0, 0, 1, 1);
    Draw2D::DrawQuad(Scaled(state.mBarColour, 96), 106.0f, row - 2.0f, 300.0f, barHeight + 3.0f, 0, 0, 1, 1);
    Draw2D::DrawQuad(Colour(0, 0, 0, 255), 106.0f, row - 1.0f, 300.0f, barHeight + 2.0f, 0, 0, 1, 1);
    renderer->EndFrame();
    renderer->StampFrameTime();
}

void LoadingBarProgress(LoadProgress* progress, bool)
{
    LoadingScreenState& state = GetState();
    const float value = std::clamp(progress->GetCurrent(), state.mRangeStart, state.mRangeEnd);
    state.mTarget = static_cast<int32_t>(value * static_cast<float>(kLoadingBarUnits));
}

void DrawLoadingBar()
{
    LoadingScreenState& state = GetState();
    const int32_t shown = (state.mShown * 63 + state.mTarget) / 64;
    state.mShown = shown;
    HwRenderer* renderer = HwRenderer::Get();
    if (!renderer->IsInitialised() || renderer->IsInFrame())
    {
        return;
    }
    // Which buffer is on display changes with the frames; the bar goes into both, and the hidden one is drawn over by
    // the next frame anyway.
    SendBar(renderer, GetLoadingBarGeometry(state.mAspect, state.mVideoMode, state.mShowfloor), state.mBarColour,
            shown);
}

int32_t GetLoadingBarTarget()
{
    return GetState().mTarget;
}

int32_t GetLoadingBarShown()
{
    return GetState().mShown;
}

Colour GetLoadingBarColour()
{
    return GetState().mBarColour;
}

void ResetLoadingScreen()
{
    LoadingScreenState& state = GetState();
    RemoveBarDrawer();
    state.mTarget = 0;
    state.mShown = 0;
    state.mRangeStart = 0.0f;
    state.mRangeEnd = 0.0f;
    state.mBarColour = kInitialBarColour;
    state.mPacket.reset();
    state.mAspect = 0;
    state.mVideoMode = 0;
    state.mShowfloor = false;
}
