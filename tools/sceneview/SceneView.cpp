// sceneview: shows the sample scene, two rooms joined by a doorway, lit by an omni, a spot and a flickering light.
//
//   sceneview [--disc DIR] [--scene DIR] [--headless] [--frames N] [--out DIR] [--size WxH]
//             [--golden PNG --golden-frame N] [--wav FILE]
//
// The scene is read from the sample disc as the game reads it: DIR (by default the disc the build makes) is the disc
// in the drive, its archive is read through the file module, and the scene's object file ("scene.Core") is loaded
// through LoadBinaryFile from the archive's "scene/" folder. With --scene the object file is read from that host folder
// instead; the disc is still needed then, for its modules (the sound driver, the pad's) and its sounds, and a run
// without it fails. The scene steps 1/60 s a frame. Headless (virtual time), the camera follows its path and, with
// --out, every frame is written as DIR/frame_NNNN.png; two runs write the same files. In a window (real time, N = 0
// runs until it is closed) the camera is free: W/S/A/D or a pad's left stick move it, the arrow keys, the mouse (button
// held) or the pad's right stick turn it. With --golden, the headless frame N (counted from 0) must match the picture:
// a channel may differ by a little (the rasteriser works on floats), on a small share of the pixels.
//
// In a window the scene has sound: the disc's music looping and a hum by the flickering light, heard from the camera,
// through the disc's sound driver module. Headless it has sound with --wav, which names the WAV file the mix goes to,
// the same bytes from run to run.
//
// Exit status 0 when everything ran, 1 otherwise.

#include "base/files/AliasDevice.h"
#include "core/object/ObjectDatabase.h"
#include "game/system/GameFrame.h"
#include "host/commandline/OptionReader.h"
#include "host/gs/GraphicsPath.h"
#include "host/gs/GsOutput.h"
#include "host/gs/window/GsWindow.h"
#include "host/spu2/HostSpu.h"
#include "host/system/HostSystem.h"
#include "render/core/HwRenderer.h"
#include "tools/sceneview/SceneDisc.h"
#include "tools/sceneview/ScenePad.h"
#include "tools/sceneview/SceneProgram.h"
#include "tools/sceneview/SceneRunner.h"
#include "tools/sceneview/SceneSound.h"

#include <SDL2/SDL.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
// The disc's sound of the figure's footfalls, heard at its feet.
constexpr const char* kFootstepSound = "STEP";
constexpr int kWindowScale = 1;
constexpr uint32_t kClearColour = 0xFF101418;
// The free camera's speeds, per frame.
constexpr float kMoveSpeed = 0.06f;
constexpr float kTurnSpeed = 0.03f;
constexpr float kMouseTurn = 0.004f;
constexpr float kMaxPitch = 1.4f;

// A day of frames at 60 a second; a side far past what the renderer holds, which says so itself.
constexpr int kMaxFrames = 60 * 60 * 60 * 24;
constexpr int kMaxSide = 1 << 16;

struct Options
{
    std::string mScene;
    bool mHeadless = false;
    int mFrames = 0;
    int mWidth = 640;
    int mHeight = 448;
    std::string mOut;
    std::string mGolden;
    int mGoldenFrame = -1;
    std::string mDisc = DROVMARK_DISC_DIR;
    std::string mWav;
};

// The largest channel difference that still counts as equal, and the share of pixels allowed beyond it.
constexpr int kGoldenTolerance = 4;
constexpr double kGoldenMaxFraction = 0.002;

// False when the program ends now, with the status in status.
bool ParseOptions(int argc, char** argv, Options& options, int& status)
{
    OptionReader reader("sceneview", "sceneview [--disc DIR] [--scene DIR] [--headless] [--frames N] [--out DIR] "
                                     "[--size WxH] [--golden PNG --golden-frame N] [--wav FILE]");
    reader.Flag("--headless", options.mHeadless)
        .Integer("--frames", options.mFrames, 0, kMaxFrames)
        .Text("--out", options.mOut)
        .Text("--golden", options.mGolden)
        .Integer("--golden-frame", options.mGoldenFrame, 0, kMaxFrames)
        .Text("--scene", options.mScene)
        .Text("--disc", options.mDisc)
        .Text("--wav", options.mWav)
        // The renderer refuses what it cannot hold; this only keeps the number whole.
        .Size("--size", options.mWidth, options.mHeight, 1, kMaxSide);
    if (!reader.Read(argc, argv))
    {
        status = reader.ExitStatus();
        return false;
    }
    status = 2;
    if (!options.mGolden.empty() &&
        (!options.mHeadless || options.mGoldenFrame < 0 || options.mGoldenFrame >= options.mFrames))
    {
        std::fprintf(stderr, "sceneview: --golden needs --headless and a --golden-frame below --frames\n");
        return false;
    }
    if (!options.mWav.empty() && !options.mHeadless)
    {
        std::fprintf(stderr, "sceneview: --wav needs --headless\n");
        return false;
    }
    if (options.mFrames < 0 || (options.mHeadless && options.mFrames == 0))
    {
        std::fprintf(stderr, "sceneview: --frames must be positive when headless\n");
        return false;
    }
    return true;
}

