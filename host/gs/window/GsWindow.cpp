/*
 * Shows finished pictures in an SDL window and notes when the user wants it closed. Open acquires
 * SDL's video, a window and a renderer, then registers OnEvent as listener; Present uploads a
 * picture to a texture and draws it over the background colour. OnEvent only sets mQuit, which
 * PumpEvents reports, so the window stays up until Close, the destructor or another Open takes it
 * down. Close also cleans up after an Open that failed halfway.
 */
#include "host/gs/window/GsWindow.h"

#include "host/sdl/HostSdl.h"
#include "host/system/HostReport.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace
{
// Border around the picture, in picture pixels.
constexpr int kBorder = 16;
} // namespace

GsWindow::~GsWindow()
{
    Close();
}

bool GsWindow::Open(const char* title, int scale)
{
    // Reopening starts from nothing, so no earlier window, video start or listener is left behind.
    Close();
    mScale = scale < 1 ? 1 : scale;
    if (!HostSdlStart(HostSdlSubsystem::Video))
    {
        HostReport("GS window: SDL cannot start its video: %s", SDL_GetError());
        return false;
    }
    mVideo = true;
    // Without a display SDL falls back on its offscreen driver, whose window nobody sees: the program would run unseen
    // until killed. It is taken only when asked for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (driver != nullptr && std::strcmp(driver, "offscreen") == 0 &&
        (asked == nullptr || strcasecmp(asked, "offscreen") != 0))
    {
        HostReport("GS window: there is no display to open a window on (SDL found only its offscreen driver); run "
                   "headless, or under a virtual display (xvfb-run)");
        Close();
        return false;
    }
    // Sized for a 640x448 picture: at scale 2 that is 1344x960. Present resizes the window when a
    // picture's size calls for a new texture.
    mWindow = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, (640 + 2 * kBorder) * mScale,
                               (448 + 2 * kBorder) * mScale, 0);
    if (mWindow != nullptr)
    {
        mRenderer = SDL_CreateRenderer(mWindow, -1, SDL_RENDERER_PRESENTVSYNC);
    }
    if (mWindow == nullptr || mRenderer == nullptr)
    {
        // Reported before Close, whose own SDL calls could replace the error text.
        HostReport("GS window: SDL cannot open the window: %s", SDL_GetError());
        Close();
        return false;
    }
    mQuit = false;
    HostSdlAddListener({SDL_QUIT, SDL_QUIT}, OnEvent, this);
    HostSdlAddListener({SDL_WINDOWEVENT, SDL_WINDOWEVENT}, OnEvent, this);
    return true;
}

void GsWindow::Close()
{
    // Events stop first, then the texture goes before its renderer and the renderer before its
    // window, since each depends on the next. The null checks let this run twice or on a
    // half-opened window.
    HostSdlRemoveListener(OnEvent, this);
    if (mTexture != nullptr)
    {
        SDL_DestroyTexture(mTexture);
        mTexture = nullptr;
    }
    if (mRenderer != nullptr)
    {
        SDL_DestroyRenderer(mRenderer);
        mRenderer = nullptr;
    }
    if (mWindow != nullptr)
    {
        SDL_DestroyWindow(mWindow);
        mWindow = nullptr;
    }
    if (mVideo)
    {
        HostSdlStop(HostSdlSubsystem::Video);
        mVideo = false;
    }
    mTextureWidth = 0;
    mTextureHeight = 0;
}

void GsWindow::Present(const GsPicture& picture, uint32_t background)
{
    if (mRenderer == nullptr || picture.mWidth <= 0 || picture.mHeight <= 0)
    {
        return;
    }
    // The texture is kept while the picture size stays the same. If creating one fails, mTexture
    // is null and the next call tries again.
    if (mTexture == nullptr || mTextureWidth != picture.mWidth || mTextureHeight != picture.mHeight)
    {
        if (mTexture != nullptr)
        {
            SDL_DestroyTexture(mTexture);
        }
        mTexture = SDL_CreateTexture(mRenderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING, picture.mWidth,
                                     picture.mHeight);
        if (mTexture == nullptr)
        {
            return;
        }
        mTextureWidth = picture.mWidth;
        mTextureHeight = picture.mHeight;
        SDL_SetWindowSize(mWindow, (picture.mWidth + 2 * kBorder) * mScale, (picture.mHeight + 2 * kBorder) * mScale);
    }
    SDL_UpdateTexture(mTexture, nullptr, picture.mRgba.data(), picture.mWidth * 4);
    // Red is the lowest byte: 0x00FF8040 gives red 0x40, green 0x80, blue 0xFF.
    SDL_SetRenderDrawColor(mRenderer, static_cast<Uint8>(background), static_cast<Uint8>(background >> 8),
                           static_cast<Uint8>(background >> 16), 255);
    SDL_RenderClear(mRenderer);
    int windowWidth = 0;
    int windowHeight = 0;
    SDL_GetRendererOutputSize(mRenderer, &windowWidth, &windowHeight);
    // Half the spare space goes on each side: 1344 wide with a 1280 wide picture leaves 32, the
    // border at scale 2.
    SDL_Rect target = {(windowWidth - picture.mWidth * mScale) / 2, (windowHeight - picture.mHeight * mScale) / 2,
                       picture.mWidth * mScale, picture.mHeight * mScale};
    SDL_RenderCopy(mRenderer, mTexture, nullptr, &target);
    // With vsync on, this may wait for the display's refresh.
    SDL_RenderPresent(mRenderer);
}

void GsWindow::OnEvent(const SDL_Event& event, void* self)
{
    GsWindow* window = static_cast<GsWindow*>(self);
    // SDL sends quit itself when the last window closes; with more windows (a movie's), only this one's close counts.
    bool closed = event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE &&
                  window->mWindow != nullptr && event.window.windowID == SDL_GetWindowID(window->mWindow);
    if (event.type == SDL_QUIT || closed)
    {
        window->mQuit = true;
    }
}

bool GsWindow::PumpEvents()
{
    HostSdlDispatchEvents();
    return !mQuit;
}
