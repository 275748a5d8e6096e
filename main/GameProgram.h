#pragma once

#include <cstdint>

class LevelFrameObserver;

// The whole program: the host's options, the I/O processor and its modules, the sound processor, the disc, the system
// object and the file module, then the game's start-up (GameStartup) with the level of the options. The system's exit
// ends the process with the program's status, which is returned only where it does not. backtraceEnd is the return
// address of the program's main, where crash reports stop tracing; the observer, when there is one, sees the level
// played (bench/level). Main thread, once.
int RunGameProgram(int argc, char** argv, uintptr_t backtraceEnd, LevelFrameObserver* observer = nullptr);
