#pragma once

#include "base/containers/Array.h"
#include "base/image/Colour.h"
#include "base/math/Box.h"
#include "effects/particles/ParticleModifier.h"

struct LightingRecord;

// Tints particles with the light where they are. The light is sampled once per cell: a particle outside every cached
// cell opens a new one (a box of the grid size around it on every side) lit through the level's lighting manager;
// later particles inside a cell (faces included) take its colour, the newest cells searched first. Cells are never
// refreshed or removed; the modifier is shared, so every system that lists it reads and extends one cache. Without a
// lighting manager in the level the colours stay as they are. Registered as "ParticleModifierLighting".
class ParticleModifierLighting : public ParticleModifier
{
    DROVMARK_DECLARE_CLASS(ParticleModifierLighting)

public:
    ParticleModifierLighting() : ParticleModifier(kKindLighting) {}
    ~ParticleModifierLighting() override;

    uint32_t GetMemorySize() override { return uint32_t(sizeof(ParticleModifierLighting)); }
    void DeclareChannels(ParticleSystemState& state) override;
    void UpdateParticles(ParticleSystemState& state, const ParticleTimes& times) override;
    // The colour of an ambient cube seen along a direction: both sides of each axis weighted by the squared component.
    static Colour ComputeCellColour(const LightingRecord& record, const Vector3& direction);

    float mGridSize = 1.0f;
    Array<Box> mCellBoxes;
    Array<Colour> mCellColours;
};
