// rendersmoke: starts the renderer and shows cleared frames, or a lit, turning 3D shape.
//
//   rendersmoke [--headless] [--frames N] [--clear 0xAARRGGBB] [--scene] [--text] [--dump-frames DIR] [--check]
//
// Each frame is begun, cleared to the colour, ended and shown; with --scene a torus is drawn over the clear, turned a
// little further each frame (RotatingShape); with --text a styled paragraph, wrapped, is drawn over it
// (StyledParagraph) and --check also requires its amber and sky-blue words to show. Headless runs (virtual time) read
// the shown frame buffer after each frame (the buffer itself, not the display's blend of two lines, whose last line
// mixes with what lies below the buffer) and, with --dump-frames, write it as DIR/frame_NNNN.png; --check reads every
// written picture back and requires each pixel to be the clear colour, or with --scene a tenth of the picture or more
// to be drawn over and every frame to differ from the one before. Without --headless the frames are shown in a window
// in real time (N = 0 runs until the window is closed).
//
// Exit status 0 when everything ran (and checked), 1 otherwise.

#include "host/commandline/OptionReader.h"
#include "host/gs/GraphicsPath.h"
#include "host/gs/GsOutput.h"
#include "host/gs/window/GsWindow.h"
#include "host/system/HostSystem.h"
#include "render/core/HwRenderer.h"
#include "tools/rendersmoke/RotatingShape.h"
#include "tools/rendersmoke/StyledParagraph.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace
{
constexpr int kWidth = 256;
constexpr int kHeight = 224;
constexpr int kWindowScale = 2;

struct Options
{
    bool mHeadless = false;
    int mFrames = 3;
    uint32_t mColour = 0xFF204080;
    std::string mDumpFolder;
    bool mCheck = false;
    bool mScene = false;
    bool mText = false;
};

// The paragraph's place and wrapping width.
constexpr float kTextX = 12.0f;
constexpr float kTextY = 150.0f;
constexpr float kTextWidth = 232.0f;
// Pixels of each of the paragraph's two colours that must show.
constexpr size_t kTextColourPixels = 20;

// A colour as 0xAARRGGBB (or in decimal), all of its 32 bits and no more.
// A day of frames at 60 a second.
constexpr int kMaxFrames = 60 * 60 * 60 * 24;

bool ReadColour(const std::string& text, uint32_t& colour, std::string& why)
{
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    uint32_t read = 0;
    const char* begin = text.data() + (hex ? 2 : 0);
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(begin, end, read, hex ? 16 : 10);
    if (begin == end || error != std::errc() || stop != end)
    {
        why = "not a 32-bit colour, written 0xAARRGGBB";
        return false;
    }
    colour = read;
    return true;
}

// False when the program ends now, with the status in status.
bool ParseOptions(int argc, char** argv, Options& options, int& status)
{
    OptionReader reader("rendersmoke", "rendersmoke [--headless] [--frames N] [--clear 0xAARRGGBB] [--check] "
                                       "[--text] [--scene] [--dump-frames DIR]");
    reader.Flag("--headless", options.mHeadless)
        .Flag("--check", options.mCheck)
        .Flag("--text", options.mText)
        .Flag("--scene", options.mScene)
        .Integer("--frames", options.mFrames, 0, kMaxFrames)
        .Custom("--clear", [&options](const std::string& text, std::string& why)
                { return ReadColour(text, options.mColour, why); })
        .Text("--dump-frames", options.mDumpFolder);
    if (!reader.Read(argc, argv))
    {
        status = reader.ExitStatus();
        return false;
    }
    status = 2;
    if (options.mFrames < 0 || (options.mHeadless && options.mFrames == 0))
    {
        std::fprintf(stderr, "rendersmoke: --frames must be positive when headless\n");
        return false;
    }
    return true;
}

// True when every pixel is the colour's red, green and blue.
bool IsUniform(const GsPicture& picture, uint32_t colour)
{
    if (picture.mWidth <= 0 || picture.mHeight <= 0)
    {
        return false;
    }
    uint8_t red = uint8_t(colour >> 16);
    uint8_t green = uint8_t(colour >> 8);
    uint8_t blue = uint8_t(colour);
    for (size_t i = 0; i < picture.mRgba.size(); i += 4)
    {
        if (picture.mRgba[i] != red || picture.mRgba[i + 1] != green || picture.mRgba[i + 2] != blue)
        {
            std::fprintf(stderr, "rendersmoke: pixel %zu is %02X %02X %02X\n", i / 4, picture.mRgba[i],
                         picture.mRgba[i + 1], picture.mRgba[i + 2]);
            return false;
        }
    }
    return true;
}

// The frame buffer as the display shows it.
bool ReadShownFrame(Gs& gs, const RenderTarget& buffer, GsPicture& picture)
{
    return GsReadShownPicture(gs, buffer.mGsBlock, buffer.mBufferWidth, buffer.mPixelFormat, buffer.mWidth,
                              buffer.mHeight, picture);
}

// A scene frame: a tenth of the pixels or more are not the clear colour, and the picture is not the one before.
bool IsDrawnAndMoving(const GsPicture& picture, uint32_t colour, const GsPicture& before)
{
    uint8_t clear[3] = {uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour)};
    size_t drawn = 0;
    for (size_t i = 0; i < picture.mRgba.size(); i += 4)
    {
        drawn += std::memcmp(&picture.mRgba[i], clear, 3) != 0 ? 1 : 0;
    }
    size_t pixels = picture.mRgba.size() / 4;
    if (drawn * 10 < pixels)
    {
        std::fprintf(stderr, "rendersmoke: only %zu of %zu pixels are drawn\n", drawn, pixels);
        return false;
    }
    if (picture.mRgba == before.mRgba)
    {
        std::fprintf(stderr, "rendersmoke: the picture did not change\n");
        return false;
    }
    return true;
}

