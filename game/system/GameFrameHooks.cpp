/*
 * Keeps one table of hooks, replaced whole; the old one is handed back for restoring.
 */
#include "game/system/GameFrameHooks.h"

namespace
{
GameFrameHooks gHooks;
} // namespace

const GameFrameHooks& GetGameFrameHooks()
{
    return gHooks;
}

GameFrameHooks SetGameFrameHooks(const GameFrameHooks& hooks)
{
    const GameFrameHooks previous = gHooks;
    gHooks = hooks;
    return previous;
}
