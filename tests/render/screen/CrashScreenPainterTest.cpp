#include "render/screen/CrashScreenPainter.h"

#include "base/system/CrashScreen.h"
#include "host/system/HostOptions.h"
#include "tests/render/screen/ScreenTestSupport.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/GoldenPicture.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

// A crash in a child process with the renderer running headless: the report comes first, then the drawn screen is
// written as a picture in the child's working folder, and the child ends with the fault's status.
namespace
{
volatile uintptr_t sBadAddress = 0x20;

[[gnu::noinline, gnu::noipa]] void StoreToBadAddress()
{
    volatile uint32_t* address = reinterpret_cast<volatile uint32_t*>(sBadAddress);
    *address = 1;
}

void FaultingText(const String&, float, float)
{
    StoreToBadAddress();
}

class CrashScreenPainterTest : public RendererTest
{
protected:
    CrashScreenPainterTest()
    {
        mFolder = std::filesystem::temp_directory_path() / ("drovmark_crash_" + std::to_string(getpid()));
        std::filesystem::remove_all(mFolder);
        std::filesystem::create_directories(mFolder);
        DisplaySettings settings = SmallDisplay(384, 256);
        settings.mDisplayListSize = 256 * 1024;
        EXPECT_EQ(HwRenderer::Get()->Init(settings), 1);
        SettleFrames();
    }
    ~CrashScreenPainterTest() override
    {
        std::filesystem::remove_all(mFolder);
        gCrashTextHook = nullptr;
        gCrashScreenPainter = CrashScreenPainter{nullptr, nullptr};
    }

    // Runs in the child: headless, in the test's folder, the crash screen installed, then the fault.
    void CrashInFolder(CrashTextHook hook)
    {
        char name[] = "test";
        char headless[] = "--headless";
        char* argv[] = {name, headless, nullptr};
        int argc = 2;
        int status = 0;
        if (!HostTakeOptions(argc, argv, status))
        {
            std::_Exit(2);
        }
        if (chdir(mFolder.c_str()) != 0)
        {
            std::_Exit(2);
        }
        InstallCrashScreen();
        gCrashTextHook = hook;
        StoreToBadAddress();
    }

    std::filesystem::path mFolder;
};
} // namespace

TEST_F(CrashScreenPainterTest, ACrashPrintsTheReportThenShowsTheDrawnScreen)
{
    ConsoleCapture console;
    EXPECT_EXIT(CrashInFolder(DrawCrashText), testing::ExitedWithCode(128 + SIGSEGV), "");
    std::string report = console.Take();
    EXPECT_NE(report.find("Exception occured - CRASH!"), std::string::npos) << report;

    GsPicture picture;
    ASSERT_TRUE(GsReadPng((mFolder / kCrashScreenPicture).c_str(), picture));
    // The lines that do not depend on addresses: "DON'T PANIC!", "An exception has occured" and the exception's
    // name, white on black.
    GsPicture fixed;
    fixed.mWidth = picture.mWidth;
    fixed.mHeight = 112;
    fixed.mRgba.assign(picture.mRgba.begin(), picture.mRgba.begin() + size_t(fixed.mWidth) * 112 * 4);
    ExpectGolden("render/crash_screen_top", fixed);
    // The address lines below are drawn too.
    int lit = 0;
    for (int y = 118; y < 180; ++y)
    {
        for (int x = 130; x < 230; ++x)
        {
            lit += picture.mRgba[(size_t(y) * size_t(picture.mWidth) + size_t(x)) * 4] > 128 ? 1 : 0;
        }
    }
    EXPECT_GT(lit, 100);
}

// A fault inside the drawing still ends the process, with the report already printed and no picture.
TEST_F(CrashScreenPainterTest, AFaultWhileDrawingStillEndsWithTheReport)
{
    ConsoleCapture console;
    EXPECT_EXIT(CrashInFolder(FaultingText), testing::KilledBySignal(SIGSEGV), "");
    std::string report = console.Take();
    EXPECT_NE(report.find("Exception occured - CRASH!"), std::string::npos) << report;
    EXPECT_NE(report.find("Stack trace :"), std::string::npos) << report;
    EXPECT_FALSE(std::filesystem::exists(mFolder / kCrashScreenPicture));
}
