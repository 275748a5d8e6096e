#pragma once

#include <cstddef>
#include <cstdint>

// The host's stand-in for the console's kernel services that everything else waits on.

// Delivers pending interrupts and drives the host's stand-ins on the main thread. Every wait or spin loop calls it.
void HostPoll();

// Ends the process with the given status, without running anything further.
[[noreturn]] void HostExitProcess(int code);

// The debug console: standard output, written unbuffered so that its lines keep their order with anything else the
// process prints, and so that it can be used where buffered output cannot (a crash report).
void HostDebugConsoleWrite(const char* bytes, size_t length);

// The graphics synthesiser's background colour register (red in bits 0-7, green 8-15, blue 16-23). The failure
// paths set it; the display reads it.
void HostSetBorderColour(uint32_t rgb);
uint32_t HostGetBorderColour();

// The console's language setting, as the console numbers it: 0 Japanese, 1 English, 2 French, 3 Spanish, 4 German,
// 5 Italian, 6 Dutch, 7 Portuguese. English unless set.
void HostSetLanguageSetting(int setting);
int HostGetLanguageSetting();
