// bench_level: a level's whole frame as the game plays it headless, timed stage by stage.
//
//   bench_level [--frames N] [--threads T] [--level NAME --mode NAME --mission NAME --pad-script FILE] [--seed N]
//               [--no-compare]
//
// The level is played by the game's own start-up and level loop (main/GameProgram.h), headless in virtual time, with
// its pad script on port 0: the sample level ("Sample", "Story", "Sample", data/level/Sample.pad) when the disc has
// its lumps and the pad script is there, else the test level ("Test", its own scripts, tests/data/pad/test-level.pad),
// which the output says. A level that ends before N frames (600 by default) were timed is started again, as the game
// plays one game after another. Each frame is timed from before its pad line to the end of the graphics path on T
// GS threads (every core by default), which the game is given as its --gs-threads: the frame begun (its wait for the
// field), the update (the simulation with entities, the player, weapons, blasts, triggers, particles and effects, then
// the views: light assignment, the display-list build, post-processing), the frame's end (the list sent, the sound) and
// the graphics path (the waits for the vertical blanks, then the GS's flush of what it queued, as the display would
// before showing the frame). Each game's first frame, which waits for the level's preload, is the end of the level's
// start and is not counted among the frames. Printed: the median and 99th percentile of each stage and of the whole
// frame in milliseconds, the GS threads the game drew on, the busy shares of the feeding thread and of the rasterizer
// threads, and the level's start: from the program's start to the level's start, the level's start (its lumps loaded,
// its objects made), and its first frame.
//
// Every run is a process of its own, since the game's start-up is made once a process: the program runs itself for
// the level on T threads and then, for figures of the same run, on 4 threads and on one, and the sample scene's
// benchmark (bench_scene) on T threads for as many frames; --no-compare runs the level alone.
//
// Exit status 0 when every run played its frames on the threads it asked for, 1 otherwise.

#include "host/gs/GraphicsPath.h"
#include "host/gs/GsRasterizer.h"
#include "main/GameProgram.h"
#include "main/LevelFrameObserver.h"
#include "render/core/HwRenderer.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr double kPercentile = 0.99;
// The level's games are played again until the frames are timed; a level that keeps ending at once stops the run.
constexpr int kMostGames = 1000;
// The most GS threads the game takes; the figures of the same run are also taken on these counts.
constexpr unsigned kMostThreads = 64;
constexpr int kCompareThreads[] = {4, 1};

enum Stage
{
    kStageBegin,
    kStageUpdate,
    kStageEnd,
    kStageGraphicsPath,
    kStageFrame,
    kStageCount
};
const char* const kStageNames[kStageCount] = {"frame begun (field wait)", "update (simulation, views, lists)",
                                              "frame end (list sent to the GS, sound)", "graphics path", "whole frame"};

struct LevelChoice
{
    std::string mLevel;
    std::string mMode;
    std::string mMission;
    std::string mPadScript;
};

double Milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// The value below which the share of the sorted times lies.
double At(const std::vector<double>& sorted, double share)
{
    size_t index = std::min(sorted.size() - 1, size_t(share * double(sorted.size())));
    return sorted[index];
}

bool FileExists(const std::string& path)
{
    return access(path.c_str(), R_OK) == 0;
}

// The sample level when the disc was made with its lumps and its pad script is there; else the test level.
LevelChoice DefaultLevel(bool& fellBack)
{
    const std::string lumps = DROVMARK_LUMPS_DIR;
    fellBack = false;
    for (const char* lump : {"Level.Sample.core", "GameMode.Story.core", "Mission.Sample.core"})
    {
        fellBack = fellBack || !FileExists(lumps + "/" + lump);
    }
    const std::string samplePad = std::string(DROVMARK_SOURCE_DIR) + "/data/level/Sample.pad";
    fellBack = fellBack || !FileExists(samplePad);
    if (!fellBack)
    {
        return {"Sample", "Story", "Sample", samplePad};
    }
    return {"Test", "Test", "Test", std::string(DROVMARK_SOURCE_DIR) + "/tests/data/pad/test-level.pad"};
}

// Times the frames of the level the game plays and writes the figures to a file once enough were timed.
class LevelTimer : public LevelFrameObserver
{
public:
    LevelTimer(Clock::time_point programStart, int frames, std::string results)
        : mProgramStart(programStart), mFrames(frames), mResults(std::move(results))
    {
    }

