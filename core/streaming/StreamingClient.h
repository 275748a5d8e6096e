#pragma once

#include <cstdint>

class Resource;

// The memory provider of a resource class: the streaming manager asks it for the blocks that resource data is read
// into and gives them back through it. This base is the default provider, which stands in for a class until the game
// installs a real one: it has no memory, so it answers 0 or null to every query and true to Update.
class StreamingClient
{
public:
    StreamingClient() = default;
    StreamingClient(const StreamingClient&) = delete;
    StreamingClient& operator=(const StreamingClient&) = delete;
    virtual ~StreamingClient();

    // Gives the provider its memory (the game calls it).
    virtual void Initialize(uint32_t poolSize);
    // Releases it.
    virtual void Shutdown();
    // True when the address lies in the provider's memory.
    virtual bool Owns(const void* address);
    // The provider's total size in bytes.
    virtual uint32_t GetPoolSize();
    // A block of at least size bytes for the owner's data, or null.
    [[nodiscard]] virtual void* Allocate(Resource* owner, uint32_t size);
    // Gives a block back at once (delayFrames below 1) or after that many frames.
    virtual void Free(void* block, int delayFrames);
    // Once per manager step, with the renderer's frame counter; true when the provider has nothing left in progress.
    virtual bool Update(int frame);
};

// The one default provider, made at program start.
StreamingClient* GetDefaultStreamingClient();
