#pragma once

#include <cstdint>

// The navigation data's own compass: 16 direction sectors (and 8 octants) centred on multiples of 22.5 degrees (45
// for octants) counted from +x towards +y, from the horizontal components of a direction. The threat knowledge's
// heading sectors (ai/AIConventions.h) count another way; nothing turns one kind into the other.

// 0 to 15: 0 along +x, 4 along +y, 8 along -x, 12 along -y. The zero vector falls in 12.
int GetDirectionSector(float x, float y);
// 0 to 7 the same way.
int GetDirectionOctant(float x, float y);
inline int GetOppositeSector(int sector)
{
    return (sector + 8) & 15;
}
// The sectors' names, "Nnnn" for 0 to "NnnW" for 15; the octants' "NN" to "NW".
const char* GetSectorName(int sector);
const char* GetOctantName(int octant);

// Range codes 0 to 7 of the visibility bytes: code 0 is distance 0, code k the distance (k - 1) x 8 + 4.
inline int RangeToCode(int distance)
{
    if (distance < 2)
    {
        return 0;
    }
    const int code = distance / 8 + 1;
    return code < 7 ? code : 7;
}
inline int CodeToRange(int code)
{
    return code <= 0 ? 0 : (code - 1) * 8 + 4;
}

// A sector mask turned by s sectors: bit k moves to bit (k + s) mod 16.
inline uint32_t RotateSectorMask(uint32_t mask, int sectors)
{
    const uint32_t shifted = (mask & 0xFFFFu) << (sectors & 15);
    return (shifted | (shifted >> 16)) & 0xFFFFu;
}
