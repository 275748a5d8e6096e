#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// The seal the build puts after each I/O processor module's image (tools/iopseal), which the host's loader checks
// before it maps the module: a module damaged on the disc (a flipped byte in its code or data) is refused instead of
// run. The shared object's loader reads nothing past its image, so the seal changes nothing else.
//   bytes 0-7    "DVMSEAL1"
//   bytes 8-11   the image's length in bytes, little-endian
//   bytes 12-15  the image's FNV-1a hash (32 bits), little-endian
// The seal finds damage, not intent: whoever can write the disc can seal what they write.
constexpr size_t kIopModuleSealSize = 16;
constexpr char kIopModuleSealMagic[8] = {'D', 'V', 'M', 'S', 'E', 'A', 'L', '1'};

inline uint32_t IopModuleSealHash(const uint8_t* bytes, size_t size)
{
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < size; ++i)
    {
        hash = (hash ^ bytes[i]) * 16777619u;
    }
    return hash;
}

// The seal of the image's bytes.
inline void IopModuleMakeSeal(const uint8_t* image, size_t size, uint8_t seal[kIopModuleSealSize])
{
    std::memcpy(seal, kIopModuleSealMagic, sizeof(kIopModuleSealMagic));
    const uint32_t words[2] = {uint32_t(size), IopModuleSealHash(image, size)};
    for (int w = 0; w < 2; ++w)
    {
        for (int b = 0; b < 4; ++b)
        {
            seal[8 + 4 * w + b] = uint8_t(words[w] >> (8 * b));
        }
    }
}

// The zero bytes a transfer may add after the seal (the main processor sends whole units of up to this many).
constexpr size_t kIopModuleSealMostPadding = 255;

// True when the bytes are an image followed by its seal and at most kIopModuleSealMostPadding zero bytes; imageSize is
// then the image's length.
inline bool IopModuleCheckSeal(const uint8_t* bytes, size_t size, size_t& imageSize)
{
    for (size_t padding = 0; padding <= kIopModuleSealMostPadding && padding + kIopModuleSealSize < size; ++padding)
    {
        if (padding > 0 && bytes[size - padding] != 0)
        {
            return false;
        }
        const size_t image = size - padding - kIopModuleSealSize;
        if (std::memcmp(bytes + image, kIopModuleSealMagic, sizeof(kIopModuleSealMagic)) != 0)
        {
            continue;
        }
        uint8_t seal[kIopModuleSealSize];
        IopModuleMakeSeal(bytes, image, seal);
        if (std::memcmp(seal, bytes + image, kIopModuleSealSize) == 0)
        {
            imageSize = image;
            return true;
        }
        return false;
    }
    return false;
}
