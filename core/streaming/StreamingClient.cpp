/*
 * Implements the provider without memory. Its methods keep no state, so the one static object can
 * stand in for several resource classes at once, and Update has nothing to wait for.
 */
#include "core/streaming/StreamingClient.h"

namespace
{
StreamingClient gDefaultStreamingClient;
}

StreamingClient::~StreamingClient() = default;

void StreamingClient::Initialize(uint32_t) {}

void StreamingClient::Shutdown() {}

bool StreamingClient::Owns(const void*)
{
    return false;
}

uint32_t StreamingClient::GetPoolSize()
{
    return 0;
}

void* StreamingClient::Allocate(Resource*, uint32_t)
{
    return nullptr;
}

void StreamingClient::Free(void*, int) {}

bool StreamingClient::Update(int)
{
    return true;
}

StreamingClient* GetDefaultStreamingClient()
{
    return &gDefaultStreamingClient;
}
