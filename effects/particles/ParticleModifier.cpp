/*
 * Gives the three optional passes empty bodies, so that a derived modifier overrides just the ones
 * it needs.
 */
#include "effects/particles/ParticleModifier.h"

DROVMARK_DEFINE_ABSTRACT_CLASS(ParticleModifier, Resource) {}

ParticleModifier::~ParticleModifier() = default;

void ParticleModifier::PrepareState(ParticleSystemState&) {}

void ParticleModifier::InitNewParticles(ParticleSystemState&) {}

void ParticleModifier::UpdateParticles(ParticleSystemState&, const ParticleTimes&) {}
