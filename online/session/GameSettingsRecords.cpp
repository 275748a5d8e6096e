#include "online/session/GameSettingsRecords.h"

#include <cstring>

int32_t ReadRecordWord(const uint8_t* bytes, size_t offset)
{
    const uint8_t* p = bytes + offset;
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

void WriteRecordWord(uint8_t* bytes, size_t offset, int32_t value)
{
    const uint32_t word = static_cast<uint32_t>(value);
    uint8_t* p = bytes + offset;
    p[0] = static_cast<uint8_t>(word);
    p[1] = static_cast<uint8_t>(word >> 8);
    p[2] = static_cast<uint8_t>(word >> 16);
    p[3] = static_cast<uint8_t>(word >> 24);
}

void WriteRecordText(uint8_t* bytes, size_t offset, size_t size, const String& text)
{
    const size_t length = strnlen(text.GetText(), static_cast<size_t>(text.GetLength()));
    const size_t kept = length < size - 1 ? length : size - 1;
    std::memset(bytes + offset, 0, size);
    std::memcpy(bytes + offset, text.GetText(), kept);
}

String ReadRecordText(const uint8_t* bytes, size_t offset, size_t size)
{
    const char* field = reinterpret_cast<const char*>(bytes + offset);
    return String(field, static_cast<int>(strnlen(field, size - 1)));
}
