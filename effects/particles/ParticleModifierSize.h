#pragma once

#include "effects/particles/LinearLUT_8.h"
#include "effects/particles/ParticleModifier.h"

// Scales each particle's size by a curve over its normalised age: the particle's own base size (SizeValue plus its
// random value times SizeVar) times the curve, or with "Simple" the straight line from the first point's y to the
// last's. Registered as "ParticleModifierSize".
class ParticleModifierSize : public ParticleModifier
{
    DROVMARK_DECLARE_CLASS(ParticleModifierSize)

public:
    ParticleModifierSize() : ParticleModifier(kKindSize) {}
    ~ParticleModifierSize() override;

    uint32_t GetMemorySize() override { return uint32_t(sizeof(ParticleModifierSize)); }
    void DeclareChannels(ParticleSystemState& state) override;
    void UpdateParticles(ParticleSystemState& state, const ParticleTimes& times) override;

    LinearLUT_8 mCurve;
    bool mSimple = true;
};
