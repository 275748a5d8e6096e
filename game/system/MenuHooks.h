#pragma once

class CoreObject;
class FirstPerson;

// The calls of the game system down into the menus, which sit above it: the menus' registration installs them, a null
// one skips its step (the game then runs without menus or HUD, as the tools and most tests do). Main thread only.
struct MenuHooks
{
    // Runs a menu set modally for a player entry and returns when its script reports it finished (the player, the
    // set, the request's argument as its listener, fade in, fade out).
    void (*mRunMenu)(int player, int menuSet, int argument, bool fadeIn, bool fadeOut) = nullptr;
    // Whether the set can run (the disc has its script): one that cannot is not run, and costs the level nothing, not
    // even a pause of its sounds.
    bool (*mCanRunMenu)(int menuSet) = nullptr;
};

// The player's HUD, which the menus' library draws over each first-person view: created and released with the
// player entry, precached with the level, drawn in the per-view pass. The view keeps the created HUD in
// FirstPerson::mPlayerHud (counted). Main thread only.
struct PlayerHudHooks
{
    CoreObject* (*mCreate)(int player, FirstPerson& view) = nullptr;
    void (*mRelease)(CoreObject* hud) = nullptr;
    void (*mPrecache)() = nullptr;
    // With the view's frame time in seconds.
    void (*mDraw)(CoreObject* hud, float dt) = nullptr;
};

// The hooks installed; all null until the menus' registration (or a test) installs them.
const MenuHooks& GetMenuHooks();
// Installs the hooks and answers the ones installed before.
MenuHooks SetMenuHooks(const MenuHooks& hooks);
const PlayerHudHooks& GetPlayerHudHooks();
PlayerHudHooks SetPlayerHudHooks(const PlayerHudHooks& hooks);
