/*
 * Adds a per-step turn to the stored angle of each particle, new ones included. The rate is built
 * from the particle's stored random value, which this code does not change, so the spin stays
 * steady apart from friction.
 */
#include "effects/particles/ParticleModifierRotation2D.h"

#include "effects/particles/ParticleSystemState.h"

#include <algorithm>

DROVMARK_DEFINE_CLASS(ParticleModifierRotation2D, ParticleModifier)
{
    DROVMARK_ATTRIBUTE_CATEGORY("Attributes");
    DROVMARK_ATTRIBUTE(ParticleSysVarAttribute, "Rotation Velocity", DROVMARK_MEMBER(mRotationVelocity),
                       ParticleSysVar());
    DROVMARK_FLOAT_ATTRIBUTE("Rotation Friction", mRotationFriction, 0.0f);
}

ParticleModifierRotation2D::~ParticleModifierRotation2D() = default;

void ParticleModifierRotation2D::DeclareChannels(ParticleSystemState& state)
{
    state.mChannelMask |= 0x11;
}

void ParticleModifierRotation2D::UpdateParticles(ParticleSystemState& state, const ParticleTimes& times)
{
    constexpr float kDegreesToRadians = 0.017453294f;
    constexpr float kTurn = 6.2831855f;
    ParticleLife* life = state.GetLife();
    float* angles = state.GetAngles();
    if (life == nullptr || angles == nullptr)
    {
        return;
    }
    const float dt = times.GetStep();
    const float w = mRotationVelocity.mValue * kDegreesToRadians * dt;
    const float wv = mRotationVelocity.mVariance * kDegreesToRadians * dt;
    for (int i = 0; i < state.mCount; ++i)
    {
        // With friction 0.5 the spin is halved after 1 second and stops after 2; the clamp keeps
        // it from reversing later.
        const float damping = std::clamp(life[i].mAge * life[i].mLifespan * mRotationFriction, 0.0f, 1.0f);
        float angle = angles[i] + (1.0f - damping) * (w + life[i].mRandom * wv);
        // One correction is enough while a step is at most one full turn: 6.4 becomes about 0.117.
        if (angle > kTurn)
        {
            angle -= kTurn;
        }
        else if (angle < -kTurn)
        {
            angle += kTurn;
        }
        angles[i] = angle;
    }
}
