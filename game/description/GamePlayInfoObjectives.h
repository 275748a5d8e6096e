#pragma once

#include "weapons/objects/GamePlayInfoService.h"

// The application's game description as the objectives of the multiplayer modes see it (GamePlayInfoService): its
// game mode and its factions' statistics. Without an application the mode is the story mode and nothing is scored.
// The start-up table installs it.
GamePlayInfoService& GetGamePlayInfoService();
