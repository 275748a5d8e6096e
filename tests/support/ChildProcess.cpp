/*
 * Forks, runs the program in a process group of its own and gathers its output through one pipe
 * until that closes or the time limit passes. A second loop then reaps the child under the same
 * deadline, because a closed pipe does not mean an ended process. A timeout in either loop kills
 * the whole group, and the child is still reaped so that its status is known.
 */
#include "tests/support/ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

ChildRun RunChild(const std::vector<std::string>& arguments, const ChildOptions& options)
{
    ChildRun run;
    if (arguments.empty())
    {
        return run;
    }
    int fds[2];
    // Close-on-exec drops the original descriptors in the new program, while the copies dup2 puts
    // on 1 and 2 stay open.
    if (pipe2(fds, O_CLOEXEC) != 0)
    {
        return run;
    }
    // Everything the child needs is made before the fork: only async-signal-safe calls follow it.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
    {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    // The test's entries replace inherited ones of the same name.
    std::vector<std::string> environment = options.mEnvironment;
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string inherited = *entry;
        // The name keeps its '=', so a given "PATH=/x" replaces the inherited "PATH=" entry but
        // not "PATHEXT=".
        const std::string name = inherited.substr(0, inherited.find('=') + 1);
        bool replaced = false;
        for (const std::string& given : options.mEnvironment)
        {
            replaced = replaced || given.compare(0, name.size(), name) == 0;
        }
        if (!replaced)
        {
            environment.push_back(inherited);
        }
    }
    std::vector<char*> envp;
    for (const std::string& entry : environment)
    {
        envp.push_back(const_cast<char*>(entry.c_str()));
    }
    envp.push_back(nullptr);

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0)
    {
        close(fds[0]);
        close(fds[1]);
        return run;
    }
    if (child == 0)
    {
        // A group of its own, so that a timed-out child is killed with whatever it started.
        setpgid(0, 0);
        const int input = open("/dev/null", O_RDONLY);
        // Following the shell's convention, 126 means the setup failed and 127 that the program
        // could not be run. Both reach the caller as ordinary exit statuses.
        if (input < 0 || dup2(input, 0) < 0 || dup2(fds[1], 1) < 0 || dup2(fds[1], 2) < 0)
        {
            _exit(126);
        }
        if (!options.mWorkingFolder.empty() && chdir(options.mWorkingFolder.c_str()) != 0)
        {
            _exit(126);
        }
#if !defined(DROVMARK_SANITIZE)
        if (options.mMemoryLimitBytes != 0)
        {
            // Set after the fork, so the limit binds the child and not the test process.
            const rlimit limit = {options.mMemoryLimitBytes, options.mMemoryLimitBytes};
            if (setrlimit(RLIMIT_AS, &limit) != 0)
            {
                _exit(126);
            }
        }
#endif
        execvpe(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // Set on both sides of the fork: whichever process runs first, the group exists before
    // kill(-child) can need it.
    setpgid(child, child);
    // While the parent held its write end, read would never answer 0 and the end of output would
    // go unseen.
    close(fds[1]);

    const auto deadline = start + std::chrono::duration<double>(options.mTimeLimitSeconds);
    char buffer[4096];
    bool signalPending = options.mSignal != 0 && options.mSignalWhen;
    for (;;)
    {
        if (signalPending && options.mSignalWhen(run.mOutput))
        {
            kill(child, options.mSignal);
            signalPending = false;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
        {
            run.mTimedOut = true;
            kill(-child, SIGKILL);
            break;
        }
        pollfd readable = {fds[0], POLLIN, 0};
        // The wait is capped so that mSignalWhen is asked again even while the child is silent.
        // With 20 ms left it waits 20 ms, not 50.
        const int ready = poll(&readable, 1, int(std::min<long long>(left, signalPending ? 50 : 1000)));
        if (ready < 0 && errno != EINTR)
        {
            break;
        }
        if (ready <= 0)
        {
            continue;
        }
        const ssize_t got = read(fds[0], buffer, sizeof(buffer));
        if (got > 0)
        {
            run.mOutput.append(buffer, size_t(got));
        }
        else if (got == 0 || errno != EINTR)
        {
            break;
        }
    }
    close(fds[0]);
    int status = 0;
    // The pipe may close before the child ends (it closed its output); the time limit still holds.
    for (;;)
    {
        // After a timeout SIGKILL has already been sent, so waiting without a limit is enough.
        // Before one, the child is polled every 10 ms so that the deadline can still be noticed.
        const pid_t ended = waitpid(child, &status, run.mTimedOut ? 0 : WNOHANG);
        if (ended == child)
        {
            break;
        }
        if (ended < 0 && errno != EINTR)
        {
            return run;
        }
        if (std::chrono::steady_clock::now() >= deadline)
        {
            run.mTimedOut = true;
            kill(-child, SIGKILL);
        }
        else if (ended == 0)
        {
            usleep(10000);
        }
    }
    run.mSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A child ended by SIGKILL (9) reports 137.
    run.mStatus = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
    return run;
}
