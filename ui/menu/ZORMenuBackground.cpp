/*
 * Supplies what lies behind the menu: either a looping movie decoded into its own render target,
 * or a half-size picture captured from the current frame and drawn back with a colour effect. The
 * setters fill members that outlive the call, and DrawBackground picks the source from whichever
 * of them is set, the movie first. The two drawing methods use those members without testing them,
 * so they rely on DrawBackground having done so. Frame buffer 0 is the picture on which the menu
 * is drawn, and frame buffer 2 serves as scratch space during a capture.
 */
#include "base/system/Report.h"
#include "core/object/ObjectDatabase.h"
#include "effects/post/PostProcessPreset.h"
#include "game/system/GameMoviePlayer.h"
#include "game/system/GameSystem.h"
#include "game/system/MoviePicture.h"
#include "render/RenderPass.h"
#include "render/ScreenPass.h"
#include "render/core/HwRenderer.h"
#include "render/core/RenderTarget.h"
#include "sound/movie/MoviePlayer.h"
#include "ui/menu/MenuTargetScale.h"
#include "ui/menu/ZORMenu.h"

namespace
{

// The movie is read as a stream, without its sound.
constexpr int kSourceStream = 0;
// The captured picture's surface: 32-bit colour.
constexpr int32_t kPictureFormat = 5;
constexpr float kDisplayedFrameWeight = 0.02f;
// Left edge, in the scratch buffer, of the second half-size copy. The two copies stay apart while
// half the target's width is at most 256: a 512 wide target fills 0 to 256 and 256 to 512.
constexpr int32_t kBeside = 256;

// Maps each byte channel from 0..255 to 0..1, so 255 becomes 1.0 and 51 becomes 0.2.
ScreenEffectColour FromBytes(const Colour& colour)
{
    constexpr float kScale = 1.0f / 255.0f;
    return ScreenEffectColour{float(colour.GetRed()) * kScale, float(colour.GetGreen()) * kScale,
                              float(colour.GetBlue()) * kScale, float(colour.GetAlpha()) * kScale};
}

} // namespace

// Fills the same six settings that a preset overwrites in SetBackgroundFromCurrent. The three
// colours are black, mid grey and white, so they carry no tint.
ScreenEffectSettings ZORMenu::GetDefaultBackgroundEffect()
{
    ScreenEffectSettings settings;
    settings.mContrast = 2.0f;
    settings.mBrightness = 0.0f;
    settings.mIntensity = 0.5f;
    settings.mDark = {0.0f, 0.0f, 0.0f, 1.0f};
    settings.mMiddle = {0.5f, 0.5f, 0.5f, 1.0f};
    settings.mBright = {1.0f, 1.0f, 1.0f, 1.0f};
    return settings;
}

// The old movie is stopped before the new one is opened, so a failure further down leaves the menu
// with no movie. The members are set only once the file is open and its target made; until then
// the local pointer owns the player and frees it on an early return.
void ZORMenu::SetBackgroundMovie(const String& name)
{
    HwRenderer* renderer = HwRenderer::Get();
    if (mBackgroundMovie != nullptr)
    {
        // The frames sent call the old picture's upload chain, which goes with the player.
        if (renderer != nullptr && renderer->IsInitialised())
        {
            renderer->WaitForVSyncs();
        }
        StopBackgroundMovie();
    }
    std::unique_ptr<MoviePlayer> player(MoviePlayer::Create());
    if (player == nullptr)
    {
        return;
    }
    (void)player->SetMode(kSourceStream, 0, 0);
    const GameSystem* application = GetApplication();
    // The file name carries the video mode: "intro" becomes "intro_NTSC" when there is no
    // application to ask.
    String file = name;
    file += "_";
    file += application != nullptr ? application->GetVideoModeName() : String("NTSC");
    if (!player->Open(GameMoviePlayer::GetMoviePath(file), false))
    {
        return;
    }
    RenderTarget target{};
    // The target is sized from the movie's height, so this has to follow Open.
    if (renderer == nullptr || !renderer->IsInitialised() ||
        !MoviePicture::MakeTarget(*renderer, player->GetHeight(), target))
    {
        ReportUnder("Menu", "The background movie \"%s\" (%d x %d) has no room to be drawn", name.GetText(),
                    player->GetWidth(), player->GetHeight());
        return;
    }
    mBackgroundMovie = std::move(player);
    mBackgroundMovieName = name;
    // -1 means that no field has been drawn yet; DrawBackgroundMovie then takes the parity of its
    // first one.
    mMovieFirstParity = -1;
    mMovieTarget = std::make_unique<RenderTarget>(target);
}

// Does nothing harmful without a movie, as the file test is guarded and resetting empty pointers
// has no effect. The movie's name is kept.
void ZORMenu::StopBackgroundMovie()
{
    if (mBackgroundMovie != nullptr && mBackgroundMovie->IsFileOpen())
    {
        mBackgroundMovie->Close();
    }
    mBackgroundMovie.reset();
    mMovieTarget.reset();
}

