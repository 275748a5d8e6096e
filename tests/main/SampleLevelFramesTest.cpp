#include "host/gs/GsOutput.h"
#include "tests/support/GoldenPicture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>

namespace
{

// The frames a game process wrote on one of the sample level's routes (its run names their folder in the variable
// folderVariable) at the indices given, against the goldens "main/<prefix>frame_NNNNN". The pictures are made by the
// rasterizer's float work, so a few pixels may part by a little where a machine's arithmetic rounds otherwise; a
// change in what is drawn moves far more.
void ExpectRouteFrames(const char* folderVariable, std::initializer_list<int> frames, const char* prefix)
{
    const char* folder = std::getenv(folderVariable);
    if (folder == nullptr)
    {
        GTEST_SKIP() << "run by ctest after the route's run, which names its output folder";
    }
    for (int frame : frames)
    {
        SCOPED_TRACE(frame);
        char name[64];
        std::snprintf(name, sizeof name, "frame_%05d", frame);
        GsPicture picture;
        const std::string path = std::string(folder) + "/" + name + ".png";
        ASSERT_TRUE(GsReadPng(path.c_str(), picture)) << path;
        ExpectGolden((std::string("main/") + prefix + name).c_str(), picture, 24, 0.002);
    }
}

// The main route (DROVMARK_SAMPLE_FRAMES): the second room seen from the doorway with the guards and the crate, the
// grenade just thrown at the crate, the way back to the doorway after the blast, and the yard just after its
// checkpoint, with the HUD's checkpoint notice and the mission's notice over it; Kovra's crosshair, health and
// ammunition panels over each.
TEST(SampleLevelFrames, TheRoutesFramesAtFourIndicesMatchTheirGoldens)
{
    ExpectRouteFrames("DROVMARK_SAMPLE_FRAMES", {225, 345, 525, 615}, "sample_");
}

// The rope route (DROVMARK_ROPE_FRAMES): the use prompt over the HUD as Kovra stands at the rope in the yard, facing
// it, before she takes it.
TEST(SampleLevelFrames, TheRopeRoutesPromptFrameMatchesItsGolden)
{
    ExpectRouteFrames("DROVMARK_ROPE_FRAMES", {700}, "rope_");
}

} // namespace