    void LevelStarting(int game) override
    {
        if (game == 0)
        {
            mLevelStarting = Clock::now();
        }
    }

    void LevelStarted(int game) override
    {
        if (game == 0)
        {
            mLevelStarted = Clock::now();
        }
        ++mGames;
    }

    void Frame(FramePoint point, int frame) override
    {
        const Clock::time_point now = Clock::now();
        switch (point)
        {
            case FramePoint::Start:
                mMarks[0] = now;
                mCountsAtStart = GraphicsPath::Get().GetGs().GetRasterCounts();
                break;
            case FramePoint::Begun:
                mMarks[1] = now;
                break;
            case FramePoint::Updated:
                mMarks[2] = now;
                break;
            case FramePoint::Ended:
                mMarks[3] = now;
                FinishFrame(frame);
                break;
        }
    }

    bool GoOn() override { return int(mTimes[kStageFrame].size()) < mFrames && mGames < kMostGames; }

    // The figures, one "key value" a line, for the program that started this run; false when they cannot be written.
    bool Write() const
    {
        std::ofstream out(mResults);
        if (!out)
        {
            return false;
        }
        const HwRenderer* renderer = HwRenderer::Get();
        out << "size " << (renderer != nullptr ? renderer->GetSettings().mWidth : 0) << "x"
            << (renderer != nullptr ? renderer->GetSettings().mHeight : 0) << "\n";
        out << "frames " << mTimes[kStageFrame].size() << "\n";
        out << "games " << mGames << "\n";
        out << "workers " << mWorkers << "\n";
        for (int stage = 0; stage < kStageCount; ++stage)
        {
            std::vector<double> sorted = mTimes[stage];
            std::sort(sorted.begin(), sorted.end());
            out << "stage" << stage << " " << (sorted.empty() ? 0.0 : At(sorted, 0.5)) << " "
                << (sorted.empty() ? 0.0 : At(sorted, kPercentile)) << "\n";
        }
        out << "startup " << Milliseconds(mLevelStarting - mProgramStart) << "\n";
        out << "levelstart " << Milliseconds(mLevelStarted - mLevelStarting) << "\n";
        out << "firstframe " << Milliseconds(mFirstFrameShown - mLevelStarted) << "\n";
        const double wall = double(mWallNanoseconds);
        out << "feeding " << (wall > 0.0 ? 100.0 * (wall - double(mCallerWaitNanoseconds)) / wall : 0.0) << "\n";
        out << "rasterizers "
            << (wall > 0.0 && mWorkers > 1 ? 100.0 * double(mPoolBusyNanoseconds) / (wall * double(mWorkers - 1)) : 0.0)
            << "\n";
        const double timed = double(std::max<size_t>(mTimes[kStageFrame].size(), 1));
        out << "primitives " << double(mPrimitives) / timed << "\n";
        out << "spans " << double(mSpans) / timed << "\n";
        return bool(out);
    }

private:
    void FinishFrame(int frame)
    {
        // The frame is done once the display could show it: its list has run and the GS has drawn what it queued.
        if (HwRenderer* renderer = HwRenderer::Get())
        {
            renderer->WaitForFrameShown();
        }
        GraphicsPath::Get().GetGs().Flush();
        const Clock::time_point shown = Clock::now();
        if (frame == 0)
        {
            // The first frame of a game ends its start (the preload); the first game's is the level's first frame.
            if (mGames == 1)
            {
                mFirstFrameShown = shown;
            }
            return;
        }
        if (int(mTimes[kStageFrame].size()) >= mFrames)
        {
            return;
        }
        mTimes[kStageBegin].push_back(Milliseconds(mMarks[1] - mMarks[0]));
        mTimes[kStageUpdate].push_back(Milliseconds(mMarks[2] - mMarks[1]));
        mTimes[kStageEnd].push_back(Milliseconds(mMarks[3] - mMarks[2]));
        mTimes[kStageGraphicsPath].push_back(Milliseconds(shown - mMarks[3]));
        mTimes[kStageFrame].push_back(Milliseconds(shown - mMarks[0]));
        const GsRasterCounts counts = GraphicsPath::Get().GetGs().GetRasterCounts();
        // The threads the frame was drawn on, as the game's start-up set them.
        mWorkers = GraphicsPath::Get().GetGs().GetThreadCount();
        mWallNanoseconds += uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(shown - mMarks[0]).count());
        mCallerWaitNanoseconds += counts.mCallerWaitNanoseconds - mCountsAtStart.mCallerWaitNanoseconds;
        mPoolBusyNanoseconds += counts.mPoolBusyNanoseconds - mCountsAtStart.mPoolBusyNanoseconds;
        mPrimitives += counts.mPrimitives - mCountsAtStart.mPrimitives;
        mSpans += counts.mSpans - mCountsAtStart.mSpans;
        if (int(mTimes[kStageFrame].size()) == mFrames && !Write())
        {
            std::fprintf(stderr, "bench_level: cannot write the figures to \"%s\": %s\n", mResults.c_str(),
                         std::strerror(errno));
        }
    }

    Clock::time_point mProgramStart;
    int mFrames;
    std::string mResults;
    int mGames = 0;
    int mWorkers = 0;
    Clock::time_point mLevelStarting;
    Clock::time_point mLevelStarted;
    Clock::time_point mFirstFrameShown;
    Clock::time_point mMarks[4];
    GsRasterCounts mCountsAtStart;
    std::vector<double> mTimes[kStageCount];
    uint64_t mWallNanoseconds = 0;
    uint64_t mCallerWaitNanoseconds = 0;
    uint64_t mPoolBusyNanoseconds = 0;
    uint64_t mPrimitives = 0;
    uint64_t mSpans = 0;
};

