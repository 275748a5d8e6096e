#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// The talvexd program the soaks run against: started on a free loopback port with the given arguments after
// "--port 0", its port read from the first line it prints, its peak memory read from the kernel's record of it, and
// stopped with SIGTERM.
struct TalvexdProcess
{
    pid_t mPid = -1;
    int mPort = 0;
};

// False, with the reason written to the standard error stream, when the program did not start or gave no port. A
// quiet server's reports go nowhere (a lobby under load reports every request it serves).
bool StartTalvexd(const std::string& path, const std::vector<std::string>& arguments, bool quiet,
                  TalvexdProcess& process);
// The server's peak resident memory in KiB; -1 when it cannot be read.
long PeakMemoryKib(const TalvexdProcess& process);
// Stops the server; true when it ended cleanly.
bool StopTalvexd(TalvexdProcess& process);
// A temporary file holding the text; its path (empty when it could not be made).
std::string WriteTemporaryFile(const std::string& text);
