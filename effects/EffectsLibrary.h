#pragma once

// The effects library's registration: the libraries beneath it first (the rigid bodies, the skinned and linked meshes,
// the drawn collision instances, lighting and sound, in the order the game's start-up table always ran them), then the
// particle classes (RegisterParticleClasses). Calling it again changes nothing. Main thread only.
void RegisterEffects();
