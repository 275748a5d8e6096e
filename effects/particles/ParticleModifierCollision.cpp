/*
 * Checks the particles of a state, new and old alike, against a plane rebuilt from the node's
 * transform at each update, so a moved node counts from the next update on. Those behind it are
 * reflected or marked as expired in place. Positions, velocities and life are needed together; if
 * one is missing the pass does nothing.
 */
#include "effects/particles/ParticleModifierCollision.h"

#include "core/world/WorldNode.h"
#include "effects/particles/ParticleSystemInstance.h"
#include "effects/particles/ParticleSystemState.h"

DROVMARK_DEFINE_CLASS(ParticleModifierCollision, ParticleModifier)
{
    DROVMARK_ATTRIBUTE_CATEGORY("Attributes");
    DROVMARK_ATTRIBUTE(ParticleSysVarAttribute, "Bounce", DROVMARK_MEMBER(mBounce), ParticleSysVar(1.0f, 0.0f));
    DROVMARK_BOOL_ATTRIBUTE("DieOnImpact", mDieOnImpact, false);
    DROVMARK_BOOL_ATTRIBUTE("Spherical", mSpherical, false);
    DROVMARK_FLOAT_ATTRIBUTE("Length", mLength, 1.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Width", mWidth, 1.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Height", mHeight, 1.0f);
    DROVMARK_OBJECT_REFERENCE_ATTRIBUTE("WorldNode", WorldNode, DROVMARK_MEMBER(mWorldNode));
    DROVMARK_OBJECT_REFERENCE_ATTRIBUTE("ImpactParticles", ParticleSystemInstance, DROVMARK_MEMBER(mImpactParticles));
}

ParticleModifierCollision::~ParticleModifierCollision() = default;

void ParticleModifierCollision::DeclareChannels(ParticleSystemState& state)
{
    state.mChannelMask |= 0x0C;
}

void ParticleModifierCollision::UpdateParticles(ParticleSystemState& state, const ParticleTimes&)
{
    if (mWorldNode == nullptr)
    {
        return;
    }
    Vector3* positions = state.GetPositions();
    Vector3* velocities = state.GetVelocities();
    ParticleLife* life = state.GetLife();
    if (positions == nullptr || velocities == nullptr || life == nullptr)
    {
        return;
    }
    const Matrix4x4 world = mWorldNode->GetWorldTransform();
    Vector3 normal = world.GetRow3(2);
    normal.Normalise();
    // The plane's offset along its normal: with normal (0, 0, 1) and the node at z = 5, d is 5 and
    // a particle at z = 4 is behind.
    const float d = Vector3::Dot(normal, world.GetTranslation());
    for (int i = 0; i < state.mCount; ++i)
    {
        Vector3& p = positions[i];
        // Written as a negated "less than" so that a NaN position is skipped too; a particle
        // exactly on the plane is left alone.
        if (!(Vector3::Dot(normal, p) < d))
        {
            continue;
        }
        if (mDieOnImpact)
        {
            if (mImpactParticles != nullptr)
            {
                mImpactParticles->ActivateAt(p, normal);
            }
            // Age is a fraction of the lifespan, so 2 lies past the end of life. The element stays
            // in the arrays, which keeps the loop's indices valid.
            life[i].mLifespan = 2.0f;
            life[i].mAge = 2.0f;
            continue;
        }
        // Continuing the example, the depth is 5 - 4 = 1 and the particle moves by 2 to z = 6.
        const float penetration = d - Vector3::Dot(normal, p);
        p += normal * (2.0f * penetration);
        const float bounce = mBounce.Draw();
        // A normal velocity of -3 with a bounce of 0.75 changes by +4.5 to 1.5; the part along the
        // plane is untouched.
        velocities[i] -= normal * (2.0f * bounce * Vector3::Dot(normal, velocities[i]));
    }
}
