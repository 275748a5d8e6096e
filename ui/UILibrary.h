#pragma once

// The menus' registration: the game's first (and everything beneath it), then the menu classes in their order. The
// start-up table runs it in place of the game's; tools and tests call it too. Calling it again changes nothing. Main
// thread only.
void RegisterUI();
