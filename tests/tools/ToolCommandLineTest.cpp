// The tools run as programs with command lines a user could type: bad sizes, counts and files end at once with a
// clear message and a non-zero status, and leave nothing behind.

#include "host/adapters/HostFolderDevice.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
struct CommandCase
{
    const char* mName;
    std::vector<std::string> mArguments;
    int mStatus;
    // A phrase the output must hold.
    std::string mMessage;
    double mTimeLimitSeconds = 30.0;
};

void RunCases(const std::vector<CommandCase>& cases)
{
    for (const CommandCase& c : cases)
    {
        SCOPED_TRACE(c.mName);
        ChildOptions options;
        options.mTimeLimitSeconds = c.mTimeLimitSeconds;
        const ChildRun run = RunChild(c.mArguments, options);
        EXPECT_FALSE(run.mTimedOut) << "still running after " << c.mTimeLimitSeconds << " s";
        EXPECT_EQ(run.mStatus, c.mStatus) << run.mOutput;
        EXPECT_NE(run.mOutput.find(c.mMessage), std::string::npos) << "wanted \"" << c.mMessage << "\" in:\n"
                                                                   << run.mOutput;
    }
}

bool FfmpegRuns()
{
    return RunChild({"ffmpeg", "-version"}).mStatus == 0;
}
} // namespace

// A frame size the renderer cannot hold is refused at once, before a frame is drawn.
TEST(SceneViewProgram, RefusesAFrameSizeTheRendererCannotHold)
{
    const std::vector<std::string> headless = {SCENEVIEW_PROGRAM, "--disc",   DROVMARK_DISC_DIR,
                                               "--headless",      "--frames", "2"};
    auto with = [&headless](const char* size)
    {
        std::vector<std::string> arguments = headless;
        arguments.insert(arguments.end(), {"--size", size});
        return arguments;
    };
    RunCases({
        {"larger than GS memory", with("2048x2048"), 1, "does not fit", 20.0},
        {"a side past 2048", with("4096x16"), 1, "does not fit", 20.0},
    });
}

// A generated movie's count is bounded, its pictures go to ffmpeg through a pipe rather than a file beside the
// output, and a video that is not an MPEG elementary stream is refused.
TEST(PssProgram, RefusesWhatWouldFillTheDiskOrIsNotAVideo)
{
    if (!FfmpegRuns())
    {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    HostTemporaryFolder folder;
    ASSERT_TRUE(folder.WriteFile("garbage.m2v", std::string(6000, 'x')));
    ASSERT_TRUE(folder.WriteFile("empty.m2v", ""));
    const std::string out = folder.GetPath() + "/h.pss";
    RunCases({
        {"a count that wraps an int",
         {PSS_PROGRAM, "--out", out, "--generate", "64x48", "--count", "99999999999"},
         2,
         "--count",
         10.0},
        {"a count past the bound",
         {PSS_PROGRAM, "--out", out, "--generate", "64x48", "--count", "10001"},
         2,
         "--count"},
        {"a negative count", {PSS_PROGRAM, "--out", out, "--generate", "64x48", "--count", "-3"}, 2, "--count"},
        {"too many pixels in all",
         {PSS_PROGRAM, "--out", out, "--generate", "4096x4096", "--count", "10000"},
         2,
         "pixels"},
        {"garbage video",
         {PSS_PROGRAM, "--out", out, "--video", folder.GetPath() + "/garbage.m2v"},
         1,
         "is not an MPEG"},
        {"empty video", {PSS_PROGRAM, "--out", out, "--video", folder.GetPath() + "/empty.m2v"}, 1, "is not an MPEG"},
    });
    EXPECT_FALSE(folder.Exists("h.pss"));
    EXPECT_FALSE(folder.Exists("h.pss.rgb"));

    // A run killed while ffmpeg encodes leaves no file behind; a whole one leaves the movie alone.
    ChildOptions killed;
    killed.mTimeLimitSeconds = 1.0;
    const ChildRun cut = RunChild({PSS_PROGRAM, "--out", out, "--generate", "640x448", "--count", "3000"}, killed);
    EXPECT_TRUE(cut.mTimedOut) << cut.mOutput;
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder.GetPath()))
    {
        left.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(left, (std::vector<std::string>{"empty.m2v", "garbage.m2v"}));
    const ChildRun whole = RunChild({PSS_PROGRAM, "--out", out, "--generate", "64x48", "--count", "4"});
    EXPECT_EQ(whole.mStatus, 0) << whole.mOutput;
    EXPECT_TRUE(folder.Exists("h.pss"));
    EXPECT_FALSE(folder.Exists("h.pss.m2v"));
}

