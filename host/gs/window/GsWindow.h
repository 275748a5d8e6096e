#pragma once

#include "host/gs/GsOutput.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

// Shows the GS output in an SDL2 window: the picture at an integer scale, centred, with the background colour
// (BGCOLOR) around it, so that the failure borders of the system show. Headless runs never create one. Main thread
// only; SDL's video is started and its events received through the host's SDL owner (host/sdl), which hands the
// window its quit and close requests at every HostPoll.
class GsWindow : public GsPresenter
{
public:
    GsWindow() = default;
    ~GsWindow() override;
    GsWindow(const GsWindow&) = delete;
    GsWindow& operator=(const GsWindow&) = delete;

    // Opens the window; scale is the integer magnification (at least 1). False (reported) when SDL has no display.
    [[nodiscard]] bool Open(const char* title, int scale);
    void Close();

    void Present(const GsPicture& picture, uint32_t background) override;

    // Has the SDL owner hand out pending events now (HostPoll does too); false once the user has asked to close the
    // window (quit, or its close button), until it is opened again.
    bool PumpEvents();

private:
    static void OnEvent(const SDL_Event& event, void* self);

    SDL_Window* mWindow = nullptr;
    SDL_Renderer* mRenderer = nullptr;
    SDL_Texture* mTexture = nullptr;
    int mScale = 1;
    int mTextureWidth = 0;
    int mTextureHeight = 0;
    bool mQuit = false;
    // Whether this window holds a start of SDL's video, which a failed Open may hold without a window.
    bool mVideo = false;
};
