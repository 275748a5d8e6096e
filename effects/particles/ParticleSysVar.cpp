#include "effects/particles/ParticleSysVar.h"

#include "base/math/Random.h"
#include "base/math/Vector.h"
#include "core/objectfile/CoreStreamReader.h"

DROVMARK_DEFINE_TYPE_RECORD(ParticleSysVar, false)
{
    DROVMARK_TYPE_RECORD_BASE(CoreStruct);
}

ParticleSysVar::~ParticleSysVar() = default;

void ParticleSysVar::ReadBinary(CoreStreamReader& reader)
{
    mValue = reader.ReadAlignedFloat();
    mVariance = reader.ReadAlignedFloat();
}

bool ParticleSysVar::FromText(const String& text)
{
    Vector2 pair;
    if (!pair.FromString(text))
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
    return mValue + (2.0f * RandomFloat() - 1.0f) * mVariance;
}
