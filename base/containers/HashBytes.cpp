/*
 * Hashes a run of bytes to 32 bits by adding 12 bytes at a time to three words and mixing them
 * after each block. The tail and the total length go into a last mix, and the third word is the
 * result.
 */
#include "base/containers/HashBytes.h"

#include "base/system/ByteOrder.h"

namespace
{
// Unsigned arithmetic wraps by design. Each step can be undone, so mixing loses no state; changing
// a shift or the order changes the hashes.
inline void Mix(uint32_t& a, uint32_t& b, uint32_t& c)
{
    a -= b;
    a -= c;
    a ^= c >> 13;
    b -= c;
    b -= a;
    b ^= a << 8;
    c -= a;
    c -= b;
    c ^= b >> 13;
    a -= b;
    a -= c;
    a ^= c >> 12;
    b -= c;
    b -= a;
    b ^= a << 16;
    c -= a;
    c -= b;
    c ^= b >> 5;
    a -= b;
    a -= c;
    a ^= c >> 3;
    b -= c;
    b -= a;
    b ^= a << 10;
    c -= a;
    c -= b;
    c ^= b >> 15;
}
} // namespace

uint32_t HashBytes(const void* data, int length, uint32_t initial)
{
    const uint8_t* k = static_cast<const uint8_t*>(data);
    uint32_t a = 0x9e3779b9u;
    uint32_t b = 0x9e3779b9u;
    // Passing an earlier hash as the initial value chains several runs into one.
    uint32_t c = initial;
    int remaining = length;
    while (remaining >= 12)
    {
        a += LoadLittleU32(k);
        b += LoadLittleU32(k + 4);
        c += LoadLittleU32(k + 8);
        Mix(a, b, c);
        k += 12;
        remaining -= 12;
    }
    // The length takes the low end of c, which is why the tail bytes for c start at bit 8.
    c += uint32_t(length);
    // Enters at the last tail byte and falls through to the first: with 5 left, k[4] goes into b
    // and k[3] to k[0] fill a.
    switch (remaining)
    {
        case 11:
            c += uint32_t(k[10]) << 24;
            [[fallthrough]];
        case 10:
            c += uint32_t(k[9]) << 16;
            [[fallthrough]];
        case 9:
            c += uint32_t(k[8]) << 8;
            [[fallthrough]];
        case 8:
            b += uint32_t(k[7]) << 24;
            [[fallthrough]];
        case 7:
            b += uint32_t(k[6]) << 16;
            [[fallthrough]];
        case 6:
            b += uint32_t(k[5]) << 8;
            [[fallthrough]];
        case 5:
            b += k[4];
            [[fallthrough]];
        case 4:
            a += uint32_t(k[3]) << 24;
            [[fallthrough]];
        case 3:
            a += uint32_t(k[2]) << 16;
            [[fallthrough]];
        case 2:
            a += uint32_t(k[1]) << 8;
            [[fallthrough]];
        case 1:
            a += k[0];
            break;
        default:
            break;
    }
    Mix(a, b, c);
    return c;
}
