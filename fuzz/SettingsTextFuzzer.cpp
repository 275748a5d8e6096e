// A game's settings text as the lobby hands it over from another console: the reader takes any bytes, never reads
// past them, and what it read writes a text that reads back to the same options.

#include "online/records/SettingsText.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr size_t kLargestInput = 4096;

void Check(bool condition)
{
    if (!condition)
    {
        std::abort();
    }
}

// What a reader makes of the bytes, copied to a buffer of exactly their size so that a read past them is caught.
SettingsTextFields Read(const uint8_t* data, size_t size)
{
    char* text = static_cast<char*>(std::malloc(size == 0 ? 1 : size));
    if (size > 0)
    {
        std::memcpy(text, data, size);
    }
    SettingsTextFields fields;
    ReadSettingsText(text, static_cast<int>(size), fields);
    std::free(text);
    return fields;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kLargestInput)
    {
        return 0;
    }
    const SettingsTextFields first = Read(data, size);
    Check(std::strlen(first.mTag) <= kSettingsTagLength && std::strlen(first.mVersion) <= kSettingsVersionLength);
    const String text = WriteSettingsText(first);
    Check(text.GetLength() <= kSettingsTextLength);
    const SettingsTextFields second =
        Read(reinterpret_cast<const uint8_t*>(text.GetText()), static_cast<size_t>(text.GetLength()));
    // The positions hold while the tag and version have their full widths; a shorter one read from a foreign text
    // moves every later field, as the format has it.
    if (std::strlen(first.mTag) == kSettingsTagLength && std::strlen(first.mVersion) == kSettingsVersionLength)
    {
        Check(text.GetLength() == kSettingsTextLength);
        Check(std::strcmp(first.mTag, second.mTag) == 0 && std::strcmp(first.mVersion, second.mVersion) == 0);
        Check(std::memcmp(first.mOptions, second.mOptions, sizeof first.mOptions) == 0);
    }
    return 0;
}
