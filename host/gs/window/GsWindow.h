#pragma once

#include "host/gs/GsOutput.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

// Shows the GS output in an SDL2 window: the picture at an integer scale, centred, with the background colour
// (BGCOLOR) around it, so that the failure borders of the system show. Headless runs never create one.
class GsWindow : public GsPresenter
{
public:
    GsWindow() = default;
    ~GsWindow() override;
    GsWindow(const GsWindow&) = delete;
    GsWindow& operator=(const GsWindow&) = delete;

    // Opens the window; scale is the integer magnification (at least 1). False (reported) when SDL has no display.
    bool Open(const char* title, int scale);
    void Close();

    void Present(const GsPicture& picture, uint32_t background) override;

    // Handles the window's own events; false once the user has asked to close it. The platform layer's event pump
    // may take this over.
    bool PumpEvents();

private:
    SDL_Window* mWindow = nullptr;
    SDL_Renderer* mRenderer = nullptr;
    SDL_Texture* mTexture = nullptr;
    int mScale = 1;
    int mTextureWidth = 0;
    int mTextureHeight = 0;
    bool mQuit = false;
};
