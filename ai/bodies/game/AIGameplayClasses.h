#pragma once

// The game's AI registration: the engine AI's classes (RegisterAIClasses), then the game's own AI classes, in their
// fixed order. RegisterAI calls it once the libraries beneath are registered. Main thread only.
void RegisterGameplayClasses();