// A frame buffer as RGBA8, opaque: the display does not read the frame's alpha.
bool ReadFrame(Gs& gs, const RenderTarget& buffer, GsPicture& picture)
{
    picture.mWidth = buffer.mWidth;
    picture.mHeight = buffer.mHeight;
    picture.mRgba.assign(size_t(buffer.mWidth) * size_t(buffer.mHeight) * 4, 0);
    if (!gs.ReadImageAtBlock(buffer.mGsBlock, buffer.mBufferWidth, buffer.mPixelFormat, 0, 0, buffer.mWidth,
                             buffer.mHeight, picture.mRgba.data()))
    {
        return false;
    }
    for (size_t i = 3; i < picture.mRgba.size(); i += 4)
    {
        picture.mRgba[i] = 0xFF;
    }
    return true;
}

// True when the picture matches the golden within the tolerance; says how far it is off otherwise.
bool MatchesGolden(const GsPicture& picture, const std::string& path)
{
    GsPicture golden;
    if (!GsReadPng(path.c_str(), golden))
    {
        std::fprintf(stderr, "sceneview: the golden %s cannot be read\n", path.c_str());
        return false;
    }
    if (golden.mWidth != picture.mWidth || golden.mHeight != picture.mHeight)
    {
        std::fprintf(stderr, "sceneview: the golden is %dx%d, the frame %dx%d\n", golden.mWidth, golden.mHeight,
                     picture.mWidth, picture.mHeight);
        return false;
    }
    size_t beyond = 0;
    int worst = 0;
    for (size_t i = 0; i < picture.mRgba.size(); i += 4)
    {
        int difference = 0;
        for (size_t c = 0; c < 3; ++c)
        {
            difference = std::max(difference, std::abs(int(picture.mRgba[i + c]) - int(golden.mRgba[i + c])));
        }
        worst = std::max(worst, difference);
        beyond += difference > kGoldenTolerance ? 1 : 0;
    }
    const size_t pixels = picture.mRgba.size() / 4;
    if (double(beyond) > kGoldenMaxFraction * double(pixels))
    {
        std::fprintf(stderr, "sceneview: %zu of %zu pixels differ from the golden (worst channel difference %d)\n",
                     beyond, pixels, worst);
        return false;
    }
    return true;
}

// A push from the keyboard and one from the pad add up to at most a full one: the pad library also reads the
// keyboard, so a key held counts once.
float Push(float keyboard, float pad)
{
    return std::fmax(-1.0f, std::fmin(1.0f, keyboard + pad));
}

// The free camera from the keyboard and the mouse, and from the pad's sticks.
void Steer(SceneRunner& scene, const ScenePad::Motion& pad)
{
    const uint8_t* keys = SDL_GetKeyboardState(nullptr);
    float yaw = scene.GetYaw();
    float pitch = scene.GetPitch();
    int dx = 0;
    int dy = 0;
    if ((SDL_GetRelativeMouseState(&dx, &dy) & SDL_BUTTON_LMASK) != 0)
    {
        yaw += float(dx) * kMouseTurn;
        pitch -= float(dy) * kMouseTurn;
    }
    yaw += Push(float(keys[SDL_SCANCODE_RIGHT] - keys[SDL_SCANCODE_LEFT]), pad.mTurn) * kTurnSpeed;
    pitch += Push(float(keys[SDL_SCANCODE_UP] - keys[SDL_SCANCODE_DOWN]), pad.mTilt) * kTurnSpeed;
    pitch = std::fmax(-kMaxPitch, std::fmin(kMaxPitch, pitch));
    const float forward = Push(float(keys[SDL_SCANCODE_W] - keys[SDL_SCANCODE_S]), pad.mForward) * kMoveSpeed;
    const float sideways = Push(float(keys[SDL_SCANCODE_D] - keys[SDL_SCANCODE_A]), pad.mSideways) * kMoveSpeed;
    Vector3 eye = scene.GetEye();
    eye.x += std::sin(yaw) * forward + std::cos(yaw) * sideways;
    eye.y += std::cos(yaw) * forward - std::sin(yaw) * sideways;
    scene.SetCamera(eye, yaw, pitch);
}

