#include "host/gs/GsOutput.h"
#include "tests/support/GoldenPicture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

// The frames the game process wrote on the pad routes that use the sample level's props (their runs in
// SampleLevelUses.cmake name the folder in DROVMARK_USE_FRAMES, one subfolder per route), against their goldens: the
// hands going down onto the low wall as the vault starts, the hands raised hand over hand on the yard's ladder, on the
// short ladder at the gallery's end, and the rifle back in them on the gallery behind it. Tolerant as the sample
// route's frames are: the rasterizer's float work may round a few pixels otherwise on another machine.
TEST(SampleUseFrames, TheUseRoutesFramesMatchTheirGoldens)
{
    const char* folder = std::getenv("DROVMARK_USE_FRAMES");
    if (folder == nullptr)
    {
        GTEST_SKIP() << "run by ctest after the routes' runs, which name their output folder";
    }
    struct Frame
    {
        const char* mRoute;
        int mFrame;
    };
    const Frame frames[] = {{"vault", 95}, {"ladder", 880}, {"backladder", 840}, {"backladder", 900}};
    for (const Frame& frame : frames)
    {
        char name[64];
        std::snprintf(name, sizeof name, "%s_frame_%05d", frame.mRoute, frame.mFrame);
        SCOPED_TRACE(name);
        char file[32];
        std::snprintf(file, sizeof file, "frame_%05d.png", frame.mFrame);
        GsPicture picture;
        const std::string path = std::string(folder) + "/" + frame.mRoute + "/" + file;
        ASSERT_TRUE(GsReadPng(path.c_str(), picture)) << path;
        ExpectGolden((std::string("main/uses_") + name).c_str(), picture, 24, 0.002);
    }
}

} // namespace
