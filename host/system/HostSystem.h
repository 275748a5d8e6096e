#pragma once

#include <cstdint>

// The host's stand-in for the console's kernel services that everything else waits on.

// Delivers pending interrupts and drives the host's stand-ins on the main thread. Every wait or spin loop calls it.
void HostPoll();

// Ends the process with the given status, without running anything further.
[[noreturn]] void HostExitProcess(int code);
