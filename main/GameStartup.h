#pragma once

// The game's start-up and main loop. Returns when the game ends, with the status the program exits with: 0 for a
// normal end, kExitStatusFailure when the start-up cannot read its disc or its settings.
[[nodiscard]] int GameStartup();

constexpr int kExitStatusFailure = 1;
