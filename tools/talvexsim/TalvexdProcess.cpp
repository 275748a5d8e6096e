/*
 * Runs the server as a child process and learns its port through a pipe on its standard output.
 * StartTalvexd fills mPid and mPort, PeakMemoryKib needs that mPid while the child lives, and
 * StopTalvexd reaps the child and sets mPid back to -1. The caller has to unlink what
 * WriteTemporaryFile makes.
 */
#include "tools/talvexsim/TalvexdProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

extern char** environ;

bool StartTalvexd(const std::string& path, const std::vector<std::string>& arguments, bool quiet,
                  TalvexdProcess& process)
{
    int output[2];
    // Close-on-exec keeps both pipe ends out of the server; only the copy made on descriptor 1
    // stays open there.
    if (pipe2(output, O_CLOEXEC) != 0)
    {
        std::perror("talvexsim: pipe");
        return false;
    }
    std::vector<std::string> words = {path, "--port", "0"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
    {
        // These pointers reach into words, which must not change until the spawn.
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    if (quiet)
    {
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    const bool spawned = posix_spawn(&process.mPid, path.c_str(), &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    // With this end still open here, a server that died without printing would give no end of
    // file, and the poll would last its full 5 s.
    close(output[1]);
    if (!spawned)
    {
        close(output[0]);
        std::fprintf(stderr, "talvexsim: cannot start \"%s\"\n", path.c_str());
        return false;
    }
    char portText[16] = {};
    pollfd wait{output[0], POLLIN, 0};
    const bool told =
        poll(&wait, 1, 5000) > 0 && read(output[0], portText, sizeof portText - 1) > 0 && std::atoi(portText) > 0;
    close(output[0]);
    if (!told)
    {
        std::fprintf(stderr, "talvexsim: the server did not give its port\n");
        // Killed and reaped, so that no server or zombie is left behind.
        kill(process.mPid, SIGKILL);
        waitpid(process.mPid, nullptr, 0);
        process.mPid = -1;
        return false;
    }
    process.mPort = std::atoi(portText);
    return true;
}

long PeakMemoryKib(const TalvexdProcess& process)
{
    std::ifstream status("/proc/" + std::to_string(process.mPid) + "/status");
    std::string line;
    while (std::getline(status, line))
    {
        if (line.rfind("VmHWM:", 0) == 0)
        {
            // Skips the six characters of the label; strtol passes over the blanks and stops at
            // the unit.
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return -1;
}

bool StopTalvexd(TalvexdProcess& process)
{
    if (process.mPid < 0)
    {
        return false;
    }
    kill(process.mPid, SIGTERM);
    int status = 0;
    waitpid(process.mPid, &status, 0);
    process.mPid = -1;
    // Death by a signal counts as unclean, as does a non-zero exit code.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string WriteTemporaryFile(const std::string& text)
{
    char path[] = "/tmp/talvexsim-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
    {
        std::perror("talvexsim: temporary file");
        return {};
    }
    // A short write counts as a failure, and the partial file is removed.
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    if (!written)
    {
        unlink(path);
        return {};
    }
    return path;
}