// One run of the level in this process: the game's program with the level's options and the timer watching it.
int RunLevel(Clock::time_point programStart, const LevelChoice& level, int frames, int threads, unsigned seed,
             const std::string& results, const char* program)
{
    std::vector<std::string> arguments = {program,
                                          "--headless",
                                          "--level=" + level.mLevel,
                                          "--mode=" + level.mMode,
                                          "--mission=" + level.mMission,
                                          "--pad-script=" + level.mPadScript,
                                          "--seed=" + std::to_string(seed),
                                          "--games=" + std::to_string(kMostGames),
                                          "--gs-threads=" + std::to_string(threads)};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
    {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    // The program's end is the system's exit, which leaves no frame to unwind: the timer is never destroyed.
    static LevelTimer timer(programStart, frames, results);
    return RunGameProgram(int(argv.size() - 1), argv.data(), reinterpret_cast<uintptr_t>(__builtin_return_address(0)),
                          &timer);
}

// Runs the program with the arguments and waits for it; its standard output is kept in the file when one is named.
bool RunProcess(const std::vector<std::string>& arguments, const std::string& output)
{
    std::vector<char*> argv;
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies)
    {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0)
    {
        std::fprintf(stderr, "bench_level: cannot start a run: %s\n", std::strerror(errno));
        return false;
    }
    if (child == 0)
    {
        // The run's output and its reports go to the file; the figures come back through their own file.
        if (!output.empty())
        {
            if (std::freopen(output.c_str(), "a", stdout) == nullptr || dup2(STDOUT_FILENO, STDERR_FILENO) < 0)
            {
                _exit(126);
            }
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
    {
        if (errno != EINTR)
        {
            return false;
        }
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    {
        std::fprintf(stderr, "bench_level: the run of %s failed (status %d)\n", arguments[0].c_str(),
                     WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        return false;
    }
    return true;
}

struct Figures
{
    std::string mSize;
    int mFrames = 0;
    int mGames = 0;
    int mWorkers = 0;
    double mMedian[kStageCount] = {};
    double mP99[kStageCount] = {};
    double mStartup = 0.0;
    double mLevelStart = 0.0;
    double mFirstFrame = 0.0;
    double mFeeding = 0.0;
    double mRasterizers = 0.0;
    double mPrimitives = 0.0;
    double mSpans = 0.0;
};

bool ReadFigures(const std::string& path, Figures& figures)
{
    std::ifstream in(path);
    std::string line;
    int found = 0;
    while (std::getline(in, line))
    {
        std::istringstream fields(line);
        std::string key;
        fields >> key;
        if (key == "size")
        {
            fields >> figures.mSize;
        }
        else if (key == "frames")
        {
            fields >> figures.mFrames;
            ++found;
        }
        else if (key == "games")
        {
            fields >> figures.mGames;
        }
        else if (key == "workers")
        {
            fields >> figures.mWorkers;
        }
        else if (key.rfind("stage", 0) == 0 && key.size() == 6 && key[5] >= '0' && key[5] < '0' + kStageCount)
        {
            const int stage = key[5] - '0';
            fields >> figures.mMedian[stage] >> figures.mP99[stage];
        }
        else if (key == "startup")
        {
            fields >> figures.mStartup;
        }
        else if (key == "levelstart")
        {
            fields >> figures.mLevelStart;
        }
        else if (key == "firstframe")
        {
            fields >> figures.mFirstFrame;
        }
        else if (key == "feeding")
        {
            fields >> figures.mFeeding;
        }
        else if (key == "rasterizers")
        {
            fields >> figures.mRasterizers;
        }
        else if (key == "primitives")
        {
            fields >> figures.mPrimitives;
        }
        else if (key == "spans")
        {
            fields >> figures.mSpans;
        }
    }
    return found == 1 && figures.mFrames > 0;
}

// The sample scene's whole frame (median, 99th percentile) from bench_scene's output.
bool ReadSceneFrame(const std::string& path, double& median, double& p99)
{
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
    {
        if (line.rfind("whole frame", 0) == 0 &&
            std::sscanf(line.c_str(), "whole frame median %lf ms p99 %lf ms", &median, &p99) == 2)
        {
            return true;
        }
    }
    return false;
}

int ParsePositive(const char* text)
{
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    return errno == 0 && end != text && *end == '\0' && value > 0 && value <= 1000000 ? int(value) : 0;
}
} // namespace

int main(int argc, char** argv)
{
    const Clock::time_point programStart = Clock::now();
    int frames = 600;
    int threads = int(std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads));
    unsigned seed = 1;
    bool compare = true;
    bool fellBack = false;
    LevelChoice level = DefaultLevel(fellBack);
    bool levelGiven = false;
    std::string results;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--frames" && hasValue)
        {
            frames = ParsePositive(argv[++i]);
        }
        else if (argument == "--threads" && hasValue)
        {
            threads = ParsePositive(argv[++i]);
        }
        else if (argument == "--seed" && hasValue)
        {
            seed = unsigned(ParsePositive(argv[++i]));
        }
        else if (argument == "--level" && hasValue)
        {
            level.mLevel = argv[++i];
            levelGiven = true;
        }
        else if (argument == "--mode" && hasValue)
        {
            level.mMode = argv[++i];
        }
        else if (argument == "--mission" && hasValue)
        {
            level.mMission = argv[++i];
        }
        else if (argument == "--pad-script" && hasValue)
        {
            level.mPadScript = argv[++i];
        }
        else if (argument == "--no-compare")
        {
            compare = false;
        }
        else if (argument == "--results" && hasValue)
        {
            // The run of one level in this process, for the program that started it.
            results = argv[++i];
        }
        else
        {
            std::fprintf(stderr, "bench_level: unknown option \"%s\"\n", argv[i]);
            return 1;
        }
    }
    if (frames <= 0 || threads <= 0 || threads > int(kMostThreads) || seed == 0)
    {
        std::fprintf(stderr, "bench_level: --frames and --seed must be positive whole numbers, --threads one from 1 to "
                             "64\n");
        return 1;
    }
    if (!results.empty())
    {
        return RunLevel(programStart, level, frames, threads, seed, results, argv[0]);
    }

    if (!levelGiven && fellBack)
    {
        std::printf("The disc has no sample level (\"Level.Sample\", \"GameMode.Story\", \"Mission.Sample\" and "
                    "data/level/Sample.pad): the test level is played instead\n");
    }
    std::printf("level \"%s\" (mode \"%s\", mission \"%s\", pad script %s), %d frames\n", level.mLevel.c_str(),
                level.mMode.c_str(), level.mMission.c_str(), level.mPadScript.c_str(), frames);

    char folder[] = "/tmp/bench_level.XXXXXX";
    if (mkdtemp(folder) == nullptr)
    {
        std::fprintf(stderr, "bench_level: cannot make a folder for the runs' figures: %s\n", std::strerror(errno));
        return 1;
    }
    const std::string self = "/proc/self/exe";
    const std::string logs = std::string(folder) + "/log.txt";
    auto levelRun = [&](int runThreads, const std::string& path)
    {
        return RunProcess({self, "--frames", std::to_string(frames), "--threads", std::to_string(runThreads), "--seed",
                           std::to_string(seed), "--level", level.mLevel, "--mode", level.mMode, "--mission",
                           level.mMission, "--pad-script", level.mPadScript, "--results", path},
                          logs);
    };
    // A run whose game drew on other than the threads it was asked for measures something else.
    const auto drewOnAsked = [](const Figures& run, int asked)
    {
        if (run.mWorkers == asked)
        {
            return true;
        }
        std::fprintf(stderr, "bench_level: %d GS threads were asked for, and the level was drawn on %d\n", asked,
                     run.mWorkers);
        return false;
    };
    int status = 0;
    Figures figures;
    const std::string mainFigures = std::string(folder) + "/level.txt";
    if (!levelRun(threads, mainFigures) || !ReadFigures(mainFigures, figures))
    {
        std::fprintf(stderr, "bench_level: the level did not play its frames; its output:\n");
        std::ifstream log(logs);
        std::fprintf(stderr, "%s", std::string(std::istreambuf_iterator<char>(log), {}).c_str());
        status = 1;
    }
    else
    {
        std::printf("%d frames at %s on %d GS threads (%d games)\n", figures.mFrames, figures.mSize.c_str(),
                    figures.mWorkers, figures.mGames);
        for (int stage = 0; stage < kStageCount; ++stage)
        {
            std::printf("%-40s median %7.3f ms   p99 %7.3f ms\n", kStageNames[stage], figures.mMedian[stage],
                        figures.mP99[stage]);
        }
        std::printf("busy shares: feeding thread %5.1f%%   rasterizer threads %5.1f%% (of %d)\n", figures.mFeeding,
                    figures.mRasterizers, figures.mWorkers > 1 ? figures.mWorkers - 1 : 0);
        std::printf("the GS's work: %.0f primitives and %.0f spans a frame\n", figures.mPrimitives, figures.mSpans);
        std::printf("level start: program start to level start %.1f ms, level start %.1f ms, first frame %.1f ms, "
                    "program start to first frame %.1f ms\n",
                    figures.mStartup, figures.mLevelStart, figures.mFirstFrame,
                    figures.mStartup + figures.mLevelStart + figures.mFirstFrame);
        status = drewOnAsked(figures, threads) ? 0 : 1;
    }
    if (status == 0 && compare)
    {
        for (int fewer : kCompareThreads)
        {
            Figures other;
            const std::string otherFigures = std::string(folder) + "/fewer.txt";
            if (fewer == threads)
            {
                continue;
            }
            if (!levelRun(fewer, otherFigures) || !ReadFigures(otherFigures, other) || !drewOnAsked(other, fewer))
            {
                status = 1;
                continue;
            }
            std::printf("same run, the level on %d GS thread%s: whole frame median %.3f ms, p99 %.3f ms (x%.2f and "
                        "x%.2f of %d threads)\n",
                        fewer, fewer == 1 ? "" : "s", other.mMedian[kStageFrame], other.mP99[kStageFrame],
                        other.mMedian[kStageFrame] / figures.mMedian[kStageFrame],
                        other.mP99[kStageFrame] / figures.mP99[kStageFrame], threads);
        }
        const std::string sceneOutput = std::string(folder) + "/scene.txt";
        double sceneMedian = 0.0;
        double sceneP99 = 0.0;
        if (RunProcess({DROVMARK_BENCH_SCENE, "--frames", std::to_string(frames), "--threads", std::to_string(threads)},
                       sceneOutput) &&
            ReadSceneFrame(sceneOutput, sceneMedian, sceneP99) && sceneMedian > 0.0 && sceneP99 > 0.0)
        {
            std::printf("same run, the sample scene (bench_scene): whole frame median %.3f ms, p99 %.3f ms (the level "
                        "x%.2f and x%.2f of it)\n",
                        sceneMedian, sceneP99, figures.mMedian[kStageFrame] / sceneMedian,
                        figures.mP99[kStageFrame] / sceneP99);
        }
        else
        {
            status = 1;
        }
    }
    for (const char* name : {"level.txt", "fewer.txt", "scene.txt", "log.txt"})
    {
        (void)std::remove((std::string(folder) + "/" + name).c_str());
    }
    (void)rmdir(folder);
    return status;
}
