#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// Little-endian writing and bounds-checked reading of wire records. A read past the end, or a text without its NUL
// inside its field, fails the reader for good (Failed() stays true and every later read gives zeros), so a codec reads
// every field and checks once at the end; nothing it read is used unless the reader did not fail.

class WireWriter
{
public:
    explicit WireWriter(std::vector<uint8_t>& out) : mOut(out) {}
    void U8(uint8_t value) { mOut.push_back(value); }
    void U16(uint16_t value);
    void U32(uint32_t value);
    void I32(int32_t value) { U32(static_cast<uint32_t>(value)); }
    void F32(float value);
    void Bytes(const void* bytes, size_t size);
    // A text field of a fixed size: the text cut to size - 1 characters, then NULs to the size.
    void Text(const char* text, size_t fieldSize);

private:
    std::vector<uint8_t>& mOut;
};

class WireReader
{
public:
    WireReader(const uint8_t* bytes, size_t size) : mBytes(bytes), mSize(size) {}
    uint8_t U8();
    uint16_t U16();
    uint32_t U32();
    int32_t I32() { return static_cast<int32_t>(U32()); }
    float F32();
    // Copies a fixed-size text field; it fails the reader unless a NUL lies inside the field.
    void Text(char* out, size_t fieldSize);
    // The next size bytes in place, or null (and failed) when fewer are left.
    const uint8_t* Take(size_t size);
    size_t Left() const { return mFailed ? 0 : mSize - mAt; }
    bool Failed() const { return mFailed; }
    bool AtEnd() const { return !mFailed && mAt == mSize; }

private:
    const uint8_t* mBytes;
    size_t mSize;
    size_t mAt = 0;
    bool mFailed = false;
};