int Run(const Options& options, ObjectDatabase* database)
{
    GraphicsPath& path = GraphicsPath::Get();
    GsWindow window;
    if (!options.mHeadless)
    {
        if (!window.Open("sceneview", kWindowScale))
        {
            return 1;
        }
        path.GetOutput().SetPresenter(&window);
    }
    DisplaySettings settings = SceneDisplaySettings(options.mWidth, options.mHeight);
    HwRenderer* renderer = HwRenderer::Create();
    if (renderer->Init(settings) != 1)
    {
        std::fprintf(stderr, "sceneview: the renderer did not start at %dx%d\n", settings.mWidth, settings.mHeight);
        return 1;
    }

    int status = 0;
    {
        SceneRunner scene;
        SceneSound sound;
        ScenePad pad;
        if (!options.mHeadless && !pad.Open())
        {
            std::fprintf(stderr, "sceneview: the pad modules did not load; the keyboard and the mouse steer\n");
        }
        scene.SetLooks(true);
        if (!scene.Load("scene", database))
        {
            std::fprintf(stderr, "sceneview: the scene in %s cannot be read\n",
                         options.mScene.empty() ? SceneDisc::kSceneFolder : options.mScene.c_str());
            status = 1;
        }
        // In a window the columns' levels stream in across frames as in the game; headless, each frame's reads
        // finish before it is drawn so that every run draws the same frames.
        scene.GetColumns().SetSettled(options.mHeadless);
        // The sound runs whether or not it is heard or written: its voices draw from the random sequence the
        // flickering light draws from, so the frames would otherwise depend on where the sound goes.
        const SceneSoundOutput output = !options.mHeadless     ? SceneSoundOutput::Device
                                        : options.mWav.empty() ? SceneSoundOutput::None
                                                               : SceneSoundOutput::Wav;
        if (status == 0 && !sound.Start(output, options.mWav))
        {
            status = 1;
        }
        scene.SetAmbience(sound.GetAmbience());
        sound.Preload(kFootstepSound);
        for (int frame = 0; status == 0 && (options.mFrames == 0 || frame < options.mFrames); ++frame)
        {
            if (!options.mHeadless)
            {
                if (!window.PumpEvents())
                {
                    break;
                }
                Steer(scene, pad.Read());
            }
            scene.Step();
            for (const Vector3& footfall : scene.GetFigure().GetFootfalls())
            {
                sound.PlayAt(kFootstepSound, footfall);
            }
            sound.Frame(scene.GetEye(), scene.GetYaw());
            // The frame as the game's frame begins, clears, ends and presents it.
            (void)GameFrame::Begin();
            // The buffer this frame draws into, read back once its list has completed.
            RenderTarget* drawn = renderer->GetFrameBuffer(0);
            (void)GameFrame::Clear(kClearColour);
            scene.Draw(options.mWidth, options.mHeight);
            (void)GameFrame::End();
            (void)GameFrame::Present();
            renderer->WaitForFrameShown();
            const bool golden = !options.mGolden.empty() && frame == options.mGoldenFrame;
            if (!options.mHeadless || (options.mOut.empty() && !golden))
            {
                continue;
            }
            GsPicture picture;
            if (!ReadFrame(path.GetGs(), *drawn, picture))
            {
                std::fprintf(stderr, "sceneview: frame %d cannot be read\n", frame);
                status = 1;
                continue;
            }
            if (!options.mOut.empty())
            {
                char file[4096];
                std::snprintf(file, sizeof(file), "%s/frame_%04d.png", options.mOut.c_str(), frame);
                if (!GsWritePng(file, picture.mWidth, picture.mHeight, picture.mRgba.data()))
                {
                    std::fprintf(stderr, "sceneview: frame %d cannot be written\n", frame);
                    status = 1;
                }
            }
            if (golden && !MatchesGolden(picture, options.mGolden))
            {
                status = 1;
            }
        }
        // The ambience is the sound's: the scene lets it go before the sound stops.
        scene.SetAmbience(nullptr);
    }
    // The sound has stopped with its scene; a WAV file that lost sound fails the run (HostSpu reported it).
    if (!options.mWav.empty() && HostSpuOutputFailed())
    {
        status = 1;
    }
    renderer->Shutdown();
    path.GetOutput().SetPresenter(nullptr);
    return status;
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
    if (!options.mOut.empty())
    {
        std::error_code error;
        std::filesystem::create_directories(options.mOut, error);
        if (error)
        {
            std::fprintf(stderr, "sceneview: the folder \"%s\" cannot be made: %s\n", options.mOut.c_str(),
                         error.message().c_str());
            return 1;
        }
    }
    HostSetTimeMode(options.mHeadless ? HostTimeMode::Virtual : HostTimeMode::Real);
    SceneDisc disc;
    if (!disc.Open(options.mDisc))
    {
        return 1;
    }
    const auto body = [&](ObjectDatabase* database) { return Run(options, database); };
    if (!options.mScene.empty())
    {
        return RunWithScene("sceneview", options.mScene, body);
    }
    return RunWithSceneDevice("sceneview", new AliasDevice(SceneDisc::kSceneFolder, "scene:", false),
                              SceneDisc::kSceneFolder, body);
}
