#pragma once

// The sound driver module Chorlap: a resident module that serves the sound protocol (sound/SoundProtocol.h) and drives
// the sound processor. Its entry starts the request thread (priority 48), which registers the server and runs the
// dispatcher for every call; initialisation (call 0x110) sets the sound processor up, starts the update thread (47,
// woken every 16666 microseconds by a hardware timer) and the transfer thread (46), and shutdown (0x120) stops them
// again. Before initialisation, and after shutdown, batches are answered with empty event lists and touch nothing.

#include "host/iop/IopKernelApi.h"
#include "sound/SoundProtocol.h"

#include <stdint.h>

namespace Chorlap
{
constexpr uint32_t kTickMicroseconds = 16666;
constexpr uint16_t kModuleVersion = 0x0100;

// The module's entry (the shared object's IopModuleStart, or a built-in module's entry in tests).
int ChorlapStart(int argc, char** argv, const IopKernel* kernel);

// The server's function: answers the reply buffer.
void* Dispatch(int function, void* buffer, int size);

void SetReverb(const SoundProtocol::SetReverbPayload& payload);
void SetModulation(const SoundProtocol::SetModulationPayload& payload);
// One tick of the modulation oscillator, while the reverb type is Flange or above.
void StepModulation(uint32_t microseconds);
} // namespace Chorlap
