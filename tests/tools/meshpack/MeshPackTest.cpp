/*
 * Runs the mesh packing program through the shell, as a user would, and judges it by its exit
 * status and the files it leaves. Each test builds its inputs in a temporary folder of its own:
 * OBJ or glTF text, material files and small PNG images drawn in code. A table of cases then
 * supplies the arguments or the image names, and RunCommand turns each run into a status to
 * compare. The tests cover refused arguments and failed writes, the conversion of textures beside
 * the output, clashes between texture names and the skinned path.
 */
#include "host/adapters/HostFolderDevice.h"
#include "tools/animpack/BoneChainFigure.h"
#include "tools/ctx/CtxWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>

namespace
{

// Runs a command line; its exit status, -1 when it did not run or was killed.
int RunCommand(const std::string& command)
{
    // std::system returns a wait status, not the exit code: on Linux an exit with 1 comes back as
    // 256, so it has to be decoded. If the shell starts but cannot find the program, the shell
    // itself exits with 127, and that is the number a failing case then shows.
    const int status = std::system(command.c_str());
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Single quotes make the shell take spaces, $ and the like literally. The path must not contain a
// single quote itself, as that would end the quoting early.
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
        // Appended to the command line as it stands, so paths in it must already have gone through
        // Quote.
        std::string mArguments;
        // In the table, 2 stands for arguments refused as such, for example a distance that is no
        // usable number or an output kind that the mode does not allow. 1 stands for a run that
        // fails over its inputs or its output, including distances that do not fit the number of
        // levels or do not ascend.
        int mStatus;
    };
    // Its only face is a line: nothing to triangulate.
    ASSERT_TRUE(folder.WriteFile("line.obj", "v 0 0 0\nv 1 0 0\nf 1 2\n"));
    const std::string line = Quote(folder.GetPath() + "/line.obj");
    ASSERT_TRUE(folder.WriteFile("figure.gltf", MakeBoneChainFigure()));
    std::string error;
    // The shift binds tighter than the |, so the pixels of a row run from 0xFF000000 at x = 0 to
    // 0xFF000070 at x = 7. Sides of 8 are powers of two, which the texture conversion demands.
    const ctx::Image cloth = ctx::DrawImage(8, 8, [](uint32_t x, uint32_t) { return 0xFF000000u | x << 4; });
    // Saved beside figure.gltf under the name the figure uses for it; the skinned case that
    // expects 0 depends on it.
    ASSERT_TRUE(ctx::WritePng(folder.GetPath() + "/" + kBoneChainImage, cloth, error)) << error;
    const std::string skinned = "--skinned --skeleton chars/figure figure " + Quote(folder.GetPath() + "/figure.gltf");
    // The same figure where its image cannot be found.
    std::filesystem::create_directories(folder.GetPath() + "/bare");
    // The image does exist one folder up, so the case that expects 1 relies on the program not
    // looking in the parent folder.
    ASSERT_TRUE(folder.WriteFile("bare/figure.gltf", MakeBoneChainFigure()));
    const std::string bare =
        "--skinned --skeleton chars/figure figure " + Quote(folder.GetPath() + "/bare/figure.gltf");
    // A textured level, whose image a run converts beside its output: refused distances must leave none there.
    ASSERT_TRUE(folder.WriteFile("quad.obj", "mtllib quad.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0 0\nvt 1 0\nvt 1 1\n"
                                             "usemtl painted\nf 1/1 2/2 3/3\n"));
    ASSERT_TRUE(folder.WriteFile("quad.mtl", "newmtl painted\nmap_Kd cloth.png\n"));
    ASSERT_TRUE(ctx::WritePng(folder.GetPath() + "/cloth.png", cloth, error)) << error;
    const std::string quad = Quote(folder.GetPath() + "/quad.obj");
    // A folder of its own, used by no case that should succeed, so the check at the end can demand
    // that it is entirely empty and would notice a stray converted texture as well as an object
    // file.
    std::filesystem::create_directories(folder.GetPath() + "/refused");
    const std::string refused = Quote(folder.GetPath() + "/refused/x.Core");
    // The cases share one folder and run in order. A new case that should succeed must not write
    // to x.Core or into the refused folder, since both are checked for absence after the loop.
    // Distances pair with levels one to one, so "0,5" suits two meshes while "0,5,9" is one too
    // many and "0" one too few; "5,5" shows that equal neighbours do not count as ascending.
    const Case cases[] = {
        {"a mesh written to a file", cube + " " + Quote(folder.GetPath() + "/cube.rec"), 0},
        // The full device takes the buffered bytes and refuses them only when they are flushed at the close.
        {"a device that is full", cube + " /dev/full", 1},
        {"a mesh without triangles as an object file", line + " " + Quote(folder.GetPath() + "/line.Core"), 1},
        {"a mesh without triangles as a record", line + " " + Quote(folder.GetPath() + "/line.rec"), 1},
        {"a skinned mesh written to an object file", skinned + " " + Quote(folder.GetPath() + "/figure.Core"), 0},
        {"a skinned mesh into a folder that does not exist", skinned + " " + Quote(folder.GetPath() + "/no/f.Core"), 1},
        {"a skinned mesh whose image is missing", bare + " " + Quote(folder.GetPath() + "/bare/figure.Core"), 1},
        {"a skinned mesh as a bare record", skinned + " " + Quote(folder.GetPath() + "/figure.rec"), 2},
        {"a skinned mesh without its skeleton",
         "--skinned " + Quote(folder.GetPath() + "/figure.gltf") + " " + Quote(folder.GetPath() + "/f.Core"), 2},
        {"a skinned mesh from a file without bones",
         "--skinned --skeleton chars/figure figure " + line + " " + Quote(folder.GetPath() + "/line.Core"), 1},
        {"levels of detail written streamed",
         "--lod 0,5 --streamed " + cube + " " + cube + " " + Quote(folder.GetPath() + "/lod.Core"), 0},
        {"more switch distances than levels",
         "--lod 0,5,9 " + cube + " " + cube + " " + Quote(folder.GetPath() + "/x.Core"), 1},
        {"switch distances that do not ascend",
         "--lod 5,0 " + cube + " " + cube + " " + Quote(folder.GetPath() + "/x.Core"), 1},
        {"a switch distance that is not a number",
         "--lod 0,x " + cube + " " + cube + " " + Quote(folder.GetPath() + "/x.Core"), 2},
        {"levels of detail as a bare record",
         "--lod 0,5 " + cube + " " + cube + " " + Quote(folder.GetPath() + "/x.rec"), 2},
        {"a level without triangles", "--lod 0,5 " + cube + " " + line + " " + Quote(folder.GetPath() + "/x.Core"), 1},
        {"more switch distances than textured levels", "--lod 0,5,9 " + quad + " " + quad + " " + refused, 1},
        {"fewer switch distances than textured levels", "--lod 0 " + quad + " " + quad + " " + refused, 1},
        {"textured levels whose distances do not ascend", "--lod 5,5 " + quad + " " + quad + " " + refused, 1},
        {"a switch distance that is not a number but reads as one", "--lod nan " + quad + " " + refused, 2},
        {"an infinite switch distance", "--lod 0,inf " + quad + " " + quad + " " + refused, 2},
        {"a negative switch distance", "--lod -1,5 " + quad + " " + quad + " " + refused, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        // Most cases provoke an error message on purpose, so stderr is discarded. The redirection
        // leaves the exit status alone; drop it to see why a case fails.
        EXPECT_EQ(RunCommand(Quote(MESHPACK_PROGRAM) + " " + c.mArguments + " 2>/dev/null"), c.mStatus);
    }
    // The streamed levels' blocks lie beside the object file; a refused one leaves nothing behind.
    EXPECT_GT(std::filesystem::file_size(folder.GetPath() + "/lod.CoreStream"), 0u);
    EXPECT_FALSE(std::filesystem::exists(folder.GetPath() + "/x.Core"));
    EXPECT_TRUE(std::filesystem::is_empty(folder.GetPath() + "/refused"));
}

// A material's colour texture is converted beside the object file; a texture the command cannot find or convert
// fails the run rather than leaving a mesh whose material names a missing file.
TEST(MeshPackProgram, ConvertsEachMaterialTextureBesideTheObjectFileOrFails)
{
    HostTemporaryFolder folder;
    // Made beforehand so that a failing run can be blamed on the image and not on a missing output
    // folder.
    std::filesystem::create_directories(folder.GetPath() + "/out");
    std::filesystem::create_directories(folder.GetPath() + "/images");
    const std::string quad = "mtllib quad.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0 0\nvt 1 0\nvt 1 1\n"
                             "usemtl painted\nf 1/1 2/2 3/3\n";
    std::string error;
    const ctx::Image square = ctx::DrawImage(8, 8, [](uint32_t x, uint32_t y) { return 0xFF000000u | x << 5 | y; });
    // A valid PNG whose only oddity is its size, 3 by 3.
    const ctx::Image odd = ctx::DrawImage(3, 3, [](uint32_t, uint32_t) { return 0xFFFFFFFFu; });
    ASSERT_TRUE(ctx::WritePng(folder.GetPath() + "/beside.png", square, error)) << error;
    ASSERT_TRUE(ctx::WritePng(folder.GetPath() + "/images/elsewhere.png", square, error)) << error;
    ASSERT_TRUE(ctx::WritePng(folder.GetPath() + "/odd.png", odd, error)) << error;
    struct Case
    {
        const char* mName;
        const char* mImage;
        int mStatus;
        // Relative to the temporary folder; null where the run must fail and there is no texture
        // to read.
        const char* mWritten;
    };
    // The material of the second case names a "textures" folder that does not exist, while the
    // image lies directly in the folder given by --images. It is therefore found by its file name
    // alone, and the output takes just the stem: textures/elsewhere.png becomes out/elsewhere.ctx.
    // The two successful cases write different files, so a leftover from the first cannot pass for
    // the second's result.
    const Case cases[] = {
        {"an image beside the input", "beside.png", 0, "out/beside.ctx"},
        {"an image found in an image folder", "textures/elsewhere.png", 0, "out/elsewhere.ctx"},
        {"a missing image", "missing.png", 1, nullptr},
        {"an image whose sides are not powers of two", "odd.png", 1, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        ASSERT_TRUE(folder.WriteFile("quad.obj", quad));
        ASSERT_TRUE(folder.WriteFile("quad.mtl", std::string("newmtl painted\nmap_Kd ") + c.mImage + "\n"));
        const std::string command = Quote(MESHPACK_PROGRAM) + " --images " + Quote(folder.GetPath() + "/images") + " " +
                                    Quote(folder.GetPath() + "/quad.obj") + " " +
                                    Quote(folder.GetPath() + "/out/quad.Core") + " 2>/dev/null";
        EXPECT_EQ(RunCommand(command), c.mStatus);
        if (c.mWritten != nullptr)
        {
            std::string bytes;
            ASSERT_TRUE(folder.ReadFile(c.mWritten, bytes));
            // Only the leading signature is compared, not the pixels. A file shorter than seven
            // bytes simply compares unequal.
            EXPECT_EQ(bytes.compare(0, 7, "CoreTex"), 0) << "not a texture file";
        }
    }
}

// Textures are named after their image's stem: two images of one stem would share one name and one ".ctx" file.
TEST(MeshPackProgram, RefusesTwoImagesThatWouldShareATextureName)
{
    HostTemporaryFolder folder;
    std::filesystem::create_directories(folder.GetPath() + "/out");
    std::filesystem::create_directories(folder.GetPath() + "/a");
    std::filesystem::create_directories(folder.GetPath() + "/b");
    std::string error;
    const ctx::Image square = ctx::DrawImage(8, 8, [](uint32_t x, uint32_t y) { return 0xFF000000u | x << 5 | y; });
    // Both files get the same pixels, so the refusal expected below has to come from where the
    // images lie and not from what they contain.
    ASSERT_TRUE(ctx::WritePng(folder.GetPath() + "/a/wall.png", square, error)) << error;
    ASSERT_TRUE(ctx::WritePng(folder.GetPath() + "/b/wall.png", square, error)) << error;
    struct Case
    {
        const char* mName;
        // The path as the second material writes it; the first material's is a/wall.png in every
        // case.
        const char* mSecondImage;
        int mStatus;
    };
    // The middle case leads through b back to a/wall.png. Comparing the paths as plain text would
    // take it for a second image and refuse it, so they have to be resolved first.
    const Case cases[] = {
        {"one image for both materials", "a/wall.png", 0},
        {"the same image by another path", "b/../a/wall.png", 0},
        {"two images of one name in different folders", "b/wall.png", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        // The square is split into triangles 1 2 3 and 1 3 4, one for each material, so that both
        // materials are in use and both textures are needed.
        ASSERT_TRUE(folder.WriteFile("quad.obj", "mtllib quad.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\n"
                                                 "usemtl first\nf 1/1 2/1 3/1\nusemtl second\nf 1/1 3/1 4/1\n"));
        ASSERT_TRUE(
            folder.WriteFile("quad.mtl", std::string("newmtl first\nmap_Kd a/wall.png\nnewmtl second\nmap_Kd ") +
                                             c.mSecondImage + "\n"));
        const std::string command = Quote(MESHPACK_PROGRAM) + " " + Quote(folder.GetPath() + "/quad.obj") + " " +
                                    Quote(folder.GetPath() + "/out/quad.Core") + " 2>/dev/null";
        EXPECT_EQ(RunCommand(command), c.mStatus);
    }
}

// The skinned figure's material image is found in an image folder like a static mesh's and converted beside its
// object file, which names it under the texture location.
TEST(MeshPackProgram, ConvertsTheSkinnedFiguresImageBesideItsObjectFile)
{
    HostTemporaryFolder folder;
    std::filesystem::create_directories(folder.GetPath() + "/out");
    std::filesystem::create_directories(folder.GetPath() + "/images");
    ASSERT_TRUE(folder.WriteFile("figure.gltf", MakeBoneChainFigure()));
    std::string error;
    const ctx::Image cloth = ctx::DrawImage(8, 8, [](uint32_t x, uint32_t y) { return 0xFF000000u | x << 5 | y; });
    // Placed only in the image folder and not beside figure.gltf, so the run can succeed only by
    // way of --images.
    ASSERT_TRUE(ctx::WritePng(folder.GetPath() + "/images/" + kBoneChainImage, cloth, error)) << error;
    // The texture location is a prefix for the image's stem: "chars/figure/" and "cloth" give
    // "chars/figure/cloth", without an extension. The skeleton's location, chars/figure/figure,
    // differs from that, so it cannot satisfy the search in the object file by accident.
    const std::string command = Quote(MESHPACK_PROGRAM) + " --skinned --skeleton chars/figure/figure figure --images " +
                                Quote(folder.GetPath() + "/images") + " --texture-location chars/figure/ " +
                                Quote(folder.GetPath() + "/figure.gltf") + " " +
                                Quote(folder.GetPath() + "/out/figure_mesh.Core") + " 2>/dev/null";
    ASSERT_EQ(RunCommand(command), 0);
    std::string bytes;
    // The name is spelled out here, so this line and the search below must change along with the
    // stem of kBoneChainImage.
    ASSERT_TRUE(folder.ReadFile("out/cloth.ctx", bytes));
    EXPECT_EQ(bytes.compare(0, 7, "CoreTex"), 0) << "not a texture file";
    ASSERT_TRUE(folder.ReadFile("out/figure_mesh.Core", bytes));
    // Searches the raw bytes of the binary file; std::string carries zero bytes, so the search
    // does not stop at the first one.
    EXPECT_NE(bytes.find("chars/figure/cloth"), std::string::npos) << "the object file does not name its texture";
}

} // namespace
