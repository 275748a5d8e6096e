#pragma once

#include "base/math/Vector.h"
#include "effects/particles/ParticleModifier.h"

// Gravity and friction: new particles catch up the gravity of the time they already lived; old ones are accelerated,
// damped (by one friction, or by a friction graph over their normalised age) and moved, semi-implicitly (by the
// velocity already updated). Friction is used as its absolute value. Registered as "ParticleModifierPhysics".
class ParticleModifierPhysics : public ParticleModifier
{
    DROVMARK_DECLARE_CLASS(ParticleModifierPhysics)

public:
    static constexpr int kGraphPoints = 5;

    ParticleModifierPhysics() : ParticleModifier(kKindPhysics) {}
    ~ParticleModifierPhysics() override;

    uint32_t GetMemorySize() override { return uint32_t(sizeof(ParticleModifierPhysics)); }
    void PrepareState(ParticleSystemState& state) override;
    void DeclareChannels(ParticleSystemState& state) override;
    void InitNewParticles(ParticleSystemState& state) override;
    void UpdateParticles(ParticleSystemState& state, const ParticleTimes& times) override;
    template <int Axis>
    float GetGravity() const
    {
        return mGravity[Axis];
    }
    template <int Axis>
    void SetGravity(const float& value, int)
    {
        mGravity[Axis] = value;
    }
    template <int Point>
    Vector2 GetGraphPoint() const
    {
        return mGraph[Point];
    }
    template <int Point>
    void SetGraphPoint(const Vector2& value, int)
    {
        mGraph[Point] = value;
    }
    // The friction graph at a normalised age in [0, 1).
    float GetGraphFriction(float age) const;

    Vector3 mGravity;
    float mFriction = 0.0f;
    bool mFrictionTable = false;
    // (time, friction); the times of the first and last point are not read: the graph spans ages 0 to 1.
    Vector2 mGraph[kGraphPoints];
};
