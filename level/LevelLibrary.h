#pragma once

// The level library's registration: the AI library first (which runs the libraries beneath it), then the
// camera classes and the other level classes (kLevelClasses in LevelLibrary.cpp). Calling it again changes nothing.
// Main thread only.
void RegisterLevel();