// Pixels close to the colour (0xAARRGGBB) below the paragraph's top.
size_t CountNear(const GsPicture& picture, uint32_t colour)
{
    constexpr int kNear = 24;
    size_t count = 0;
    for (int y = int(kTextY); y < picture.mHeight; ++y)
    {
        for (int x = 0; x < picture.mWidth; ++x)
        {
            const uint8_t* pixel = &picture.mRgba[(size_t(y) * size_t(picture.mWidth) + size_t(x)) * 4];
            bool near = std::abs(pixel[0] - int(colour >> 16 & 0xFF)) < kNear &&
                        std::abs(pixel[1] - int(colour >> 8 & 0xFF)) < kNear &&
                        std::abs(pixel[2] - int(colour & 0xFF)) < kNear;
            count += near ? 1 : 0;
        }
    }
    return count;
}

bool IsTextShown(const GsPicture& picture)
{
    for (uint32_t colour : {StyledParagraph::kAmber, StyledParagraph::kSky})
    {
        size_t count = CountNear(picture, colour);
        if (count < kTextColourPixels)
        {
            std::fprintf(stderr, "rendersmoke: only %zu pixels of the text colour %08X\n", count, colour);
            return false;
        }
    }
    return true;
}

bool CheckPicture(const Options& options, const GsPicture& picture, const GsPicture& before)
{
    if (options.mText && !IsTextShown(picture))
    {
        return false;
    }
    return options.mScene ? IsDrawnAndMoving(picture, options.mColour, before)
                          : options.mText || IsUniform(picture, options.mColour);
}

bool WriteAndCheck(const Options& options, int frame, const GsPicture& picture, const GsPicture& before)
{
    if (options.mDumpFolder.empty())
    {
        return !options.mCheck || CheckPicture(options, picture, before);
    }
    char path[4096];
    std::snprintf(path, sizeof(path), "%s/frame_%04d.png", options.mDumpFolder.c_str(), frame);
    if (!GsWritePng(path, picture.mWidth, picture.mHeight, picture.mRgba.data()))
    {
        return false;
    }
    if (!options.mCheck)
    {
        return true;
    }
    GsPicture read;
    return GsReadPng(path, read) && read.mWidth == kWidth && read.mHeight == kHeight &&
           CheckPicture(options, read, before);
}
} // namespace

int main(int argc, char** argv)
{
    Options options;
    int status = 0;
    if (!ParseOptions(argc, argv, options, status))
    {
        return status;
    }
    if (!options.mDumpFolder.empty())
    {
        std::error_code error;
        std::filesystem::create_directories(options.mDumpFolder, error);
        if (error)
        {
            std::fprintf(stderr, "rendersmoke: the folder \"%s\" cannot be made: %s\n", options.mDumpFolder.c_str(),
                         error.message().c_str());
            return 1;
        }
    }
    HostSetTimeMode(options.mHeadless ? HostTimeMode::Virtual : HostTimeMode::Real);
    GraphicsPath& path = GraphicsPath::Get();
    GsWindow window;
    if (!options.mHeadless)
    {
        if (!window.Open("rendersmoke", kWindowScale))
        {
            return 1;
        }
        path.GetOutput().SetPresenter(&window);
    }

    DisplaySettings settings;
    settings.mWidth = kWidth;
    settings.mHeight = kHeight;
    settings.mColourBits = 32;
    settings.mDepthBits = 24;
    settings.mVideoMode = 1;
    // Draws stop where less than 51,200 bytes of the list are left: the scene needs room beyond that.
    settings.mDisplayListSize = 256 * 1024;
    HwRenderer* renderer = HwRenderer::Create();
    if (renderer->Init(settings) != 1)
    {
        std::fprintf(stderr, "rendersmoke: the renderer did not start\n");
        return 1;
    }

    bool ok = true;
    std::unique_ptr<RotatingShape> shape;
    if (options.mScene)
    {
        shape = std::make_unique<RotatingShape>();
    }
    std::unique_ptr<StyledParagraph> paragraph;
    if (options.mText)
    {
        paragraph = std::make_unique<StyledParagraph>(kTextWidth);
    }
    GsPicture before;
    for (int frame = 0; options.mFrames == 0 || frame < options.mFrames; ++frame)
    {
        renderer->BeginFrame();
        renderer->Clear(1, options.mColour, 1, 1.0f);
        if (shape)
        {
            renderer->ResetRenderState();
            shape->Draw(frame, kWidth, kHeight);
        }
        if (paragraph)
        {
            paragraph->Draw(kTextX, kTextY);
        }
        renderer->EndFrame();
        renderer->StampFrameTime();
        // Sent, completed and shown.
        renderer->WaitForFrameShown();
        if (!options.mHeadless && !window.PumpEvents())
        {
            break;
        }
        if (options.mHeadless)
        {
            GsPicture picture;
            if (!ReadShownFrame(path.GetGs(), *renderer->GetFrameBuffer(1), picture) ||
                !WriteAndCheck(options, frame, picture, before))
            {
                std::fprintf(stderr, "rendersmoke: frame %d is not right\n", frame);
                ok = false;
            }
            before = picture;
        }
    }
    shape.reset();
    paragraph.reset();
    renderer->Shutdown();
    path.GetOutput().SetPresenter(nullptr);
    return ok ? 0 : 1;
}
