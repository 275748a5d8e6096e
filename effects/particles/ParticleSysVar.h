#pragma once

#include "core/object/AttributeTypes.h"
#include "core/object/CoreStruct.h"

class CoreStreamReader;

// A randomised particle setting: a value and how far a draw may stray from it either way. Every draw takes exactly one
// step of the global generator (base/math/Random.h), so the order of draws in the emitters and modifiers decides
// every later value. Object files store the pair as two aligned 32-bit floats, value first.
class ParticleSysVar : public CoreStruct
{
    DROVMARK_DECLARE_DERIVED_TYPE_RECORD(ParticleSysVar)

public:
    static constexpr uint32_t kFileWidth = 8;

    ParticleSysVar() = default;
    ParticleSysVar(float value, float variance) : mValue(value), mVariance(variance) {}
    ~ParticleSysVar() override;

    // A pair of which either float is not a finite number is refused: the pair keeps what it had.
    void ReadBinary(CoreStreamReader& reader) override;
    // The text form of a two-float vector, value first; refused likewise.
    bool FromText(const String& text) override;
    bool ToText(String& text) const override;

    // value + (2r - 1) x variance, r from one step of the global generator.
    float Draw() const;

    bool operator==(const ParticleSysVar& other) const
    {
        return mValue == other.mValue && mVariance == other.mVariance;
    }

    float mValue = 0.0f;
    float mVariance = 0.0f;
};

// Whether a particle setting read from a file may be kept. One that is not a finite number (a randomised angle or
// speed of that kind would never end or never be drawn) is refused with a report, and the setting keeps what it had.
bool AcceptParticleValue(float value);

// The pair as one embedded attribute (type code 0x434F52C5).
using ParticleSysVarAttribute = StructureAttribute<ParticleSysVar, ParticleSysVar::kFileWidth>;
