#pragma once

// The weapons library's registration: the entity library first (which runs the libraries beneath it), then the
// weapon classes (kWeaponsClasses in WeaponsLibrary.cpp). Calling it again changes nothing. Main thread only.
void RegisterWeapons();
