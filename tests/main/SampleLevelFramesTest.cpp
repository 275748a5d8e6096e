#include "host/gs/GsOutput.h"
#include "tests/support/GoldenPicture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

// The frames the game process wrote on the sample level's route (the run of the test "main.game.SampleFrames..."
// names their folder in DROVMARK_SAMPLE_FRAMES), against their goldens: the second room seen from the doorway with
// the guards and the crate, the grenade just thrown at the crate, the way back to the doorway after the blast, and the
// yard just after its checkpoint, with the HUD's checkpoint notice and the mission's notice over it.
// The pictures are made by the rasterizer's float work, so a few pixels may part by a little where a machine's
// arithmetic rounds otherwise; a change in what is drawn moves far more.
TEST(SampleLevelFrames, TheRoutesFramesAtFourIndicesMatchTheirGoldens)
{
    const char* folder = std::getenv("DROVMARK_SAMPLE_FRAMES");
    if (folder == nullptr)
    {
        GTEST_SKIP() << "run by ctest after the route's run, which names its output folder";
    }
    for (int frame : {225, 345, 525, 615})
    {
        SCOPED_TRACE(frame);
        char name[64];
        std::snprintf(name, sizeof name, "frame_%05d", frame);
        GsPicture picture;
        const std::string path = std::string(folder) + "/" + name + ".png";
        ASSERT_TRUE(GsReadPng(path.c_str(), picture)) << path;
        ExpectGolden((std::string("main/sample_") + name).c_str(), picture, 24, 0.002);
    }
}

} // namespace
