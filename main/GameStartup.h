#pragma once

// The game's start-up and main loop. Returns when the game ends.
void GameStartup();
