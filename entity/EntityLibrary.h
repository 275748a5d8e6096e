#pragma once

// The entity library's registration: the effects library first (which runs the libraries beneath it), then the entity
// classes (kEntityClasses in EntityLibrary.cpp). Calling it again changes nothing. Main thread only.
void RegisterEntity();
