#pragma once

// The game's registration: the libraries beneath it first (the entities and everything beneath them), then the game
// classes in their order (the application object's classes, the dead object, the game description, the script
// interface and the game script class). The start-up table runs it before the application object is created; tools
// and tests call it too. Calling it again changes nothing. Main thread only.
void RegisterGameClasses();
