#include "host/adapters/HostFolderDevice.h"
#include "tools/animpack/BoneChainFigure.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>

namespace
{

// Runs a command line; its exit status, -1 when it did not run or was killed.
int RunCommand(const std::string& command)
{
    const int status = std::system(command.c_str());
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Quote(const std::string& path)
{
    return "'" + path + "'";
}

TEST(MeshPackProgram, ExitsNonZeroUnlessItWritesAWholeRecord)
{
    HostTemporaryFolder folder;
    const std::string cube = Quote(std::string(DROVMARK_TEST_DATA) + "/meshes/cube.obj");
    struct Case
    {
        const char* mName;
        std::string mArguments;
        int mStatus;
    };
    // Its only face is a line: nothing to triangulate.
    ASSERT_TRUE(folder.WriteFile("line.obj", "v 0 0 0\nv 1 0 0\nf 1 2\n"));
    const std::string line = Quote(folder.GetPath() + "/line.obj");
    ASSERT_TRUE(folder.WriteFile("figure.gltf", MakeBoneChainFigure()));
    const std::string skinned = "--skinned --skeleton chars/figure figure " + Quote(folder.GetPath() + "/figure.gltf");
    const Case cases[] = {
        {"a mesh written to a file", cube + " " + Quote(folder.GetPath() + "/cube.rec"), 0},
        // The full device takes the buffered bytes and refuses them only when they are flushed at the close.
        {"a device that is full", cube + " /dev/full", 1},
        {"a mesh without triangles as an object file", line + " " + Quote(folder.GetPath() + "/line.Core"), 1},
        {"a mesh without triangles as a record", line + " " + Quote(folder.GetPath() + "/line.rec"), 1},
        {"a skinned mesh written to an object file", skinned + " " + Quote(folder.GetPath() + "/figure.Core"), 0},
        {"a skinned mesh into a folder that does not exist", skinned + " " + Quote(folder.GetPath() + "/no/f.Core"), 1},
        {"a skinned mesh as a bare record", skinned + " " + Quote(folder.GetPath() + "/figure.rec"), 2},
        {"a skinned mesh without its skeleton",
         "--skinned " + Quote(folder.GetPath() + "/figure.gltf") + " " + Quote(folder.GetPath() + "/f.Core"), 2},
        {"a skinned mesh from a file without bones",
         "--skinned --skeleton chars/figure figure " + line + " " + Quote(folder.GetPath() + "/line.Core"), 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        EXPECT_EQ(RunCommand(Quote(MESHPACK_PROGRAM) + " " + c.mArguments + " 2>/dev/null"), c.mStatus);
    }
}

} // namespace
