#pragma once

class LevelFrameObserver;

// The game's start-up and main loop. Returns when the game ends, with the status the program exits with: 0 for a
// normal end, kExitStatusFailure when the start-up cannot read its disc or its settings, kExitStatusSignalBase plus the
// signal's number when a signal asked for the end (HostEndRequested: the level ends at the frame's end, and no other
// game is played). The observer, when there is one, sees the level of the host's options played
// (main/LevelFrameObserver.h).
[[nodiscard]] int GameStartup(LevelFrameObserver* observer = nullptr);

constexpr int kExitStatusFailure = 1;
constexpr int kExitStatusSignalBase = 128;
