/*
 * Turns integers, floats and fixed-size texts into little-endian bytes and back, whatever the byte
 * order of the host. The writer appends to a vector it does not own, and the reader moves one
 * position forward through bytes it does not own. Reads go through Take, which makes it the one
 * place where bounds are checked.
 */
#include "host/talvex/wire/TalvexBytes.h"

void WireWriter::U16(uint16_t value)
{
    mOut.push_back(static_cast<uint8_t>(value));
    mOut.push_back(static_cast<uint8_t>(value >> 8));
}

void WireWriter::U32(uint32_t value)
{
    for (int i = 0; i < 4; ++i)
    {
        mOut.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

void WireWriter::F32(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    U32(bits);
}

void WireWriter::Bytes(const void* bytes, size_t size)
{
    const auto* p = static_cast<const uint8_t*>(bytes);
    mOut.insert(mOut.end(), p, p + size);
}

void WireWriter::Text(const char* text, size_t fieldSize)
{
    size_t length = 0;
    // Stopping one short of the field keeps room for a NUL: "abcd" in a field of 4 becomes "abc"
    // and a NUL. A null text gives a field of NULs.
    while (text && length + 1 < fieldSize && text[length] != '\0')
    {
        ++length;
    }
    Bytes(text, length);
    mOut.insert(mOut.end(), fieldSize - length, uint8_t(0));
}

const uint8_t* WireReader::Take(size_t size)
{
    // mAt never passes mSize, so the subtraction cannot wrap, whereas mAt + size could.
    if (mFailed || mSize - mAt < size)
    {
        mFailed = true;
        return nullptr;
    }
    const uint8_t* p = mBytes + mAt;
    mAt += size;
    return p;
}

uint8_t WireReader::U8()
{
    const uint8_t* p = Take(1);
    return p ? p[0] : 0;
}

uint16_t WireReader::U16()
{
    const uint8_t* p = Take(2);
    return p ? static_cast<uint16_t>(p[0] | p[1] << 8) : 0;
}

uint32_t WireReader::U32()
{
    const uint8_t* p = Take(4);
    return p ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24 : 0;
}

float WireReader::F32()
{
    const uint32_t bits = U32();
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

void WireReader::Text(char* out, size_t fieldSize)
{
    const uint8_t* p = Take(fieldSize);
    if (p && std::memchr(p, 0, fieldSize) == nullptr)
    {
        mFailed = true;
    }
    if (mFailed || !p)
    {
        std::memset(out, 0, fieldSize);
        return;
    }
    std::memcpy(out, p, fieldSize);
}
