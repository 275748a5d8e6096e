#pragma once

#include <cstddef>

// The debug console: standard output, written unbuffered so that its lines keep their order with anything else the
// process prints, and so that it can be used where buffered output cannot (a crash report).
void HostDebugConsoleWrite(const char* bytes, size_t length);
