#pragma once

#include "sound/movie/MpegPlayback.h"

#include <cstdint>

// A movie's sound on the sound processor, one movie at a time (global state). Modes 1 and 3 copy the sound stream of
// the playback's audio ring into a loop buffer in I/O processor memory that the sound device's movie core
// (HwSoundDevice::GetMovieCore) plays through its block input at 48 kHz:
//   mode 1  16-bit PCM: a 24576-byte loop of 1024-byte units (256 left samples, then 256 right ones);
//   mode 3  raw digital data: a 49152-byte loop in which every 512 data bytes are followed by 512 zero bytes, with the
//           core's digital output switched to the bitstream form while it plays (the host's output makes no sound
//           of it);
//   mode 2  ADPCM on the two voices and 8192 bytes of sound memory the sound driver reserves for the movie
//           (HwSoundDevice::SetupMovieAudio): each channel loops over its own 4096 bytes, refilled a 1024-byte unit
//           at a time (the channels' interleaved blocks gathered per unit), the loop flags written by the feed; the
//           stream's own block flags are ignored. Needs a bound sound device.
// Set up, fed while prebuffering, started once the loop is full, fed once per frame, stopped. The feed never writes
// the unit the block input (or the left voice) is playing, and for the block input not the unit before it either
// (a guard unit): when its write offset meets the play position the loop counts as full. Needs a started I/O
// processor and sound processor (host/iop, host/spu2); without them the set-up fails, reported.

void MovieAudioInit();
// False, reported, when the mode cannot be played here or the loop buffer cannot be allocated.
[[nodiscard]] bool MovieAudioSetup(int mode, const MpegAudioHeader& header);
bool MovieAudioIsPrebuffered();
void MovieAudioStart();
// An MpegAudioFeedFunction: copies what fits from the ring into the loop; answers the ring bytes taken, which stop
// short, reported, where the I/O processor refuses a transfer.
uint32_t MovieAudioFeed(const uint8_t* ring, uint32_t size, uint32_t readOffset, uint32_t fill, void* argument);
// 0 to 1.
void MovieAudioSetVolume(float volume);
void MovieAudioStop();
// The mode set up (0 when none), for tests.
int MovieAudioGetMode();
