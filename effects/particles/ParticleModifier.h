#pragma once

#include "core/object/ClassRegistration.h"
#include "core/streaming/Resource.h"

#include <cstdint>

class ParticleSystemState;
struct ParticleTimes;

// A shareable change applied to the particles of every state whose resource lists it ("Modifiers"). A modifier keeps
// nothing per state or instance (only the lighting modifier's cell cache, which holds for every user). Its kind is a
// bit: resources order their modifiers by it, so the passes run Physics, Rotation2D, Color, Size, Lighting, Collision.
// The particle passes (ParticleSystemResource) call the four operations; new particles are the last new-count
// elements of a state, old ones those before them. Registered as "ParticleModifier", abstract. Main thread only.
class ParticleModifier : public Resource
{
    DROVMARK_DECLARE_CLASS(ParticleModifier)

public:
    static constexpr uint32_t kKindPhysics = 1;
    static constexpr uint32_t kKindRotation2D = 2;
    static constexpr uint32_t kKindColor = 8;
    static constexpr uint32_t kKindSize = 16;
    static constexpr uint32_t kKindLighting = 32;
    static constexpr uint32_t kKindCollision = 64;

    explicit ParticleModifier(uint32_t kind) : mKind(kind) {}
    ~ParticleModifier() override;

    uint32_t GetKind() const { return mKind; }

    // Once per new state, after every modifier has declared its channels.
    virtual void PrepareState(ParticleSystemState& state);
    // Joins the channels the modifier reads and writes to the state's mask.
    virtual void DeclareChannels(ParticleSystemState& state) = 0;
    // The particles born since the last frame (the state's new count is above 0).
    virtual void InitNewParticles(ParticleSystemState& state);
    // Every frame with particles; times is the state's step.
    virtual void UpdateParticles(ParticleSystemState& state, const ParticleTimes& times);

protected:
    ParticleModifier() = default;

private:
    uint32_t mKind = 0;
};
