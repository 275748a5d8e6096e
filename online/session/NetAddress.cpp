/*
 * Turns dotted text into an address and back. ParseAddressAndPort collects up to five numbers with
 * ScanInt, checks the first four, and writes to the address only once they have passed.
 */
#include "online/session/NetAddress.h"

#include <climits>

namespace
{
// One "%d": blanks, a sign, digits. False when no digit follows.
bool ScanInt(const char*& p, int& value)
{
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
    {
        ++p;
    }
    const char* at = p;
    bool negative = false;
    if (*at == '+' || *at == '-')
    {
        negative = *at == '-';
        ++at;
    }
    if (*at < '0' || *at > '9')
    {
        return false;
    }
    long long n = 0;
    while (*at >= '0' && *at <= '9')
    {
        // Once n exceeds INT_MAX it stops growing, which keeps it well inside a long long, but the
        // remaining digits are still consumed so that p ends after the whole number.
        if (n <= INT_MAX)
        {
            n = n * 10 + (*at - '0');
        }
        ++at;
    }
    if (n > INT_MAX)
    {
        n = INT_MAX;
    }
    value = static_cast<int>(negative ? -n : n);
    p = at;
    return true;
}
} // namespace

void MakeAddress(NetAddress& address, int a, int b, int c, int d)
{
    address.mFamily = kNetAddressFamilyIpv4;
    address.mHasAddress = 1;
    address.mAddress[0] = static_cast<uint8_t>(a);
    address.mAddress[1] = static_cast<uint8_t>(b);
    address.mAddress[2] = static_cast<uint8_t>(c);
    address.mAddress[3] = static_cast<uint8_t>(d);
}

bool ParseAddressAndPort(NetAddress& address, const char* text)
{
    if (!text)
    {
        return false;
    }
    int numbers[5] = {};
    int read = 0;
    const char* p = text;
    // Entry k is the character that must follow number k. The fifth is not compared, since the
    // loop ends at the fifth number.
    static const char kSeparators[5] = {'.', '.', '.', ':', '\0'};
    while (read < 5 && ScanInt(p, numbers[read]))
    {
        ++read;
        if (read == 5 || *p != kSeparators[read - 1])
        {
            break;
        }
        ++p;
    }
    if (read < 4)
    {
        return false;
    }
    for (int i = 0; i < 4; ++i)
    {
        if (numbers[i] < 0 || numbers[i] > 255)
        {
            return false;
        }
    }
    MakeAddress(address, numbers[0], numbers[1], numbers[2], numbers[3]);
    if (read == 5)
    {
        address.mHasPort = 1;
        // Port 70000 becomes 4464, and -1 becomes 65535.
        address.mPort = static_cast<uint16_t>(static_cast<unsigned>(numbers[4]) & 0xFFFFu);
    }
    return true;
}

String FormatAddress(const NetAddress& address, bool withPort)
{
    String text;
    if (withPort)
    {
        text.Format("%d.%d.%d.%d:%d", address.mAddress[0], address.mAddress[1], address.mAddress[2],
                    address.mAddress[3], address.mPort);
    }
    else
    {
        text.Format("%d.%d.%d.%d", address.mAddress[0], address.mAddress[1], address.mAddress[2], address.mAddress[3]);
    }
    return text;
}
