/*
 * Holds two program-wide hook tables by value; each setter replaces a whole table and returns a
 * copy of the old one, which the caller can later put back.
 */
#include "game/system/MenuHooks.h"

namespace
{
MenuHooks gMenuHooks;
PlayerHudHooks gPlayerHudHooks;
} // namespace

const MenuHooks& GetMenuHooks()
{
    return gMenuHooks;
}

MenuHooks SetMenuHooks(const MenuHooks& hooks)
{
    const MenuHooks previous = gMenuHooks;
    gMenuHooks = hooks;
    return previous;
}

const PlayerHudHooks& GetPlayerHudHooks()
{
    return gPlayerHudHooks;
}

PlayerHudHooks SetPlayerHudHooks(const PlayerHudHooks& hooks)
{
    const PlayerHudHooks previous = gPlayerHudHooks;
    gPlayerHudHooks = hooks;
    return previous;
}