namespace
{
uint32_t Crc32(const std::string& bytes)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes)
    {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
        {
            crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
        }
    }
    return ~crc;
}

std::string BigEndian32(uint32_t value)
{
    return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

std::string PngChunk(const std::string& type, const std::string& data)
{
    return BigEndian32(uint32_t(data.size())) + type + data + BigEndian32(Crc32(type + data));
}

// A PNG of under 100 bytes whose header says it is width x height (8-bit RGBA), with an empty compressed stream.
std::string PngClaiming(uint32_t width, uint32_t height)
{
    const std::string header = BigEndian32(width) + BigEndian32(height) + std::string("\x08\x06\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header) +
           PngChunk("IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) + PngChunk("IEND", "");
}

// A FLAC file whose stream information says it holds 2^36 - 1 frames of eight channels, and then holds none.
std::string FlacClaimingTerabytes()
{
    std::string info = std::string("\x10\x00\x10\x00", 4) + std::string(6, '\0');
    // 20 bits of rate (48000), 3 of channels - 1, 5 of bits - 1, 36 of frames.
    const uint64_t packed = uint64_t(48000) << 44 | uint64_t(7) << 41 | uint64_t(15) << 36 | 0xFFFFFFFFFull;
    for (int shift = 56; shift >= 0; shift -= 8)
    {
        info += char(packed >> shift);
    }
    info += std::string(16, '\0');
    return "fLaC" + std::string(1, '\x80') + std::string("\x00\x00", 2) + char(info.size()) + info +
           std::string("\xff\xf8", 2) + std::string(50, '\0');
}
} // namespace

// A file whose header states a size is checked against the limits before that much memory is taken: the tools run
// here in 1 GiB of address space and must end with a message, not be killed by the allocation.
TEST(ToolPrograms, CheckAStatedSizeBeforeAllocatingIt)
{
    HostTemporaryFolder folder;
    ASSERT_TRUE(folder.WriteFile("huge.png", PngClaiming(65536, 65536)));
    ASSERT_TRUE(folder.WriteFile("wide.png", PngClaiming(4096, 1)));
    ASSERT_TRUE(folder.WriteFile("huge.flac", FlacClaimingTerabytes()));
    struct Case
    {
        const char* mName;
        std::vector<std::string> mArguments;
        int mStatus;
        std::string mMessage;
    };
    const std::string path = folder.GetPath() + "/";
    const Case cases[] = {
        {"ctx, 65536 x 65536", {CTX_PROGRAM, path + "huge.png", path + "huge.ctx"}, 1, "65536x65536"},
        {"ctx, 4096 wide", {CTX_PROGRAM, path + "wide.png", path + "wide.ctx"}, 1, "4096x1"},
        {"vag, terabytes of frames", {VAG_PROGRAM, path + "huge.flac", path + "huge.vag"}, 1, "huge.flac"},
        {"pss, terabytes of sound",
         {PSS_PROGRAM, "--out", path + "m.pss", "--generate", "16x16", "--count", "1", "--wav", path + "huge.flac"},
         1,
         "pss:"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        ChildOptions options;
        options.mTimeLimitSeconds = 30.0;
        options.mMemoryLimitBytes = size_t(1) << 30;
        const ChildRun run = RunChild(c.mArguments, options);
        EXPECT_EQ(run.mStatus, c.mStatus) << run.mOutput;
        EXPECT_NE(run.mOutput.find(c.mMessage), std::string::npos) << run.mOutput;
    }
    EXPECT_FALSE(folder.Exists("huge.ctx"));
    EXPECT_FALSE(folder.Exists("m.pss"));
}

// Every output a tool is told to write is checked: a folder that cannot be made, a file that cannot be opened and a
// disc that fills up (/dev/full) end the run with a message and a non-zero status instead of a success with nothing
// written.
TEST(ToolPrograms, FailWhenTheirOutputCannotBeWritten)
{
    HostTemporaryFolder folder;
    ASSERT_TRUE(folder.WriteFile("script.lua", "x = 1\n"));
    const std::string path = folder.GetPath() + "/";
    const std::string sources = std::string(DROVMARK_SOURCE_DIR) + "/";
    const std::vector<std::string> scene = {SCENEVIEW_PROGRAM, "--disc",   DROVMARK_DISC_DIR,
                                            "--headless",      "--frames", "2"};
    auto sceneWith = [&scene](std::vector<std::string> more)
    {
        more.insert(more.begin(), scene.begin(), scene.end());
        return more;
    };
    const std::vector<std::string> movie = {MOVIEPLAY_PROGRAM, "--headless", "--movie", DROVMARK_TEST_MOVIE};
    auto movieWith = [&movie](std::vector<std::string> more)
    {
        more.insert(more.begin(), movie.begin(), movie.end());
        return more;
    };
    const std::vector<std::string> sound = {
        SOUNDPLAY_PROGRAM, "--disc", DROVMARK_DISC_DIR, "--module", DROVMARK_CHORLAP_MODULE, "--seconds", "1"};
    auto soundWith = [&sound](std::vector<std::string> more)
    {
        more.insert(more.begin(), sound.begin(), sound.end());
        return more;
    };
    RunCases({
        {"sceneview, frames into a folder under a file", sceneWith({"--out", "/dev/null/frames"}), 1,
         "/dev/null/frames"},
        {"sceneview, sound into a missing folder", sceneWith({"--wav", path + "none/x.wav"}), 1, "none/x.wav"},
        {"sceneview, sound onto a full disc", sceneWith({"--wav", "/dev/full"}), 1, "WAV output"},
        {"movieplay, sound into a missing folder", movieWith({"--wav", path + "none/x.wav"}), 1, "none/x.wav"},
        {"movieplay, frames into a folder under a file", movieWith({"--dump-frames", "/dev/null/frames"}), 1,
         "/dev/null/frames"},
        {"soundplay, sound onto a full disc", soundWith({"--wav", "/dev/full"}), 1, "WAV output"},
        {"make_bone_chain onto a full disc", {MAKE_BONE_CHAIN_PROGRAM, "/dev/full"}, 1, "/dev/full"},
        {"scriptc onto a full disc", {SCRIPTC_PROGRAM, path + "script.lua", "/dev/full"}, 1, "/dev/full"},
        {"make_glow_palette onto a full disc", {MAKE_GLOW_PALETTE_PROGRAM, "/dev/full"}, 1, "/dev/full"},
        {"synth_wav onto a full disc",
         {SYNTH_WAV_PROGRAM, sources + "data/sounds/beep.recipe", "/dev/full"},
         1,
         "/dev/full"},
        {"make_core_file onto a full disc",
         {MAKE_CORE_FILE_PROGRAM, sources + "data/scene/figure_states.txt", "/dev/full"},
         1,
         "/dev/full"},
    });
}

// Messages name what they are about, as the user gave it, and never pass control bytes from a file or an argument to
// the terminal.
TEST(ToolPrograms, MessagesNameTheirSubjectSafely)
{
    HostTemporaryFolder folder;
    const std::string path = folder.GetPath() + "/";
    ASSERT_TRUE(folder.WriteFile("escape.txt", "\x1b[31mRed\x07 1\n"));
    ASSERT_TRUE(folder.WriteFile("escape.recipe", "\x1b[2J\x07 1 2\n"));
    ASSERT_TRUE(folder.WriteFile("garbage.bin", "garbage"));
    ASSERT_TRUE(folder.MakeDirectory("tree"));
    ASSERT_TRUE(folder.MakeDirectory("tree/a"));
    ASSERT_TRUE(folder.WriteFile("tree/a/kept.txt", "kept"));
    ASSERT_TRUE(folder.MakeSymbolicLink("../../../../../../../../etc/passwd", "tree/a/link"));
    struct Case
    {
        const char* mName;
        std::vector<std::string> mArguments;
        std::string mMessage;
        std::string mRefused;
    };
    const Case cases[] = {
        {"make_core_file echoes a description's control bytes escaped",
         {MAKE_CORE_FILE_PROGRAM, path + "escape.txt", path + "out.Core"},
         "\\x1B[31mRed\\x07",
         "\x1b"},
        {"synth_wav echoes a recipe's control bytes escaped",
         {SYNTH_WAV_PROGRAM, path + "escape.recipe", path + "out.wav"},
         "\\x1B[2J\\x07",
         "\x1b"},
        {"make_sample_textures names the folder it cannot write in",
         {MAKE_SAMPLE_TEXTURES_PROGRAM, path + "missing/images"},
         path + "missing/images/",
         "\x1b"},
        {"soundplay names the module file it was given",
         {SOUNDPLAY_PROGRAM, "--disc", DROVMARK_DISC_DIR, "--module", path + "garbage.bin", "--wav", path + "out.wav"},
         path + "garbage.bin",
         "binaries:"},
        {"make_archive says a link out of the folder is refused",
         {MAKE_ARCHIVE_PROGRAM, path + "tree", path + "FILES.DAT"},
         "leads out of the folder",
         "cannot store the name"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        const ChildRun run = RunChild(c.mArguments);
        EXPECT_NE(run.mStatus, 0);
        EXPECT_NE(run.mOutput.find(c.mMessage), std::string::npos) << run.mOutput;
        EXPECT_EQ(run.mOutput.find(c.mRefused), std::string::npos) << run.mOutput;
    }
    EXPECT_FALSE(folder.Exists("FILES.DAT"));
}

// On a machine without a sound device the windowed scene is still shown: one warning, the sound mixed for nobody, and
// the run ends well. SDL is asked for an audio driver it does not have, so that opening the sound fails as it would
// without a device; its dummy video driver stands in for the display.
TEST(SceneViewProgram, GoesOnWithoutASoundDevice)
{
    ChildOptions options;
    options.mEnvironment = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=refused"};
    const ChildRun run = RunChild({SCENEVIEW_PROGRAM, "--disc", DROVMARK_DISC_DIR, "--frames", "3"}, options);
    EXPECT_FALSE(run.mTimedOut);
    EXPECT_EQ(run.mStatus, 0) << run.mOutput;
    const std::string warning = "Warning: no sound";
    const size_t first = run.mOutput.find(warning);
    ASSERT_NE(first, std::string::npos) << run.mOutput;
    EXPECT_EQ(run.mOutput.find(warning, first + 1), std::string::npos) << run.mOutput;
}

// Every tool reads its options one way: --help answers the usage with status 0 (and writes no file named "--help"),
// "--name=value" is "--name value", a malformed or out-of-range value is refused with the option's name, an unknown
// option with the usage, both with status 2.
TEST(ToolPrograms, ReadTheirOptionsOneWay)
{
    HostTemporaryFolder folder;
    const std::vector<std::string> programs = {
        ANIMPACK_PROGRAM,
        ANIMVIEW_PROGRAM,
        COLLPACK_PROGRAM,
        CTX_PROGRAM,
        FONTGEN_PROGRAM,
        GRASSPACK_PROGRAM,
        GSDEMO_PROGRAM,
        IOPSEAL_PROGRAM,
        MAKE_ARCHIVE_PROGRAM,
        MAKE_BONE_CHAIN_PROGRAM,
        MAKE_CORE_FILE_PROGRAM,
        MAKE_GLOW_PALETTE_PROGRAM,
        MAKE_SAMPLE_TEXTURES_PROGRAM,
        MESHPACK_PROGRAM,
        MOVIEPLAY_PROGRAM,
        PSS_PROGRAM,
        RENDERSMOKE_PROGRAM,
        SCENEVIEW_PROGRAM,
        SCRIPTC_PROGRAM,
        SOUNDPLAY_PROGRAM,
        SYNTH_WAV_PROGRAM,
        VAG_PROGRAM,
    };
    for (const std::string& program : programs)
    {
        const std::string name = std::filesystem::path(program).filename().string();
        SCOPED_TRACE(name);
        ChildOptions options;
        options.mWorkingFolder = folder.GetPath();
        const ChildRun help = RunChild({program, "--help"}, options);
        EXPECT_EQ(help.mStatus, 0) << help.mOutput;
        EXPECT_NE(help.mOutput.find("usage: " + name), std::string::npos) << help.mOutput;
        const ChildRun unknown = RunChild({program, "--no-such-option"}, options);
        EXPECT_EQ(unknown.mStatus, 2) << unknown.mOutput;
        EXPECT_NE(unknown.mOutput.find("unknown option \"--no-such-option\""), std::string::npos) << unknown.mOutput;
        EXPECT_NE(unknown.mOutput.find("usage: " + name), std::string::npos) << unknown.mOutput;
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder.GetPath()));

    const std::string path = folder.GetPath() + "/";
    const std::vector<std::string> scene = {SCENEVIEW_PROGRAM, "--disc", DROVMARK_DISC_DIR, "--headless"};
    RunCases({
        {"a count that would wrap",
         {PSS_PROGRAM, "--out", path + "m.pss", "--generate=64x48", "--count=99999999999"},
         2,
         "--count \"99999999999\": must be from 1 to 10000"},
        {"frames that would wrap",
         {SCENEVIEW_PROGRAM, "--headless", "--frames", "99999999999"},
         2,
         "--frames \"99999999999\""},
        {"a size with negative sides",
         {SCENEVIEW_PROGRAM, "--headless", "--frames", "2", "--size", "-5x-5"},
         2,
         "--size \"-5x-5\""},
        {"a size past any frame",
         {SCENEVIEW_PROGRAM, "--headless", "--frames", "2", "--size", "100000x100000"},
         2,
         "--size \"100000x100000\""},
        {"a colour that is no number", {RENDERSMOKE_PROGRAM, "--headless", "--clear", "zzz"}, 2, "--clear \"zzz\""},
        {"seconds past a double",
         {SOUNDPLAY_PROGRAM, "--disc", "d", "--module", "m", "--seconds", "1e400"},
         2,
         "--seconds \"1e400\""},
        {"tracks that would wrap",
         {VAG_PROGRAM, "--stream", "--tracks", "4294967297", "in.wav", "out.mss"},
         2,
         "--tracks \"4294967297\""},
        {"a block that is no number", {MESHPACK_PROGRAM, "--block", "64k", "in.obj", "out.Core"}, 2, "--block \"64k\""},
        {"a check count with a tail", {MOVIEPLAY_PROGRAM, "--movie", "m.pss", "--check", "12x"}, 2, "--check \"12x\""},
        {"a pixel size past the range", {FONTGEN_PROGRAM, "face.ttf", "100000000000", "out"}, 2, "pixel size"},
        {"a picture cell of no texels", {FONTGEN_PROGRAM, "--pictures", "strip.png", "0", "out"}, 2, "cell size"},
        {"a picture strip that is not there",
         {FONTGEN_PROGRAM, "--pictures", "no-such-strip.png", "16", "out"},
         1,
         "no-such-strip.png"},
        {"a value missing at the end", {CTX_PROGRAM, "in.png", "out.ctx", "--levels"}, 2, "--levels needs a value"},
        {"the equals form of a frame count",
         {SCENEVIEW_PROGRAM, "--disc=" + std::string(DROVMARK_DISC_DIR), "--headless", "--frames=2", "--size=4096x16"},
         1,
         "does not fit"},
    });
}
