#pragma once

#include "effects/particles/ParticleModifier.h"
#include "effects/particles/ParticleSysVar.h"

// Spins each particle's quad at its own rate (the spin's value plus the particle's random value times its variance,
// degrees per second), dying away linearly with the particle's age in seconds times the friction. Angles wrap by one
// turn past either full turn. Registered as "ParticleModifierRotation2D".
class ParticleModifierRotation2D : public ParticleModifier
{
    DROVMARK_DECLARE_CLASS(ParticleModifierRotation2D)

public:
    ParticleModifierRotation2D() : ParticleModifier(kKindRotation2D) {}
    ~ParticleModifierRotation2D() override;

    uint32_t GetMemorySize() override { return uint32_t(sizeof(ParticleModifierRotation2D)); }
    void DeclareChannels(ParticleSystemState& state) override;
    void UpdateParticles(ParticleSystemState& state, const ParticleTimes& times) override;

    ParticleSysVar mRotationVelocity;
    float mRotationFriction = 0.0f;
};
