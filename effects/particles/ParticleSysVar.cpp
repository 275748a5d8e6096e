/*
 * Reads, converts and draws one randomised setting. ReadBinary and FromText pass both floats
 * through AcceptParticleValue before they touch the members, so a pair is replaced whole or not at
 * all.
 */
#include "effects/particles/ParticleSysVar.h"

#include "base/math/Random.h"
#include "base/math/Vector.h"
#include "base/system/Report.h"
#include "core/objectfile/CoreStreamReader.h"

#include <cmath>

DROVMARK_DEFINE_TYPE_RECORD(ParticleSysVar, false)
{
    DROVMARK_TYPE_RECORD_BASE(CoreStruct);
}

ParticleSysVar::~ParticleSysVar() = default;

bool AcceptParticleValue(float value)
{
    if (std::isfinite(value))
    {
        return true;
    }
    ReportUnder("Particles", "A particle setting that is not a finite number (%g) is refused", double(value));
    return false;
}

void ParticleSysVar::ReadBinary(CoreStreamReader& reader)
{
    const float value = reader.ReadAlignedFloat();
    const float variance = reader.ReadAlignedFloat();
    // Both floats have been read by now, so a refused pair still leaves the reader past the two of
    // them.
    if (AcceptParticleValue(value) && AcceptParticleValue(variance))
    {
        mValue = value;
        mVariance = variance;
    }
}

bool ParticleSysVar::FromText(const String& text)
{
    Vector2 pair;
    if (!pair.FromString(text) || !AcceptParticleValue(pair.x) || !AcceptParticleValue(pair.y))
    {
        return false;
    }
    mValue = pair.x;
    mVariance = pair.y;
    return true;
}

bool ParticleSysVar::ToText(String& text) const
{
    return Vector2(mValue, mVariance).ToString(text);
}

float ParticleSysVar::Draw() const
{
    // With value 4 and variance 1, a generator result of 0.25 gives 4 + (0.5 - 1) x 1 = 3.5.
    return mValue + (2.0f * RandomFloat() - 1.0f) * mVariance;
}
