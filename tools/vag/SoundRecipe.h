#pragma once

#include "host/spu2/SpuWavFile.h"

#include <string>

// Sound recipes: the text sources of the sample disc's sounds, made into 16-bit sound at build time. One setting or
// event per line; '#' starts a comment:
//   rate HZ                                          sample rate, 8000 to 48000 (default 22050)
//   channels N                                       1 to 8 (default 1)
//   length SECONDS                                   default: the end of the last event
//   fade SECONDS                                     rise and fall of the events after it (default 0.005)
//   tone CHANNEL START DURATION FREQUENCY AMPLITUDE  a sine
//   sweep CHANNEL START DURATION FROM TO AMPLITUDE   a sine gliding from one frequency to the other
//   noise CHANNEL START DURATION AMPLITUDE SEED      white noise from a seeded generator
// CHANNEL is a channel number from 0 or "all"; times are in seconds, frequencies in Hz, amplitudes 0 to 1 of full
// scale. Each event rises and falls over the fade (half its length when shorter), so that it starts and ends
// without a click and a sound whose events all end by its length loops without one; a steady sound meant to loop
// takes fade 0 and whole periods in its length. Events add up, clamped to 16 bits.

// False, with the line and the reason in error, for a recipe that does not read.
[[nodiscard]] bool SynthesizeRecipe(const std::string& text, SpuWavData& sound, std::string& error);
