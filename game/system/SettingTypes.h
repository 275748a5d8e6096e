#pragma once

#include <cstdint>

class String;

// The three enumerated settings of the application object, stored as 32-bit integers and read and written as words:
// the video mode ("VMDE": 1 "PAL", 0 "NTSC"), the screen aspect ("VSPT": 0 "4:3", 1 "16:9") and the speaker setup
// ("SSTP": 1 "Mono", 0 "Stereo"). Parsing takes any letter case and writes the out value only on success; the text
// written is always the form above, and a value without a name answers false and leaves the text as it was. The
// attributes that use them are registered by GameSystem.
bool ParseVideoMode(const String& text, int32_t& value);
bool VideoModeToText(int32_t value, String& text);
bool ParseAspect(const String& text, int32_t& value);
bool AspectToText(int32_t value, String& text);
bool ParseSpeakerSetup(const String& text, int32_t& value);
bool SpeakerSetupToText(int32_t value, String& text);

constexpr int32_t kVideoModeNtsc = 0;
constexpr int32_t kVideoModePal = 1;
constexpr int32_t kAspect4By3 = 0;
constexpr int32_t kAspect16By9 = 1;
constexpr int32_t kSpeakerSetupStereo = 0;
constexpr int32_t kSpeakerSetupMono = 1;