// Needs both the player and its target. A movie that has run out is restarted here, which is what
// makes it loop.
void ZORMenu::DrawBackgroundMovie()
{
    if (!mBackgroundMovie->IsPlaying())
    {
        if (mBackgroundMovie->Restart())
        {
            ++mBackgroundRestarts;
        }
    }
    // The lowest bit of the field counter tells odd fields from even ones. If the first draw falls
    // on counter 7, parity 1 is remembered: counter 8 then passes true to Update, and counter 9
    // passes false again.
    const int parity = int(HwRenderer::GetFrameState().mFieldCounter & 1u);
    if (mMovieFirstParity < 0)
    {
        mMovieFirstParity = parity;
    }
    // The hook is shared by all players, so it is set only around this Update and the previous one
    // is put back at once.
    const MoviePlayer::DisplayHook previous = MoviePlayer::SetDisplayHook(&MoviePicture::CallUploadFromFrame);
    (void)mBackgroundMovie->Update(MovieFrameBuffer{mMovieTarget->mGsBlock}, parity != mMovieFirstParity);
    (void)MoviePlayer::SetDisplayHook(previous);
    // Without a picture packet there is nothing to show yet, and the frame buffer stays as it is.
    if (mBackgroundMovie->GetPicturePacket() == nullptr)
    {
        return;
    }
    BlitSource source;
    source.mTarget = mMovieTarget.get();
    // Source and destination get the same rectangle, sized by the movie and not by the render
    // target, so the picture is not fitted to the screen.
    const float width = float(mBackgroundMovie->GetWidth());
    const float height = float(mBackgroundMovie->GetHeight());
    ScreenPass::Blit(source, TexelRect{0.0f, 0.0f, width, height}, ScreenPass::GetFrameBuffer(0),
                     TexelRect{0.0f, 0.0f, width, height}, BlitBlend::Copy, Colour(0xFFFFFFFFu));
}

// Captures the frame as the menu's picture, then takes the colour effect from the named preset.
// The two are independent: a missing frame buffer skips the capture but still applies the preset.
void ZORMenu::SetBackgroundFromCurrent(const String& presetName)
{
    HwRenderer* renderer = HwRenderer::Get();
    // BeginFrame is tested last, so no frame is begun on a renderer that is not ready. Past this
    // point there is no early return, because EndFrame must be reached.
    if (renderer == nullptr || !renderer->IsInitialised() || renderer->BeginFrame() == 0)
    {
        return;
    }
    const IntRect rect = renderer->GetRenderTargetRect();
    const int32_t w2 = (rect.mX1 - rect.mX0) / 2;
    const int32_t h2 = (rect.mY1 - rect.mY0) / 2;
    RenderTarget* frame = ScreenPass::GetFrameBuffer(0);
    RenderTarget* scratch = ScreenPass::GetFrameBuffer(2);
    if (frame != nullptr && scratch != nullptr)
    {
        CopyAtHalfSize(frame, scratch, rect.mX1 - rect.mX0, rect.mY1 - rect.mY0);
        const IntRect left{0, 0, w2, h2};
        const IntRect right{kBeside, 0, kBeside + w2, h2};
        // Even passes copy left to right and odd ones right to left. The number of passes has to
        // stay even, since the picture is then taken from the left copy.
        for (int pass = 0; pass < 4; ++pass)
        {
            const bool out = pass % 2 == 0;
            ScreenPass::DrawOverlay(scratch, out ? kBeside : 0, 0, scratch, out ? left : right, 1.0f);
        }
        // Created by the first capture and reused at that size by later ones. If creation fails
        // the pointer stays null, and the next capture tries again.
        if (mBackgroundImage == nullptr)
        {
            RenderTargetDescription description{};
            description.mWidth = w2;
            description.mHeight = h2;
            description.mSurfaceFormat = kPictureFormat;
            mBackgroundImage = RenderPass::CreateRenderTarget(description);
        }
        if (mBackgroundImage != nullptr)
        {
            ScreenPass::DrawOverlay(mBackgroundImage, 0, 0, scratch, left, 1.0f);
        }
    }
    // Without a matching preset, mBackgroundEffect keeps the values it had.
    if (const auto* preset =
            RttiCast<PostProcessPreset>(gGlobalContext.mDatabase != nullptr
                                            ? gGlobalContext.mDatabase->FindObject(
                                                  &PostProcessPreset::StaticClassDescriptor, presetName, String(), true)
                                            : nullptr))
    {
        mBackgroundEffect.mContrast = preset->mContrast;
        mBackgroundEffect.mBrightness = preset->mBrightness;
        mBackgroundEffect.mIntensity = preset->mMixFactor;
        mBackgroundEffect.mDark = FromBytes(preset->mShadowColour);
        mBackgroundEffect.mMiddle = FromBytes(preset->mMidtoneColour);
        mBackgroundEffect.mBright = FromBytes(preset->mHighlightColour);
    }
    renderer->EndFrame();
}

// Stretches the half-size picture over the whole target, so one captured from a 512 x 448 target
// is 256 x 224 and is doubled both ways.
void ZORMenu::DrawBackgroundPicture()
{
    HwRenderer* renderer = HwRenderer::Get();
    const IntRect rect = renderer->GetRenderTargetRect();
    const float width = float(rect.mX1 - rect.mX0);
    const float height = float(rect.mY1 - rect.mY0);
    BlitSource source;
    source.mTarget = mBackgroundImage;
    const TargetScale scale = ScaleOf(*mBackgroundImage);
    ScreenPass::Blit(
        source, Scaled(TexelRect{0.0f, 0.0f, float(mBackgroundImage->mWidth), float(mBackgroundImage->mHeight)}, scale),
        ScreenPass::GetFrameBuffer(0), TexelRect{0.0f, 0.0f, width, height}, BlitBlend::Copy, Colour(0xFFFFFFFFu));
    // Neither call is given the picture, so both come after the blit that puts it in frame buffer
    // 0.
    ScreenPass::DrawScreenEffect(mBackgroundEffect);
    ScreenPass::BlendFrameBuffers(kDisplayedFrameWeight);
}

// False tells the caller that there is no background at all. A movie returns true even on a frame
// where it had no picture to draw.
bool ZORMenu::DrawBackground()
{
    if (mBackgroundMovie != nullptr)
    {
        DrawBackgroundMovie();
        return true;
    }
    if (mBackgroundImage != nullptr)
    {
        DrawBackgroundPicture();
        return true;
    }
    return false;
}
