/*
 * Converts the axis lock and lighting settings between numbers and their text names. Each setting
 * has one table, which the shared ReadName and WriteName templates search from the top, so both
 * directions stay in step.
 */
#include "effects/particles/ParticleSettings.h"

#include "base/containers/String.h"

namespace
{

// Reading and writing have separate spellings, as they can differ: the axis lock reads "none" but
// writes "None".
struct EnumerationName
{
    int32_t mValue;
    const char* mReadFrom;
    const char* mWrittenAs;
};

constexpr EnumerationName kAxisLockNames[] = {
    {ParticleAxisLock::kNone, "none", "None"},
    {ParticleAxisLock::kX, "x", "x"},
    {ParticleAxisLock::kY, "y", "y"},
    {ParticleAxisLock::kZ, "z", "z"},
};

constexpr EnumerationName kLightingNames[] = {
    {ParticleLighting::kNone, "None", "None"},
    {ParticleLighting::kStatic, "Static", "Static"},
    {ParticleLighting::kDynamic, "Dynamic", "Dynamic"},
};

// Ignores case, so "NONE" is accepted. Without a match it returns false and leaves value as it
// was, so the caller's earlier value survives.
template <size_t N>
bool ReadName(const EnumerationName (&names)[N], const String& text, int32_t& value)
{
    for (const EnumerationName& name : names)
    {
        const String candidate(name.mReadFrom);
        if (text.GetLength() == candidate.GetLength() && text.EqualsNoCase(candidate))
        {
            value = name.mValue;
            return true;
        }
    }
    return false;
}

// A number that is not in the table returns false and leaves text unchanged.
template <size_t N>
bool WriteName(const EnumerationName (&names)[N], int32_t value, String& text)
{
    for (const EnumerationName& name : names)
    {
        if (name.mValue == value)
        {
            text = name.mWrittenAs;
            return true;
        }
    }
    return false;
}

} // namespace

bool ParticleAxisLock::FromText(const String& text, int32_t& value)
{
    return ReadName(kAxisLockNames, text, value);
}

bool ParticleAxisLock::ToText(int32_t value, String& text)
{
    return WriteName(kAxisLockNames, value, text);
}

bool ParticleLighting::FromText(const String& text, int32_t& value)
{
    return ReadName(kLightingNames, text, value);
}

bool ParticleLighting::ToText(int32_t value, String& text)
{
    return WriteName(kLightingNames, value, text);
}
