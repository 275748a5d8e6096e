/*
 * Recomputes particle colours from their age alone, without reading the colour already stored.
 * InitNewParticles and UpdateParticles split a state between them and share ApplyRamp, which calls
 * Evaluate for each particle; Evaluate picks the two keys around the age and Blend mixes them in
 * integers. Since each pass overwrites the colour, a tint that a later modifier applies to it does
 * not build up from frame to frame.
 */
#include "effects/particles/ParticleModifierColor.h"

#include "effects/particles/ParticleSystemState.h"

#include <cmath>

DROVMARK_DEFINE_CLASS(ParticleModifierColor, ParticleModifier)
{
    DROVMARK_ATTRIBUTE_CATEGORY("Attributes");
    AddValueAttribute<ThisClass, ColourAttribute>(
        descriptor, "Color0", AttributeStorage<nullptr, &ThisClass::GetKeyColour<0>, &ThisClass::SetKeyColour<0>>(),
        Colour(0, 0, 0, 0));
    // Only the three inner times have attributes: Evaluate takes the ends as 0 and 1 and does not
    // read mTimes[0] or mTimes[4].
    AddValueAttribute<ThisClass, FloatAttribute>(
        descriptor, "SizeTime1", AttributeStorage<nullptr, &ThisClass::GetKeyTime<1>, &ThisClass::SetKeyTime<1>>(),
        0.25f);
    AddValueAttribute<ThisClass, ColourAttribute>(
        descriptor, "Color1", AttributeStorage<nullptr, &ThisClass::GetKeyColour<1>, &ThisClass::SetKeyColour<1>>(),
        Colour(100, 100, 100, 255));
    AddValueAttribute<ThisClass, FloatAttribute>(
        descriptor, "SizeTime2", AttributeStorage<nullptr, &ThisClass::GetKeyTime<2>, &ThisClass::SetKeyTime<2>>(),
        0.5f);
    AddValueAttribute<ThisClass, ColourAttribute>(
        descriptor, "Color2", AttributeStorage<nullptr, &ThisClass::GetKeyColour<2>, &ThisClass::SetKeyColour<2>>(),
        Colour(100, 100, 100, 255));
    AddValueAttribute<ThisClass, FloatAttribute>(
        descriptor, "SizeTime3", AttributeStorage<nullptr, &ThisClass::GetKeyTime<3>, &ThisClass::SetKeyTime<3>>(),
        0.75f);
    AddValueAttribute<ThisClass, ColourAttribute>(
        descriptor, "Color3", AttributeStorage<nullptr, &ThisClass::GetKeyColour<3>, &ThisClass::SetKeyColour<3>>(),
        Colour(200, 200, 200, 255));
    AddValueAttribute<ThisClass, ColourAttribute>(
        descriptor, "Color4", AttributeStorage<nullptr, &ThisClass::GetKeyColour<4>, &ThisClass::SetKeyColour<4>>(),
        Colour(100, 100, 100, 0));
}

ParticleModifierColor::~ParticleModifierColor() = default;

void ParticleModifierColor::DeclareChannels(ParticleSystemState& state)
{
    // Or-ing keeps the channels that other modifiers have already asked for.
    state.mChannelMask |= 0x81;
}

// Expects a weight of 0 to 255, which keeps each byte between its two ends. At weight 127, 0
// towards 100 gives 49 (12700 >> 8) and 100 towards 0 gives 50 (-12700 >> 8 is -50). At weight 255
// the same pairs give 99 and 0.
Colour ParticleModifierColor::Blend(Colour a, Colour b, int32_t weight)
{
    // Floor division by 256 (an arithmetic shift), so that a falling byte rounds down like a rising one.
    auto step = [weight](uint8_t from, uint8_t to)
    { return uint8_t(int32_t(from) + ((weight * (int32_t(to) - int32_t(from))) >> 8)); };
    return Colour(step(a.GetRed(), b.GetRed()), step(a.GetGreen(), b.GetGreen()), step(a.GetBlue(), b.GetBlue()),
                  step(a.GetAlpha(), b.GetAlpha()));
}

// Needs the key times in rising order. The tests are strict, so an age equal to a key's time
// starts the next segment. With the default keys, age 0.125 lies in segment 0 at fraction 0.5; the
// weight is 127 (127.5 truncated), red becomes 49 and alpha 126.
Colour ParticleModifierColor::Evaluate(float age) const
{
    int segment = 3;
    float fraction = 0.0f;
    if (age < mTimes[1])
    {
        segment = 0;
        fraction = age * (1.0f / mTimes[1]);
    }
    else if (age < mTimes[2])
    {
        segment = 1;
        // Both tests have passed here, so the age is at or past the first time and below the
        // second, and the divisor is above zero.
        fraction = (age - mTimes[1]) * (1.0f / (mTimes[2] - mTimes[1]));
    }
    else if (age < mTimes[3])
    {
        segment = 2;
        fraction = (age - mTimes[2]) * (1.0f / (mTimes[3] - mTimes[2]));
    }
    else
    {
        fraction = (age - mTimes[3]) * (1.0f / (1.0f - mTimes[3]));
    }
    // The weight is the fraction of 255 truncated; a fraction outside [0, 1] (an age or key times from a file out of
    // their range) or not a number saturates instead of overflowing the conversion.
    const int32_t weight = Colour::SaturateByte(fraction * 255.0f);
    return Blend(mColors[segment], mColors[segment + 1], weight);
}

// Works on the half-open range [first, end); an empty range changes nothing.
void ParticleModifierColor::ApplyRamp(ParticleSystemState& state, int first, int end) const
{
    const ParticleLife* life = state.GetLife();
    Colour* colours = state.GetColours();
    if (life == nullptr || colours == nullptr)
    {
        return;
    }
    for (int i = first; i < end; ++i)
    {
        colours[i] = Evaluate(life[i].mAge);
    }
}

void ParticleModifierColor::InitNewParticles(ParticleSystemState& state)
{
    // With 10 particles of which 3 are new, this covers 7 to 9 and UpdateParticles covers 0 to 6,
    // so none is done twice.
    ApplyRamp(state, state.mCount - state.mNewCount, state.mCount);
}

void ParticleModifierColor::UpdateParticles(ParticleSystemState& state, const ParticleTimes&)
{
    ApplyRamp(state, 0, state.mCount - state.mNewCount);
}
