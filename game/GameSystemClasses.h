#pragma once

#include "base/containers/Array.h"

// The game system's class list: the classes of the game in the order the game's start-up registers them (the
// application object, the game description, the managers, the entities, weapons and level objects, the game script
// class), four of them as manager classes. Classes that later work builds are not in the program yet; they are left
// out of the registration and named by GetUnbuiltGameSystemClasses. Calling it again changes nothing. Main thread
// only.
void RegisterGameSystemClasses();

// The names of the list whose classes the program does not have yet, in list order.
void GetUnbuiltGameSystemClasses(Array<const char*>& names);
