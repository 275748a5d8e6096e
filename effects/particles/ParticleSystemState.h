#pragma once

#include "base/math/Box.h"
#include "effects/particles/ParticleChannel.h"

#include <cstdint>
#include <memory>

class ParticleEmitterInstance;
struct ParticleSettings;
class VertexArray;

// The simulated time of one state in seconds: the previous and the current time of its last emission pass. Emitters
// and modifiers take the pair as the step they advance over.
struct ParticleTimes
{
    float mPrevious = 0.0f;
    float mCurrent = 0.0f;

    float GetStep() const { return mCurrent - mPrevious; }
};

// The particles of one particle system of an active instance, as a structure of arrays (ParticleChannel), with the
// system's emitter instances, the general drawing path's cached vertex array, the particles' bounds and the next
// state of the instance's chain. The chain holds one state per system of the resource tree in pre-order
// (ParticleSystemResource::CreateStates); each state owns the rest of the chain behind it. Deleting a chain walks it in
// a loop, so a long chain cannot exhaust the stack.
//
// The capacity (the settings' MaxParticles) is a hard limit: AddParticle refuses a particle once the count reaches it,
// so no rate or burst grows the arrays without bound. Main thread only.
class ParticleSystemState
{
public:
    static constexpr int kSlots = ParticleChannel::kSlots;
    // Life, position and velocity: every state has them.
    static constexpr uint32_t kRequiredChannels = 0x0D;
    // The most particles any state holds, whatever its settings ask for (they may come from a file that has not been
    // checked yet: an instance can be activated before its resource's MsgInit).
    static constexpr int32_t kMaxCapacity = 16384;

    explicit ParticleSystemState(ParticleSettings* settings);
    ~ParticleSystemState();
    ParticleSystemState(const ParticleSystemState&) = delete;
    ParticleSystemState& operator=(const ParticleSystemState&) = delete;

    // Deletes the chain held in head and leaves head null.
    static void DeleteChain(std::unique_ptr<ParticleSystemState>& head);

    // The required channels joined to the mask, the capacity (MaxParticles within 0 to kMaxCapacity) and respawn flag
    // from the settings, the counts zeroed,
    // and a channel made for every requested index that has an element kind and none yet.
    void Reset();
    // Appends one element to every present channel and answers the new particle's index (count and new count each
    // grow by one); -1, with nothing appended, when the state is at its capacity.
    int AddParticle();
    // Ages every particle by dt, then removes the dead ones (age above 1), keeping the survivors in their order.
    void RemoveDeadParticles(float dt);

    bool HasChannel(int index) const { return mChannels[index] != nullptr; }
    ParticleChannel* GetChannel(int index) const { return mChannels[index].get(); }
    // The elements of a channel, null when it is absent or empty.
    ParticleLife* GetLife() const { return Elements<ParticleLife>(ParticleChannel::kLife); }
    Vector3* GetPositions() const { return Elements<Vector3>(ParticleChannel::kPosition); }
    Vector3* GetVelocities() const { return Elements<Vector3>(ParticleChannel::kVelocity); }
    float* GetAngles() const { return Elements<float>(ParticleChannel::kAngle); }
    float* GetSizes() const { return Elements<float>(ParticleChannel::kSize); }
    Colour* GetColours() const { return Elements<Colour>(ParticleChannel::kColor); }
    // The memory the state's channels take (ParticleChannel::MemoryUsage summed).
    int GetMemoryUsage() const;

    ParticleSettings* mSettings = nullptr;
    int32_t mCapacity = -1;
    bool mRespawn = false;
    uint32_t mChannelMask = 0;
    std::unique_ptr<ParticleChannel> mChannels[kSlots];
    int32_t mCount = 0;
    int32_t mNewCount = 0;
    ParticleTimes mTimes;
    std::unique_ptr<ParticleEmitterInstance> mEmitters;
    std::unique_ptr<VertexArray> mVertexArray;
    Box mBounds = Box::Empty;
    std::unique_ptr<ParticleSystemState> mNext;

private:
    template <typename T>
    T* Elements(int index) const
    {
        auto* channel = static_cast<ParticleChannelOf<T>*>(mChannels[index].get());
        return channel != nullptr && channel->Count() > 0 ? channel->GetElements() : nullptr;
    }
};
