/*
 * Runs the real talvexd program as a child process and judges it from outside, by what it prints
 * and by its exit status. TalvexdProcess starts the program with its output on a pipe, hands out
 * that output line by line and collects the status. One test reads the printed port, talks to the
 * server over loopback and stops it with SIGTERM. The other starts the program once for each bad
 * option or configuration and expects a reason and a nonzero status. TestFile writes the files
 * those runs read.
 */
#include "tests/support/TalvexLoopbackClient.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace
{
// The talvexd program as a child process: its standard output and error come back through one pipe.
class TalvexdProcess
{
public:
    explicit TalvexdProcess(std::vector<std::string> arguments)
    {
        // The program's path goes in front because argv[0] is both what posix_spawn runs and the
        // first argument the child sees.
        arguments.insert(arguments.begin(), DROVMARK_TALVEXD);
        int pipeFds[2];
        // With O_CLOEXEC the child loses both original pipe ends when the program starts. The
        // copies made by dup2 on descriptors 1 and 2 don't inherit the flag, so they stay open.
        if (pipe2(pipeFds, O_CLOEXEC) != 0)
        {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
        std::vector<char*> argv;
        for (std::string& argument : arguments)
        {
            // These pointers reach into the strings of `arguments`, which must not change or go
            // away before posix_spawn has returned.
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        if (posix_spawn(&mPid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        {
            mPid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        // The parent has to give up its write end. While it stayed open, read() would not report
        // the end of the output after the child's exit, and ReadLine would wait out its full time.
        close(pipeFds[1]);
        mOutput = pipeFds[0];
    }

    ~TalvexdProcess()
    {
        if (mPid > 0)
        {
            // SIGKILL can't be caught, so the blocking waitpid that follows gets its child, also
            // when a test stopped early at a failed ASSERT.
            kill(mPid, SIGKILL);
            waitpid(mPid, nullptr, 0);
        }
        if (mOutput >= 0)
        {
            close(mOutput);
        }
    }

    // The next line of its output, waiting at most 5 s.
    bool ReadLine(std::string& line)
    {
        // The deadline is fixed once for the whole line, so output that trickles in without a
        // newline can't extend the wait.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (;;)
        {
            const size_t at = mBuffered.find('\n');
            if (at != std::string::npos)
            {
                line = mBuffered.substr(0, at);
                // One read may bring several lines. From "4000\nready\n" this call returns "4000"
                // and "ready\n" stays for the next.
                mBuffered.erase(0, at + 1);
                return true;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            pollfd fd{mOutput, POLLIN, 0};
            // The remaining time is tested before poll is called, because a negative timeout would
            // make poll wait without limit.
            if (left.count() <= 0 || poll(&fd, 1, static_cast<int>(left.count())) <= 0)
            {
                return false;
            }
            char buffer[4096];
            const ssize_t got = read(mOutput, buffer, sizeof buffer);
            if (got <= 0)
            {
                return false;
            }
            mBuffered.append(buffer, static_cast<size_t>(got));
        }
    }

    // Waits at most 5 s for the program's end; its status, or -1 when it did not end.
    int Wait()
    {
        for (int i = 0; i < 500; ++i)
        {
            int status = 0;
            if (waitpid(mPid, &status, WNOHANG) == mPid)
            {
                // Once reaped, the process id may be given to another process. Forgetting it keeps
                // the destructor from killing a stranger.
                mPid = -1;
                // A death by signal is kept apart from a normal exit: SIGTERM, number 15, would
                // give 143.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

    void Signal(int number) { kill(mPid, number); }
    bool Started() const { return mPid > 0; }

private:
    pid_t mPid = -1;
    int mOutput = -1;
    std::string mBuffered;
};

std::string TestFile(const std::string& name, const std::string& text)
{
    const std::string path = testing::TempDir() + "talvexd-" + name;
    // The stream is a temporary that is closed at the end of this statement, so the text is on
    // file before the program is started.
    std::ofstream(path) << text;
    return path;
}
} // namespace

TEST(Talvexd, PrintsItsFreePortFirstServesOnItAndStopsOnSigterm)
{
    const std::string config = TestFile("open.cfg", "# the tests' world\nworld 7\n");
    TalvexdProcess server({"--port", "0", "--config", config, "--data", testing::TempDir() + "talvexd-data"});
    ASSERT_TRUE(server.Started());
    std::string line;
    ASSERT_TRUE(server.ReadLine(line));
    const int port = std::atoi(line.c_str());
    // atoi gives 0 for text that is no number, so an error message in place of the port fails here
    // and is shown.
    ASSERT_GT(port, 0) << line;
    ASSERT_LT(port, 65536);

    TalvexLoopbackClient client(static_cast<uint16_t>(port));
    ASSERT_TRUE(client.Connected());
    ASSERT_TRUE(client.Hello());
    WireJoinWorld join;
    join.mWorldId = 7;
    WireJoinAnswer answer;
    ASSERT_TRUE(client.JoinWorld(join, answer));
    EXPECT_EQ(answer.mStatus, 0);
    // The configuration opens world 7 only, so 8 must be refused.
    join.mWorldId = 8;
    TalvexLoopbackClient other(static_cast<uint16_t>(port));
    ASSERT_TRUE(other.Hello());
    ASSERT_TRUE(other.JoinWorld(join, answer));
    EXPECT_EQ(answer.mStatus, TalvexRefusedWorldClosed);

    server.Signal(SIGTERM);
    // Status 0 rather than 143 shows that the program handled the signal and ended by itself.
    EXPECT_EQ(server.Wait(), 0);
}

TEST(Talvexd, BadOptionsAndConfigurationsEndItWithAReason)
{
    const struct
    {
        const char* mName;
        std::vector<std::string> mArguments;
        int mStatus;
        // Only a part of the line, as the full text can hold the path of a temporary file. In
        // ":2:" the number is the line in the configuration: "\nworld -3\n" has its setting on the
        // second line.
        std::string mMessage;
    } cases[] = {
        {"unknown option", {"--bogus", "1"}, 2, "talvexd: unknown option \"--bogus\""},
        {"option without value", {"--port"}, 2, "talvexd: option \"--port\" needs a value or is unknown"},
        {"port out of range", {"--port", "70000"}, 2, "talvexd: --port needs a number from 0 to 65535"},
        {"no IPv4 address", {"--address", "example"}, 1, "talvexd: \"example\" is no IPv4 address"},
        {"missing configuration",
         {"--config", "/nonexistent/talvexd.cfg"},
         1,
         "talvexd: cannot read the configuration \"/nonexistent/talvexd.cfg\": No such file or directory"},
        {"bad world id", {"--config", TestFile("bad.cfg", "\nworld -3\n")}, 1, ":2: \"-3\" is no world id"},
        {"unknown setting", {"--config", TestFile("unknown.cfg", "colour 1\n")}, 1, ":1: unknown setting \"colour\""},
        {"channel without a name",
         {"--config", TestFile("channel.cfg", "channel 1\n")},
         1,
         ":1: \"channel\" takes an id and a name"},
        {"bad hash cost", {"--hash-cost", "cheap"}, 2, "--hash-cost is"},
        {"data folder is a file", {"--data", TestFile("file", "")}, 1, "is not a folder"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mName);
        TalvexdProcess server(c.mArguments);
        ASSERT_TRUE(server.Started());
        std::string line;
        ASSERT_TRUE(server.ReadLine(line));
        EXPECT_NE(line.find(c.mMessage), std::string::npos) << line;
        EXPECT_EQ(server.Wait(), c.mStatus);
    }
}
