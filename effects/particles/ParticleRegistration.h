#pragma once

// Hands the class registry the particle classes in their fixed order: the manager, the resource, the instance, the
// emitter, then the modifiers (Collision, Color, Physics, Lighting, Rotation2D, Size). ParticleModifier, ParticleSysVar
// and LinearLUT_8 come in through their users. Calling it again changes nothing. Main thread only.
void RegisterParticleClasses();
