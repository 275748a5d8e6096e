/*
 * Integrates velocity and position under gravity and friction. InitNewParticles advances the
 * newborn by the time they have already lived, and UpdateParticles advances the others by the
 * frame's step, so each particle is moved by one of the two in a frame. Friction applies in
 * UpdateParticles alone, either as one number or through GetGraphFriction. Both passes leave the
 * particles unchanged if life, positions or velocities are missing.
 */
#include "effects/particles/ParticleModifierPhysics.h"

#include "effects/particles/ParticleSystemState.h"

#include <cmath>

DROVMARK_DEFINE_CLASS(ParticleModifierPhysics, ParticleModifier)
{
    DROVMARK_ATTRIBUTE_CATEGORY("Attributes");
    AddValueAttribute<ThisClass, FloatAttribute>(
        descriptor, "GravityX", AttributeStorage<nullptr, &ThisClass::GetGravity<0>, &ThisClass::SetGravity<0>>(),
        0.0f);
    AddValueAttribute<ThisClass, FloatAttribute>(
        descriptor, "GravityY", AttributeStorage<nullptr, &ThisClass::GetGravity<1>, &ThisClass::SetGravity<1>>(),
        0.0f);
    AddValueAttribute<ThisClass, FloatAttribute>(
        descriptor, "GravityZ", AttributeStorage<nullptr, &ThisClass::GetGravity<2>, &ThisClass::SetGravity<2>>(),
        0.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Friction", mFriction, 0.0f);
    DROVMARK_ATTRIBUTE_CATEGORY("Friction Graph");
    DROVMARK_BOOL_ATTRIBUTE("FrictionTable", mFrictionTable, false);
    AddValueAttribute<ThisClass, Vector2Attribute>(
        descriptor, "FrictionTime0",
        AttributeStorage<nullptr, &ThisClass::GetGraphPoint<0>, &ThisClass::SetGraphPoint<0>>(), Vector2(0.0f, 0.0f));
    AddValueAttribute<ThisClass, Vector2Attribute>(
        descriptor, "FrictionTime1",
        AttributeStorage<nullptr, &ThisClass::GetGraphPoint<1>, &ThisClass::SetGraphPoint<1>>(), Vector2(0.25f, 0.0f));
    AddValueAttribute<ThisClass, Vector2Attribute>(
        descriptor, "FrictionTime2",
        AttributeStorage<nullptr, &ThisClass::GetGraphPoint<2>, &ThisClass::SetGraphPoint<2>>(), Vector2(0.5f, 0.0f));
    AddValueAttribute<ThisClass, Vector2Attribute>(
        descriptor, "FrictionTime3",
        AttributeStorage<nullptr, &ThisClass::GetGraphPoint<3>, &ThisClass::SetGraphPoint<3>>(), Vector2(0.75f, 0.0f));
    AddValueAttribute<ThisClass, Vector2Attribute>(
        descriptor, "FrictionTime4",
        AttributeStorage<nullptr, &ThisClass::GetGraphPoint<4>, &ThisClass::SetGraphPoint<4>>(), Vector2(1.0f, 0.0f));
}

ParticleModifierPhysics::~ParticleModifierPhysics() = default;

// Changes the shared modifier rather than the state. Running it again for another state is
// harmless, since the absolute value of an absolute value is the same.
void ParticleModifierPhysics::PrepareState(ParticleSystemState&)
{
    mFriction = std::fabs(mFriction);
}

void ParticleModifierPhysics::DeclareChannels(ParticleSystemState& state)
{
    state.mChannelMask |= 0x0D;
}

void ParticleModifierPhysics::InitNewParticles(ParticleSystemState& state)
{
    ParticleLife* life = state.GetLife();
    Vector3* positions = state.GetPositions();
    Vector3* velocities = state.GetVelocities();
    if (life == nullptr || positions == nullptr || velocities == nullptr)
    {
        return;
    }
    for (int i = state.mCount - state.mNewCount; i < state.mCount; ++i)
    {
        // Age is a fraction of the lifespan, so the product is in seconds: age 0.25 of a 4 second
        // life is 1 second.
        const float lived = life[i].mAge * life[i].mLifespan;
        // Velocity comes first because the move below uses it: from rest, gravity -10 over 1
        // second gives velocity -10 and a move of -10.
        velocities[i] += mGravity * lived;
        positions[i] += velocities[i] * lived;
    }
}

// Interpolates linearly between the two graph points around the age; the inner times must rise.
// With friction 0 at time 0.25 and 2 at time 0.5, age 0.375 gives 0 + 2 x 0.125 x 4 = 1.
float ParticleModifierPhysics::GetGraphFriction(float age) const
{
    const Vector2* g = mGraph;
    if (age < g[1].x)
    {
        return g[0].y + (g[1].y - g[0].y) * age * (1.0f / g[1].x);
    }
    if (age < g[2].x)
    {
        return g[1].y + (g[2].y - g[1].y) * (age - g[1].x) * (1.0f / (g[2].x - g[1].x));
    }
    if (age < g[3].x)
    {
        return g[2].y + (g[3].y - g[2].y) * (age - g[2].x) * (1.0f / (g[3].x - g[2].x));
    }
    // An age below 1 that gets here is at or past g[3].x, so the divisor is above zero.
    return g[3].y + (g[4].y - g[3].y) * (age - g[3].x) * (1.0f / (1.0f - g[3].x));
}

void ParticleModifierPhysics::UpdateParticles(ParticleSystemState& state, const ParticleTimes& times)
{
    ParticleLife* life = state.GetLife();
    Vector3* positions = state.GetPositions();
    Vector3* velocities = state.GetVelocities();
    if (life == nullptr || positions == nullptr || velocities == nullptr)
    {
        return;
    }
    const float dt = times.GetStep();
    const Vector3 g = mGravity * dt;
    // Taken again although PrepareState did it, so a negative value set after that call still
    // damps.
    const float friction = std::fabs(mFriction);
    const float f = friction * dt;
    // New particles sit at the end and were already moved by InitNewParticles; including them
    // would advance them twice.
    const int old = state.mCount - state.mNewCount;
    for (int i = 0; i < old; ++i)
    {
        // The share of velocity lost in this step: friction 2 with a step of 0.1 removes 0.2 of
        // it. The graph is read per particle, as it depends on age.
        const float damping = mFrictionTable ? GetGraphFriction(life[i].mAge) * dt : f;
        // The order matters: gravity is added before damping, so it is damped too, and the move
        // uses the result. From rest with gravity -10, step 0.1 and damping 0.2, velocity goes to
        // -1, then -0.8, and the position moves by -0.08.
        velocities[i] += g;
        velocities[i] -= velocities[i] * damping;
        positions[i] += velocities[i] * dt;
    }
}
