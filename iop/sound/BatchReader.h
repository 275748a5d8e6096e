#pragma once

// The sound module's two passes over one batch of commands. The first pass carries out only the stops and skips every
// other command by its size; the second carries out everything else in order and skips the stops. So every stop of a
// batch takes effect before any start, load or change of the same batch. A zero word ends a pass, and so does a word
// the pass has no entry for (the reserved word 0x220 is skipped by the first pass and ends the second); a command whose
// payload would reach past the bytes received ends the pass too, so a pass never reads beyond what was sent.
//
// Plain code without kernel calls; the dispatcher runs it on the request thread.

#include "sound/SoundProtocol.h"

#include <stdint.h>

enum class BatchPass
{
    Stops,
    Others,
};

// Carries out one command; the payload holds PayloadSize(command) bytes.
using BatchCommandFunction = void (*)(void* context, SoundProtocol::SoundCommand command, const uint8_t* payload);

// Runs one pass; answers the number of commands carried out.
uint32_t RunBatchPass(const uint8_t* batch, uint32_t size, BatchPass pass, BatchCommandFunction execute, void* context);
