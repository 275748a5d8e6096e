#pragma once

#include "base/image/Colour.h"
#include "effects/particles/ParticleModifier.h"

// A five-key colour ramp over the normalised age (keys 0 and 4 at ages 0 and 1, keys 1 to 3 at their times): new
// particles take their colour in the frame of their birth, old ones every frame. Each byte steps from its key towards
// the next by floor(w x (next - key) / 256) with w the segment fraction x 255, so it comes near the next key but never
// reaches it within the segment. Registered as "ParticleModifierColor".
class ParticleModifierColor : public ParticleModifier
{
    DROVMARK_DECLARE_CLASS(ParticleModifierColor)

public:
    static constexpr int kKeys = 5;

    ParticleModifierColor() : ParticleModifier(kKindColor) {}
    ~ParticleModifierColor() override;

    uint32_t GetMemorySize() override { return uint32_t(sizeof(ParticleModifierColor)); }
    void DeclareChannels(ParticleSystemState& state) override;
    void InitNewParticles(ParticleSystemState& state) override;
    void UpdateParticles(ParticleSystemState& state, const ParticleTimes& times) override;

    template <int Key>
    Colour GetKeyColour() const
    {
        return mColors[Key];
    }
    template <int Key>
    void SetKeyColour(const Colour& colour, int)
    {
        mColors[Key] = colour;
    }
    template <int Key>
    float GetKeyTime() const
    {
        return mTimes[Key];
    }
    template <int Key>
    void SetKeyTime(const float& time, int)
    {
        mTimes[Key] = time;
    }

    // The byte-wise blend of the ramp: a + floor(weight x (b - a) / 256) for each of the four bytes.
    static Colour Blend(Colour a, Colour b, int32_t weight);
    // The ramp's colour at a normalised age.
    Colour Evaluate(float age) const;

    // Construction leaves the keys unset; the attributes' defaults fill them.
    Colour mColors[kKeys];
    float mTimes[kKeys] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};

private:
    void ApplyRamp(ParticleSystemState& state, int first, int end) const;
};
