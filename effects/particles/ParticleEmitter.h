#pragma once

#include "base/math/Matrix.h"
#include "core/object/ClassRegistration.h"
#include "core/streaming/Resource.h"
#include "effects/particles/ParticleSysVar.h"

#include <cfloat>
#include <cstdint>

// Where, when, how often and in which direction an emitter makes particles. The values are those of an emitter made
// by code; an object file's emitter takes the declared defaults of its attributes (ParticleEmitter.cpp), which differ
// (NumberOfStartParticles 0, VelocityFactor 0, Burst and Duration the largest float, Spherical set, EmitAxis z).
struct ParticleEmitterSettings
{
    static constexpr uint32_t kSetRotation = 2;
    static constexpr uint32_t kEmitInversed = 4;
    static constexpr uint32_t kSpherical = 8;
    static constexpr uint32_t kEmitOnSurface = 16;
    static constexpr uint32_t kSingleShot = 32;

    uint32_t mFlags = 0;
    int32_t mEmitAxis = 0;
    // Degrees off the emit axis inside the emit plane, and out of the plane.
    ParticleSysVar mOffAxis;
    ParticleSysVar mOffPlane;
    // Particles per second.
    ParticleSysVar mParticleRate;
    // Seconds before the first burst; of a burst (value 0: endless); of a pause; of all emitting (value 0: no limit).
    ParticleSysVar mDelay;
    ParticleSysVar mBurst;
    ParticleSysVar mPause;
    ParticleSysVar mDuration;
    // Box edges, or the sphere's radius (length only).
    float mLength = 0.0f;
    float mWidth = 0.0f;
    float mHeight = 0.0f;
    // The share of the emitter's own movement new particles take.
    float mVelocityFactor = 1.0f;
    // Relative to the particle system.
    Matrix4x4 mOrientation = Matrix4x4::Identity;
    // Owed at every (re)start; per point in point emission.
    int32_t mNumberOfStartParticles = 1;
};

// A shareable description of particle emission, listed by particle system resources ("Emitters"). Each state of an
// instance runs it through a ParticleEmitterInstance of its own. Registered as "ParticleEmitter". Main thread only.
class ParticleEmitter : public Resource
{
    DROVMARK_DECLARE_CLASS(ParticleEmitter)

public:
    static constexpr uint32_t kClassFlags = 0x106;
    static constexpr uint32_t kMemorySize = 192;

    ParticleEmitter();
    ~ParticleEmitter() override;

    uint32_t GetMemorySize() override { return kMemorySize; }
    bool IsSingleShot() const { return (mSettings.mFlags & ParticleEmitterSettings::kSingleShot) != 0; }
    ParticleEmitterSettings& GetSettings() { return mSettings; }
    const ParticleEmitterSettings& GetSettings() const { return mSettings; }

    // The attributes' accessors: the flag word (through which the bit-flag attributes read and write their bits),
    // the emit axis, the parts of the pairs, the extents and factor, the orientation and the start count.
    template <ParticleSysVar ParticleEmitterSettings::*Pair>
    float GetPairValue() const
    {
        return (mSettings.*Pair).mValue;
    }
    template <ParticleSysVar ParticleEmitterSettings::*Pair>
    void SetPairValue(const float& value, int)
    {
        if (AcceptParticleValue(value))
        {
            (mSettings.*Pair).mValue = value;
        }
    }
    template <ParticleSysVar ParticleEmitterSettings::*Pair>
    float GetPairVariance() const
    {
        return (mSettings.*Pair).mVariance;
    }
    template <ParticleSysVar ParticleEmitterSettings::*Pair>
    void SetPairVariance(const float& value, int)
    {
        if (AcceptParticleValue(value))
        {
            (mSettings.*Pair).mVariance = value;
        }
    }
    template <float ParticleEmitterSettings::*Field>
    float GetFloat() const
    {
        return mSettings.*Field;
    }
    template <float ParticleEmitterSettings::*Field>
    void SetFloat(const float& value, int)
    {
        if (AcceptParticleValue(value))
        {
            mSettings.*Field = value;
        }
    }
    int32_t GetEmitAxis() const { return mSettings.mEmitAxis; }
    void SetEmitAxis(const int32_t& axis, int) { mSettings.mEmitAxis = axis; }
    Matrix4x4 GetOrientation() const { return mSettings.mOrientation; }
    void SetOrientation(const Matrix4x4& orientation, int) { mSettings.mOrientation = orientation; }
    int32_t GetNumberOfStartParticles() const { return mSettings.mNumberOfStartParticles; }
    void SetNumberOfStartParticles(const int32_t& count, int) { mSettings.mNumberOfStartParticles = count; }
    uint32_t GetFlagWord() const { return mSettings.mFlags; }
    // The attribute hands over its own bit alone: only that bit changes.
    template <uint32_t Mask>
    void SetFlag(const uint32_t& word, int)
    {
        mSettings.mFlags = (mSettings.mFlags & ~Mask) | (word != 0 ? Mask : 0u);
    }

private:
    ParticleEmitterSettings mSettings;
};
