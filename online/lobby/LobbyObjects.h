#pragma once

#include "base/containers/Counted.h"
#include "online/records/DrovmarkGameSettings.h"
#include "online/records/OnlinePlayerStats.h"
#include "online/session/GameSettings.h"

// The objects the lobby's answers describe, made through the class registry as every engine object is: a player of
// a list, a search or a buddy event, and a game of a game list. The game is the title's own settings, so that the
// menus can read its options back from the packed words and the settings text. Null only when the registry cannot
// make the class.
Counted<OnlinePlayerStats> NewLobbyPlayer();
Counted<GameSettings> NewLobbyGame();
