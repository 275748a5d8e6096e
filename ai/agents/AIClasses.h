#pragma once

// Registers the engine AI's classes with the class registry, in their fixed order. Called by the game's AI
// registration (RegisterGameplayClasses) before its own classes. Main thread only.
void RegisterAIClasses();
