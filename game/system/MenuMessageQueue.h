#pragma once

class CoreObject;

// The in-game menus' command queue of the game being played: whoever runs games (the front end's driver, the online
// loop) makes it before the game, puts it here and takes it away after; the level publishes what this holds to its
// scripts as "gMenuMessageQueue". The slot holds its own reference, given back when the slot changes or, if still
// set, as the program ends. The queue's class is the menus' (it sits above the game system), hence the bare object.
// Main thread only.
CoreObject* GetMenuMessageQueue();
void SetMenuMessageQueue(CoreObject* queue);
