#pragma once

#include <string>

// The lobby role under load: talvexd started with password hashes at their minimum cost and one chat channel, and
// the clients (each a lobby client of its own in this process, speaking the lobby's records) connect, open a session,
// register and log in, move to the lobby server the login names, join the channel and move to its server, then chat
// once a second and list the games for the time given. Every request must be answered with its success, the 99th
// percentile of the answers' times must stay under the bound and the server's peak memory under its limit. The
// figures go to the standard output; the exit status is 0 when every check held, else 1.
int RunLobbyLoad(const std::string& serverPath, long clients, long seconds, long memoryMib, long p99Ms);
