#pragma once

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

// Sends the debug console (the standard output, where the file module's refusals go straight from the I/O processor)
// nowhere, so that a fuzzer runs at full speed; libFuzzer and the sanitizers report on the standard error stream.
inline void SilenceDebugConsole()
{
    int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (nowhere < 0 || dup2(nowhere, STDOUT_FILENO) < 0)
    {
        std::abort();
    }
    close(nowhere);
}
