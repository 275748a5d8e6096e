#pragma once

// ADPCM streams: music, speech and long ambiences read from the disc through the file module into a transfer buffer,
// moved 2048 bytes per channel at a time into a 4 KB buffer per channel in sound memory, and played by voices that loop
// over their buffer while the module refills the half they have just left.
//
// Every stream command and the per-tick update hold UpdateADPCMSema; voice work inside them takes SPUSema after it.
// The read counts and the transfer-in-flight flags are written by the file module and the transfer thread without a
// lock: each is one word or byte that its owner sets and the other side only clears.
//
// What comes from outside is checked before it is used: channel counts of 1 to 8, nonzero rates and track counts, data
// sizes of whole chunks; start positions beyond the data start at its beginning.

#include "sound/SoundProtocol.h"

#include <stdint.h>

namespace Chorlap
{
constexpr uint32_t kStreamBuffers = 12;
constexpr uint32_t kStreamAreaBytes = kStreamBuffers * 4096;

// UpdateADPCMSema (once), the stream area placed in sound memory, no buffer owned.
void StreamsSetUp();
// Stops and frees every stream, then gives the stream area back.
void StreamsShutDown();
// The update thread's work each tick, before the voice tick.
void sUpdateStreams();

uint32_t gPS2SetupADPCMStream(const SoundProtocol::LoadPayload& payload);
uint32_t gPS2PrebufferADPCMStream(const SoundProtocol::PrebufferPayload& payload);
void gPS2StartADPCMStream(const SoundProtocol::StartStreamPayload& payload);
void gPS2AdjustStream(const SoundProtocol::SetStreamParamsPayload& payload);
void FreeStream(uint32_t resource);
void ReportStreamLevel(uint32_t resource);
// The stop command for a resource that has a stream record.
void StopStreamOf(uint32_t resource);
} // namespace Chorlap
