#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// Runs a program as a child process for tests that check a command line's exit status and message. The child's
// standard output and error are read together into one text; its standard input is /dev/null. A child that outlives
// the time limit is killed (with every process it started) and reported as timed out, so a test of a hang fails instead
// of hanging. Extra environment entries ("NAME=VALUE") are added to the test's own; a working folder may be given.
// Test-side only, main thread.

struct ChildRun
{
    // The exit status, or 128 + the signal's number when a signal ended it; -1 when it could not be started.
    int mStatus = -1;
    bool mTimedOut = false;
    std::string mOutput;
    double mSeconds = 0.0;
};

struct ChildOptions
{
    double mTimeLimitSeconds = 60.0;
    std::vector<std::string> mEnvironment;
    std::string mWorkingFolder;
    // The child's address space, when not 0: a program that would allocate more fails instead of taking the machine's
    // memory. Not applied in sanitizer builds, whose shadow memory needs far more address space.
    size_t mMemoryLimitBytes = 0;
    // A signal sent to the child alone, once, as soon as mSignalWhen answers true for its output so far (asked after
    // each read and every 50 ms): a test of how a program ends when it is told to.
    int mSignal = 0;
    std::function<bool(const std::string& output)> mSignalWhen;
};

ChildRun RunChild(const std::vector<std::string>& arguments, const ChildOptions& options = {});
