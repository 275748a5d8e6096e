#pragma once

// Hands the class registry the level effects that are neither particles nor game effects: trails, the decal
// manager, mirrors and random rotators. Calling it again changes nothing. Main thread only.
void RegisterLevelEffectClasses();
