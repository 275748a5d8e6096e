#pragma once

#include "effects/particles/ParticleModifier.h"
#include "effects/particles/ParticleSysVar.h"

class ParticleSystemInstance;
class WorldNode;

// An unbounded plane through a world node's position, facing along the node's z axis, that particles bounce off or
// die on. A particle behind the plane is mirrored to its front and loses its normal velocity by a bounce drawn per
// collision (1 reverses it, 0.5 removes it, 0 keeps it); with DieOnImpact it dies instead, and a burst is queued on
// the impact instance at the point of impact along the plane's normal. The shape fields (Spherical, Length, Width,
// Height) are kept for the editor only. Without a world node particles pass through. Registered as
// "ParticleModifierCollision".
class ParticleModifierCollision : public ParticleModifier
{
    DROVMARK_DECLARE_CLASS(ParticleModifierCollision)

public:
    ParticleModifierCollision() : ParticleModifier(kKindCollision) {}
    ~ParticleModifierCollision() override;

    uint32_t GetMemorySize() override { return uint32_t(sizeof(ParticleModifierCollision)); }
    void DeclareChannels(ParticleSystemState& state) override;
    void UpdateParticles(ParticleSystemState& state, const ParticleTimes& times) override;

    ParticleSysVar mBounce;
    bool mDieOnImpact = false;
    bool mSpherical = false;
    float mLength = 1.0f;
    float mWidth = 1.0f;
    float mHeight = 1.0f;
    // Not counted: level objects the database owns.
    WorldNode* mWorldNode = nullptr;
    ParticleSystemInstance* mImpactParticles = nullptr;
};
