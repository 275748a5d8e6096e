#pragma once

#include "base/image/Colour.h"
#include "effects/particles/ParticleSysVar.h"

#include <cstdint>

class String;

// The axis a particle's quad turns about (and an emitter's emit axis): attribute type EAXS. Texts are read without
// regard to case; 0 reads from "none" and is written "None".
struct ParticleAxisLock
{
    static constexpr int32_t kNone = 0;
    static constexpr int32_t kX = 1;
    static constexpr int32_t kY = 2;
    static constexpr int32_t kZ = 3;

    // False (and the value unchanged) for a text outside the table, or a value outside it.
    static bool FromText(const String& text, int32_t& value);
    static bool ToText(int32_t value, String& text);
};

// How a particle system takes light: attribute type EPLT.
struct ParticleLighting
{
    static constexpr int32_t kNone = 0;
    static constexpr int32_t kStatic = 1;
    static constexpr int32_t kDynamic = 2;

    static bool FromText(const String& text, int32_t& value);
    static bool ToText(int32_t value, String& text);
};

// What a new particle of one system starts with, and how many the system may hold. Owned by its resource
// (ParticleSystemResource); the states of the system's instances point at it. The values are those a resource has when
// made by code; an object file's resource takes the declared defaults of its attributes instead.
struct ParticleSettings
{
    static constexpr int32_t kConstructedMaxParticles = 16;

    int32_t mMaxParticles = kConstructedMaxParticles;
    bool mReSpawn = true;
    int32_t mAxisLock = ParticleAxisLock::kNone;
    int32_t mLighting = ParticleLighting::kNone;
    // Lifespan in seconds, speed, angle in degrees, size.
    ParticleSysVar mLife;
    ParticleSysVar mVelocity;
    ParticleSysVar mRotation2D;
    ParticleSysVar mSize;
    Colour mColorValue = Colour(0xFFFFFFFFu);
};
