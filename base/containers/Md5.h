#pragma once

#include <cstdint>

// The running state of one digest.
struct Md5Context
{
    uint8_t mFinished;
    uint32_t mState[4];
    uint64_t mByteCount;
    uint8_t mBlock[64];
};

// The MD5 message digest (RFC 1321).
class Md5
{
public:
    static void Init(Md5Context& context);
    static void Update(Md5Context& context, const void* data, int length);
    // Pads and closes the message on the first call; every call writes the same 16 bytes.
    static void Final(uint8_t digest[16], Md5Context& context);
    static void Digest(uint8_t digest[16], const void* data, int length);
};
