/*
 * Translates three settings between their stored integers and their words. Each setting has one
 * table, which its parser and its printer both hand to the shared templates, so the two directions
 * cannot drift apart.
 */
#include "game/system/SettingTypes.h"

#include "base/containers/String.h"

namespace
{

struct ValueName
{
    int32_t mValue;
    const char* mName;
};

// A new value needs just a row here: the templates take the length from the array type.
constexpr ValueName kVideoModes[] = {{kVideoModePal, "PAL"}, {kVideoModeNtsc, "NTSC"}};
constexpr ValueName kAspects[] = {{kAspect4By3, "4:3"}, {kAspect16By9, "16:9"}};
constexpr ValueName kSpeakerSetups[] = {{kSpeakerSetupMono, "Mono"}, {kSpeakerSetupStereo, "Stereo"}};

// Searches the rows in order, so the first name that matches would win over a later duplicate.
template <size_t N>
bool ParseName(const ValueName (&names)[N], const String& text, int32_t& value)
{
    for (const ValueName& name : names)
    {
        if (text.EqualsNoCase(name.mName))
        {
            value = name.mValue;
            return true;
        }
    }
    return false;
}

// The integer may be out of range: 2 as an aspect matches neither row and gives false.
template <size_t N>
bool PrintName(const ValueName (&names)[N], int32_t value, String& text)
{
    for (const ValueName& name : names)
    {
        if (name.mValue == value)
        {
            text = name.mName;
            return true;
        }
    }
    return false;
}

} // namespace

bool ParseVideoMode(const String& text, int32_t& value)
{
    return ParseName(kVideoModes, text, value);
}

bool VideoModeToText(int32_t value, String& text)
{
    return PrintName(kVideoModes, value, text);
}

bool ParseAspect(const String& text, int32_t& value)
{
    return ParseName(kAspects, text, value);
}

bool AspectToText(int32_t value, String& text)
{
    return PrintName(kAspects, value, text);
}

bool ParseSpeakerSetup(const String& text, int32_t& value)
{
    return ParseName(kSpeakerSetups, text, value);
}

bool SpeakerSetupToText(int32_t value, String& text)
{
    return PrintName(kSpeakerSetups, value, text);
}
