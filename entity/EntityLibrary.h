#pragma once

// The entity library's registration: the libraries beneath it first (the rigid bodies, the linked and skinned meshes,
// the drawn collision instances, lighting and sound, in the order the game's start-up table always ran them), then
// the entity classes (kEntityClasses in EntityLibrary.cpp). Calling it again changes nothing. Main thread only.
void RegisterEntity();
