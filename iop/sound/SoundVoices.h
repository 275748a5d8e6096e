#pragma once

// The sound module's samples and voices: loading samples into sound memory, playing them on the 48 voices with
// volume, pitch, start offset and loop point, the optional second voice that feeds only the reverb, stopping,
// freeing, the per-tick key-on and mix switching, the check of finished voices, and the movie sound's set-up.
// Streams (SoundStreams.h) use the same voice operations.
//
// The voice operations are called with SPUSema held, except VoiceTick and CheckFinishedVoices, which take it
// themselves. The command handlers run on the request thread and take it where they need it.

#include "iop/sound/ChorlapState.h"
#include "sound/SoundProtocol.h"

#include <stdint.h>

namespace Chorlap
{
// Cursor 0, voice records cleared, the mix masks read back from both cores, key masks empty.
void VoicesReset();
// Points every voice at the silent block, silences both cores and resets the voices (shutdown).
void VoicesSilence();

VoiceRecord& Voice(uint32_t voice);
uint8_t AllocVoice(bool coreOneOnly);
bool AllocGroup(uint32_t instance, uint32_t group, bool keep);
void KeyOnGroup(uint32_t instance, uint32_t group);
void StopGroup(uint32_t instance, uint32_t group);
void SetGroupVolumes(uint32_t instance, uint32_t group, uint32_t dry, uint32_t wet);
void SetGroupPitch(uint32_t instance, uint32_t group, uint32_t pitch);
bool IsVoiceFree(uint32_t voice);
void ReleaseIfSilent(uint32_t instance, uint32_t voice);
// Gives back voices an aborted start took: their hold flags cleared and their owner forgotten.
void ReturnVoices(uint32_t instance);

void VoiceTick(uint32_t microseconds);
void CheckFinishedVoices();
// The reply's voice figures: free voices per core, and position events for the sounding sample voices.
void CountVoices(uint16_t& freeCore0, uint16_t& freeCore1);

void gPS2LoadSampleFromEE(const SoundProtocol::LoadPayload& payload);
void gPS2PlaySample(const SoundProtocol::PlaySamplePayload& payload);
void gPS2FreeSample(uint32_t resource);
void gPS2SetActiveSample(const SoundProtocol::SetSampleParamsPayload& payload);
void StopInstance(uint32_t instance);
void SetupMovieAudio(const SoundProtocol::MovieAudioRequest& request, uint8_t* reply);
void ReleaseMovieAudio();
} // namespace Chorlap
