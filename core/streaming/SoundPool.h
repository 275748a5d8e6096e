#pragma once

#include "core/streaming/StreamingClient.h"

// The memory provider of sounds. Sound data lives in the sound processor's own memory, so this provider only gives
// the streaming manager a size to account against: it allocates nothing and owns every address.
class SoundPool : public StreamingClient
{
public:
    void Initialize(uint32_t poolSize) override { mPoolSize = poolSize; }
    void Shutdown() override { mPoolSize = 0; }
    bool Owns(const void*) override { return true; }
    uint32_t GetPoolSize() override { return mPoolSize; }
    void* Allocate(Resource*, uint32_t) override { return nullptr; }
    void Free(void*, int) override {}
    bool Update(int) override { return true; }

private:
    uint32_t mPoolSize = 0;
};
