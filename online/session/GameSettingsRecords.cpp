/*
 * Moves text between a String and a fixed-size text field in a record's bytes; both directions
 * subtract one from the size, so it must be at least 1.
 */
#include "online/session/GameSettingsRecords.h"

#include <cstring>

void WriteRecordText(uint8_t* bytes, size_t offset, size_t size, const String& text)
{
    const size_t length = strnlen(text.GetText(), static_cast<size_t>(text.GetLength()));
    const size_t kept = length < size - 1 ? length : size - 1;
    // Zeroing first supplies the closing NUL: a 20-character text in a 17-byte field keeps 16.
    std::memset(bytes + offset, 0, size);
    std::memcpy(bytes + offset, text.GetText(), kept);
}

String ReadRecordText(const uint8_t* bytes, size_t offset, size_t size)
{
    const char* field = reinterpret_cast<const char*>(bytes + offset);
    return String(field, static_cast<int>(strnlen(field, size - 1)));
}
