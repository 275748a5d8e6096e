#pragma once

#include "base/containers/String.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// Reading and writing the fields of the lobby's request and answer records: little-endian words, and text fields
// filled with at most their size less one character and a NUL. Every read of an answer is bounded by the answer's
// size, so a short answer can never be read past; the lobby client has checked the record against its layout first.

constexpr size_t kAnswerStatusOffset = 24;

inline void PutRecordWord(uint8_t* record, size_t offset, int32_t value)
{
    std::memcpy(record + offset, &value, sizeof value);
}

inline void PutRecordText(uint8_t* record, size_t offset, size_t size, const char* text)
{
    std::memset(record + offset, 0, size);
    std::strncpy(reinterpret_cast<char*>(record + offset), text, size - 1);
}

// The word at the offset; false when the answer is too short to hold it.
inline bool ReadAnswerWord(const void* answer, int32_t size, size_t offset, int32_t& value)
{
    if (!answer || size < 0 || static_cast<size_t>(size) < offset + sizeof value)
    {
        return false;
    }
    std::memcpy(&value, static_cast<const uint8_t*>(answer) + offset, sizeof value);
    return true;
}

inline bool ReadAnswerStatus(const void* answer, int32_t size, int32_t& status)
{
    return ReadAnswerWord(answer, size, kAnswerStatusOffset, status);
}

// The text of the field, up to its NUL or the field's end, and never past the answer's end.
inline String ReadAnswerText(const void* answer, int32_t size, size_t offset, size_t fieldSize)
{
    if (!answer || size < 0 || static_cast<size_t>(size) <= offset)
    {
        return String();
    }
    const size_t room = std::min(fieldSize, static_cast<size_t>(size) - offset);
    const char* text = static_cast<const char*>(answer) + offset;
    return String(text, static_cast<int>(strnlen(text, room)));
}

inline bool ReadAnswerByte(const void* answer, int32_t size, size_t offset, uint8_t& value)
{
    if (!answer || size < 0 || static_cast<size_t>(size) <= offset)
    {
        return false;
    }
    value = static_cast<const uint8_t*>(answer)[offset];
    return true;
}
