/*
 * Publishes an emitter's settings as named attributes, so that each can be read, written and given
 * a default by name. Float attributes are bound through a pointer to the settings member as a
 * template argument, which lets one pair of accessor templates serve every such field. A float
 * goes in only if AcceptParticleValue takes it; a refused one leaves the old setting in place. The
 * five flag attributes share one word, and each changes its own bit.
 */
#include "effects/particles/ParticleEmitter.h"

#include "effects/particles/ParticleSettings.h"

namespace
{

using Settings = ParticleEmitterSettings;
using Descriptor = ParticleEmitter::ClassDescriptorType;

// Binds the two halves of one ParticleSysVar member under two names. Emission treats the variance
// as the reach on either side of the value: an OffPlane of 0 with a variance of 15 gives angles
// from -15 up to 15 degrees.
template <ParticleSysVar Settings::*Pair>
void AddPair(Descriptor& descriptor, const char* valueName, float value, const char* varianceName, float variance)
{
    AddValueAttribute<ParticleEmitter, FloatAttribute>(
        descriptor, valueName,
        AttributeStorage<nullptr, &ParticleEmitter::GetPairValue<Pair>, &ParticleEmitter::SetPairValue<Pair>>(), value);
    AddValueAttribute<ParticleEmitter, FloatAttribute>(
        descriptor, varianceName,
        AttributeStorage<nullptr, &ParticleEmitter::GetPairVariance<Pair>, &ParticleEmitter::SetPairVariance<Pair>>(),
        variance);
}

template <float Settings::*Field>
void AddFloat(Descriptor& descriptor, const char* name, float value)
{
    AddValueAttribute<ParticleEmitter, FloatAttribute>(
        descriptor, name,
        AttributeStorage<nullptr, &ParticleEmitter::GetFloat<Field>, &ParticleEmitter::SetFloat<Field>>(), value);
}

} // namespace

DROVMARK_DEFINE_CLASS(ParticleEmitter, Resource)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_ATTRIBUTE(MatrixAttribute, "Orientation", DROVMARK_ACCESSORS(GetOrientation, SetOrientation),
                       Matrix4x4::Identity);
    DROVMARK_ATTRIBUTE_CATEGORY("Settings");
    // The bit must be the same in SetFlag's template argument and in the mask argument. SetFlag
    // turns a word that is not 0 into the mask: 4 written by EmitInversed to a word holding 8
    // gives 12. The argument after the mask is the default, so Spherical starts set and the other
    // flags clear.
    AddBitFlagAttribute<ThisClass>(
        descriptor, "Spherical",
        AttributeStorage<nullptr, &ThisClass::GetFlagWord, &ThisClass::SetFlag<Settings::kSpherical>>(),
        Settings::kSpherical, Settings::kSpherical, nullptr, nullptr);
    AddBitFlagAttribute<ThisClass>(
        descriptor, "EmitInversed",
        AttributeStorage<nullptr, &ThisClass::GetFlagWord, &ThisClass::SetFlag<Settings::kEmitInversed>>(),
        Settings::kEmitInversed, 0, nullptr, nullptr);
    AddBitFlagAttribute<ThisClass>(
        descriptor, "EmitOnSurface",
        AttributeStorage<nullptr, &ThisClass::GetFlagWord, &ThisClass::SetFlag<Settings::kEmitOnSurface>>(),
        Settings::kEmitOnSurface, 0, nullptr, nullptr);
    AddBitFlagAttribute<ThisClass>(
        descriptor, "SingleShot",
        AttributeStorage<nullptr, &ThisClass::GetFlagWord, &ThisClass::SetFlag<Settings::kSingleShot>>(),
        Settings::kSingleShot, 0, nullptr, nullptr);
    AddBitFlagAttribute<ThisClass>(
        descriptor, "SetRotation",
        AttributeStorage<nullptr, &ThisClass::GetFlagWord, &ThisClass::SetFlag<Settings::kSetRotation>>(),
        Settings::kSetRotation, 0, nullptr, nullptr);
    DROVMARK_ENUM_ATTRIBUTE("EmitAxis", DROVMARK_ACCESSORS(GetEmitAxis, SetEmitAxis), "EAXS", ParticleAxisLock::kZ,
                            ParticleAxisLock::FromText, ParticleAxisLock::ToText);
    AddPair<&Settings::mOffAxis>(descriptor, "OffAxis", 0.0f, "OffAxisVar", 15.0f);
    AddPair<&Settings::mOffPlane>(descriptor, "OffPlane", 0.0f, "OffPlaneVar", 15.0f);
    AddPair<&Settings::mParticleRate>(descriptor, "ParticleRate", 10.0f, "ParticleRateVar", 0.0f);
    AddPair<&Settings::mDelay>(descriptor, "Delay", 0.0f, "DelayVar", 0.0f);
    AddPair<&Settings::mBurst>(descriptor, "Burst", FLT_MAX, "BurstVar", 0.0f);
    AddPair<&Settings::mPause>(descriptor, "Pause", 0.0f, "PauseVar", 0.0f);
    AddPair<&Settings::mDuration>(descriptor, "Duration", FLT_MAX, "DurationVar", 0.0f);
    // With Spherical set, a length of 0 makes the shape offset zero, so the declared defaults emit
    // from a single point.
    AddFloat<&Settings::mLength>(descriptor, "Length", 0.0f);
    AddFloat<&Settings::mWidth>(descriptor, "Width", 0.0f);
    AddFloat<&Settings::mHeight>(descriptor, "Height", 0.0f);
    AddFloat<&Settings::mVelocityFactor>(descriptor, "VelocityFactor", 0.0f);
    // A single-shot emitter makes this many attempts per point, so at the default of 0 it makes no
    // particles.
    DROVMARK_ATTRIBUTE(IntAttribute, "NumberOfStartParticles",
                       DROVMARK_ACCESSORS(GetNumberOfStartParticles, SetNumberOfStartParticles), 0);
}

ParticleEmitter::ParticleEmitter() = default;

ParticleEmitter::~ParticleEmitter() = default;
