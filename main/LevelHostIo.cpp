#include "main/LevelHostIo.h"

#include "base/system/ConsoleSystem.h"

#include "base/containers/TextUtilities.h"
#include "base/system/Report.h"
#include "host/gs/GraphicsPath.h"
#include "host/system/HostOptions.h"
#include "render/core/HwRenderer.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace
{

constexpr char kReportCategory[] = "GameStartup";
// The display's picture as it is: the window's size follows it.
constexpr int kWindowScale = 1;
// The pictures are the same for any count. In a window the GS draws on every core; headless, where a machine runs
// several levels at once (the tests), at most four keep the program a fair neighbour.
constexpr unsigned kHeadlessRasterThreads = 4;

// The GS's thread count: --gs-threads when given, else the default above.
int RasterThreads()
{
    if (const int given = HostGetGsThreadsOption(); given > 0)
    {
        return given;
    }
    const unsigned cores = std::max(std::thread::hardware_concurrency(), 1u);
    return static_cast<int>(HostIsHeadless() ? std::min(cores, kHeadlessRasterThreads) : cores);
}

} // namespace

LevelHostIo::~LevelHostIo()
{
    Close();
}

bool LevelHostIo::Open(const HostLevelOptions& options)
{
    GraphicsPath::Get().GetGs().SetThreadCount(RasterThreads());
    mOut = options.mOut;
    mEvery = options.mPngEvery >= 1 ? options.mPngEvery : 1;
    if (options.mPadScript != nullptr)
    {
        std::vector<std::string> faults;
        if (!mScript.Load(options.mPadScript, faults))
        {
            // The faults are printable already: the script quotes what it read so.
            for (const std::string& fault : faults)
            {
                ReportUnder(kReportCategory, "%s", fault.c_str());
            }
            ReportUnder(kReportCategory, "The level is not played: its pad script \"%s\" cannot be used",
                        PrintableText(String(options.mPadScript)).GetText());
            return false;
        }
        HostPadScript::PreparePads(mPads);
        mScript.ShowFrame(mPads, 0);
        HostSetPads(&mPads);
        mScripted = true;
    }
    if (!HostIsHeadless())
    {
        if (!mWindow.Open("Drovmark", kWindowScale))
        {
            // The window said why.
            ReportUnder(kReportCategory, "The level is not played: no window can show it");
            Close();
            return false;
        }
        GraphicsPath::Get().GetOutput().SetPresenter(&mWindow);
        mWindowed = true;
    }
    return true;
}

void LevelHostIo::BeforeFrame(int frame)
{
    if (mScripted)
    {
        mScript.ShowFrame(mPads, frame);
    }
}

LevelHostIo::Outcome LevelHostIo::AfterFrame(int frame)
{
    if (mOut != nullptr && frame % mEvery == 0 && !WritePicture(frame))
    {
        return Outcome::Failed;
    }
    if (mWindowed && !mWindow.PumpEvents())
    {
        ReportUnder(kReportCategory, "The window was closed after frame %d: the level ends", frame);
        if (gSystem != nullptr)
        {
            gSystem->StopRunning();
        }
        return Outcome::Closed;
    }
    return Outcome::Go;
}

bool LevelHostIo::WritePicture(int frame)
{
    // The frame just ended is shown once its list has run and the next blank has come.
    HwRenderer::Get()->WaitForFrameShown();
    GsPicture picture;
    if (!GraphicsPath::Get().GetOutput().Compose(picture))
    {
        ReportUnder(kReportCategory, "The picture of frame %d cannot be written: the display shows nothing", frame);
        return false;
    }
    char name[32];
    std::snprintf(name, sizeof(name), kPictureName, frame);
    const std::string path = std::string(mOut) + "/" + name;
    // GsWritePng reports the path and the host's error.
    if (!GsWritePng(path.c_str(), picture.mWidth, picture.mHeight, picture.mRgba.data()))
    {
        ReportUnder(kReportCategory, "The picture of frame %d cannot be written: the run fails", frame);
        return false;
    }
    return true;
}

void LevelHostIo::Close()
{
    if (mScripted)
    {
        HostSetPads(nullptr);
        mScripted = false;
    }
    if (mWindowed)
    {
        GraphicsPath::Get().GetOutput().SetPresenter(nullptr);
        mWindowed = false;
    }
    mWindow.Close();
}
