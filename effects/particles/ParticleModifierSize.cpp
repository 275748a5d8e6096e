/*
 * Sets the size of each particle, new ones included, from the state's settings and the particle's
 * age. The size is computed afresh at each update and never from the previous one, so the scaling
 * does not compound.
 */
#include "effects/particles/ParticleModifierSize.h"

#include "effects/particles/ParticleSettings.h"
#include "effects/particles/ParticleSystemState.h"

DROVMARK_DEFINE_CLASS(ParticleModifierSize, ParticleModifier)
{
    DROVMARK_ATTRIBUTE_CATEGORY("Attributes");
    DROVMARK_BOOL_ATTRIBUTE("Simple", mSimple, true);
    DROVMARK_ATTRIBUTE(LinearLUT_8Attribute, "FunctionData", DROVMARK_MEMBER(mCurve), LinearLUT_8());
}

ParticleModifierSize::~ParticleModifierSize() = default;

void ParticleModifierSize::DeclareChannels(ParticleSystemState& state)
{
    state.mChannelMask |= 0x41;
}

void ParticleModifierSize::UpdateParticles(ParticleSystemState& state, const ParticleTimes&)
{
    const ParticleLife* life = state.GetLife();
    float* sizes = state.GetSizes();
    if (life == nullptr || sizes == nullptr || state.mSettings == nullptr)
    {
        return;
    }
    const ParticleSysVar& size = state.mSettings->mSize;
    const LinearLUT_8::Point& first = mCurve.GetPoint(0);
    const LinearLUT_8::Point& last = mCurve.GetPoint(LinearLUT_8::kPoints - 1);
    // With both end points at one x the line has no finite slope; such a curve gives every particle its base size
    // times the first point's y.
    const float span = last.x - first.x;
    // From (0, 1) to (1, 3) the slope is 2, so at age 0.5 the factor is 1 + 0.5 x 2 = 2.
    const float slope = span != 0.0f ? (last.y - first.y) / span : 0.0f;
    for (int i = 0; i < state.mCount; ++i)
    {
        const float base = size.mValue + life[i].mRandom * size.mVariance;
        // The simple line uses just the two end points; the points between them count only through
        // Evaluate.
        const float factor = mSimple ? first.y + life[i].mAge * slope : mCurve.Evaluate(life[i].mAge);
        sizes[i] = base * factor;
    }
}
