/*
 * Keeps the particles of one system as parallel channels in which a particle is the same index
 * everywhere, so additions, moves and removals have to reach all present channels alike. Reset
 * comes first, since it sets the capacity and makes the channels; AddParticle then appends at the
 * end, and RemoveDeadParticles ages the particles and closes the gaps. Destruction also takes down
 * the states chained behind this one.
 */
#include "effects/particles/ParticleSystemState.h"

#include "effects/particles/ParticleEmitterInstance.h"
#include "effects/particles/ParticleSettings.h"
#include "render/vertex/VertexArray.h"

#include <algorithm>
#include <cstring>

// Until Reset runs, the capacity is -1, so AddParticle refuses even the first particle (0 >= -1).
ParticleSystemState::ParticleSystemState(ParticleSettings* settings) : mSettings(settings) {}

ParticleSystemState::~ParticleSystemState()
{
    // The chain behind this state goes one state at a time, never by recursion.
    std::unique_ptr<ParticleSystemState> next = std::move(mNext);
    while (next != nullptr)
    {
        // Detaching the rest first means the state destroyed below has a null mNext, so its own
        // destructor finds no chain to walk.
        std::unique_ptr<ParticleSystemState> after = std::move(next->mNext);
        next.reset();
        next = std::move(after);
    }
    ParticleEmitterInstance::DeleteChain(mEmitters);
}

void ParticleSystemState::DeleteChain(std::unique_ptr<ParticleSystemState>& head)
{
    head.reset();
}

void ParticleSystemState::Reset()
{
    mChannelMask |= kRequiredChannels;
    mCapacity = mSettings != nullptr ? std::clamp(mSettings->mMaxParticles, 0, kMaxCapacity) : 0;
    mRespawn = mSettings != nullptr && mSettings->mReSpawn;
    mCount = 0;
    mNewCount = 0;
    for (int index = 0; index < kSlots; ++index)
    {
        // A channel that already exists is kept, so a repeated Reset allocates just the newly
        // requested ones.
        if (mChannels[index] == nullptr && (mChannelMask & ParticleChannel::Bit(index)) != 0)
        {
            mChannels[index].reset(ParticleChannel::Create(index));
        }
    }
}

int ParticleSystemState::AddParticle()
{
    if (mCount >= mCapacity)
    {
        return -1;
    }
    for (std::unique_ptr<ParticleChannel>& channel : mChannels)
    {
        if (channel != nullptr)
        {
            channel->Add();
        }
    }
    const int index = mCount;
    ++mCount;
    ++mNewCount;
    return index;
}

void ParticleSystemState::RemoveDeadParticles(float dt)
{
    // Every channel's elements are whole 32-bit words, so a run of particles moves as one block of words per channel.
    uint8_t* data[kSlots] = {};
    int stride[kSlots] = {};
    for (int index = 0; index < kSlots; ++index)
    {
        if (mChannels[index] != nullptr)
        {
            void* pointer = nullptr;
            mChannels[index]->GetData(pointer, stride[index]);
            data[index] = static_cast<uint8_t*>(pointer);
        }
    }
    ParticleLife* life = GetLife();
    const int count = mChannels[ParticleChannel::kLife] != nullptr ? mChannels[ParticleChannel::kLife]->Count() : 0;
    if (life == nullptr)
    {
        return;
    }
    for (int i = 0; i < count; ++i)
    {
        // Age is a fraction of the lifespan, not seconds: with dt 0.5 and a lifespan of 2, it
        // grows by 0.25.
        life[i].mAge += dt * (1.0f / life[i].mLifespan);
        if (life[i].mAge >= 1.0f)
        {
            // The dead test below keeps an age of exactly 1, so a finished particle is pushed
            // clearly past it.
            life[i].mAge = 2.0f;
            life[i].mLifespan = 2.0f;
        }
    }
    // Not 1.0 or more: a NaN age (a lifespan of 0 read from a file) is dead as well, so no particle outlives its
    // channels' checks.
    auto isDead = [life](int i) { return !(life[i].mAge <= 1.0f); };
    // Survivors slide down in runs. With 1 and 3 of five particles dead, 2 moves to 1 and 4 to 2,
    // leaving live at 3. Writes land below the read position, so ages not yet tested stay intact
    // although the life channel moves too.
    int live = mCount;
    int read = 0;
    int write = 0;
    while (read < mCount)
    {
        if (isDead(read))
        {
            --live;
            ++read;
            continue;
        }
        if (read == write)
        {
            ++read;
            ++write;
            continue;
        }
        int end = read + 1;
        while (end < mCount && !isDead(end))
        {
            ++end;
        }
        const int run = end - read;
        for (int index = 0; index < kSlots; ++index)
        {
            if (data[index] != nullptr)
            {
                const size_t size = size_t(stride[index]);
                // Source and destination overlap when a run is longer than the gap before it,
                // which memmove allows and memcpy does not.
                std::memmove(data[index] + size * size_t(write), data[index] + size * size_t(read), size * size_t(run));
            }
        }
        read += run;
        write += run;
    }
    if (live < mCount)
    {
        for (std::unique_ptr<ParticleChannel>& channel : mChannels)
        {
            if (channel != nullptr)
            {
                // The survivors now fill 0 to live - 1, so the leftover tail is cut from all
                // channels by the same amount.
                channel->Remove(live, mCount - live);
            }
        }
    }
    mCount = live;
}

int ParticleSystemState::GetMemoryUsage() const
{
    int total = 0;
    for (const std::unique_ptr<ParticleChannel>& channel : mChannels)
    {
        if (channel != nullptr)
        {
            total += channel->MemoryUsage();
        }
    }
    return total;
}
