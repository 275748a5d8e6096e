#pragma once

#include "base/math/Matrix.h"
#include "base/math/Vector.h"

#include <cfloat>
#include <cstdint>
#include <memory>

struct ParticleBurstQueue;
struct ParticleEmitterSettings;
class ParticleSystemState;
class ParticleVisibilityInfo;
struct ParticleTimes;

// The running side of one emitter in one particle system state: its timers, the particles it owes and where it was at
// the end of its last emission. The state's instances form a chain in the order of the resource's "Emitters"; each
// owns the rest of the chain behind it (deleted in a loop, so a long chain cannot exhaust the stack).
//
// The timer word's low nibble is the activity (kEmitting, kPausing, kWaiting, kNotStarted, kFinished) and its high
// nibble the transition taken when the timer runs out (kBeginBurst, kBeginPause, kStart, kFinish). Every random draw
// comes from the global generator in a fixed order (Emit's comments). Main thread only.
class ParticleEmitterInstance
{
public:
    static constexpr uint32_t kEmitting = 2;
    static constexpr uint32_t kPausing = 3;
    static constexpr uint32_t kWaiting = 4;
    static constexpr uint32_t kNotStarted = 5;
    static constexpr uint32_t kFinished = 6;
    static constexpr uint32_t kBeginBurst = 0x20;
    static constexpr uint32_t kBeginPause = 0x30;
    static constexpr uint32_t kStart = 0x50;
    static constexpr uint32_t kFinish = 0x60;
    static constexpr uint32_t kActivityMask = 0xF;
    static constexpr uint32_t kTransitionMask = 0xF0;

    explicit ParticleEmitterInstance(const ParticleEmitterSettings* settings);
    ~ParticleEmitterInstance();
    ParticleEmitterInstance(const ParticleEmitterInstance&) = delete;
    ParticleEmitterInstance& operator=(const ParticleEmitterInstance&) = delete;

    static void DeleteChain(std::unique_ptr<ParticleEmitterInstance>& head);
    static void ResetChain(ParticleEmitterInstance* first);
    static void SetStopDelayChain(ParticleEmitterInstance* first, float seconds);
    static bool IsAnyAlive(const ParticleEmitterInstance* first);

    // Requests the channels the emitter writes, works out the local matrix against the resource's orientation, and
    // resets.
    void Start(ParticleSystemState& state, const Matrix4x4& resourceOrientation);
    void Reset();
    bool IsSingleShot() const;
    bool IsFinished() const { return (mTimerState & kFinished) == kFinished; }
    // Counts the timer down by dt, taking transitions while it is 0; answers the activity.
    uint32_t UpdateTimer(float dt);
    // One update's emission along the emitter's path (systemMatrix: the instance's world matrix).
    void Emit(const Matrix4x4& systemMatrix, ParticleVisibilityInfo& visibility, ParticleSystemState& state,
              const ParticleTimes& times);
    // Bursts of numberOfStartParticles at every queued point.
    void EmitAtPoints(const Matrix4x4& systemMatrix, const ParticleBurstQueue& queue,
                      ParticleVisibilityInfo& visibility, ParticleSystemState& state, const ParticleTimes& times);
    // Whether a camera of the visibility information could see particles emitted at the matrix's place.
    bool IsNearCamera(const Matrix4x4& matrix, const ParticleVisibilityInfo& visibility) const;

    uint32_t mFlags = 0;
    uint32_t mTimerState = 0;
    float mTimer = FLT_MAX;
    float mRemaining = FLT_MAX;
    float mAccumulator = 0.0f;
    Matrix4x4 mLocalMatrix = Matrix4x4::Identity;
    Vector3 mPreviousPosition;
    std::unique_ptr<ParticleEmitterInstance> mNext;
    const ParticleEmitterSettings* mSettings = nullptr;
};

// The offset of a new particle from the emitter: along its direction within a sphere of radius extents[0] (on its
// surface when onSurface), or inside (or on a face of) a box of the three extents. Draws from the global generator.
Vector3 EmitterShapeOffset(bool spherical, bool onSurface, const Vector3& direction, const float* extents);
