#pragma once

#include "base/containers/String.h"

#include <cstdint>

// An IPv4 address with an optional port, and its dotted text. Parsing reads what the pattern "%d.%d.%d.%d:%d" would
// read, but never overflows: a number too long for an int is taken as the largest int, so it fails the range check
// of an address byte, and as a port keeps its low 16 bits as any other. Any thread.

struct NetAddress
{
    int32_t mFamily = 0;
    uint8_t mHasAddress = 0;
    uint8_t mHasPort = 0;
    uint16_t mPort = 0;
    uint8_t mAddress[4] = {};
};

constexpr int32_t kNetAddressFamilyIpv4 = 2;

// Sets the family and the four bytes; the port fields stay as they were.
void MakeAddress(NetAddress& address, int a, int b, int c, int d);
// False, and the address unchanged, unless four or five numbers were read and the first four lie in 0 to 255.
bool ParseAddressAndPort(NetAddress& address, const char* text);
String FormatAddress(const NetAddress& address, bool withPort);
