// make_glow_palette: writes the sample disc's glow colour table.
//   make_glow_palette output.act
// 768 bytes: 256 red, green, blue triples. The glow reads the first 128 in reverse, so triple 127 - k colours glow
// strength k (of 127) and triple 0 is the strongest: a warm white that fades through orange to a dim red and black.
// The last 128 triples are not read and stay black. The colours are integer arithmetic, so every build makes the
// same bytes.
#include <cstdint>
#include <cstdio>

namespace
{
constexpr int kTriples = 256;
constexpr int kGlowColours = 128;
constexpr uint32_t kStrongest = kGlowColours - 1;

// 255 x (k / 127) to the power, in integers.
uint8_t Ramp(uint32_t k, int power)
{
    uint64_t numerator = 255;
    uint64_t denominator = 1;
    for (int p = 0; p < power; ++p)
    {
        numerator *= k;
        denominator *= kStrongest;
    }
    return uint8_t(numerator / denominator);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: make_glow_palette output.act\n");
        return 2;
    }
    uint8_t table[3 * kTriples] = {};
    for (uint32_t k = 0; k < uint32_t(kGlowColours); ++k)
    {
        uint8_t* triple = table + 3 * (kStrongest - k);
        triple[0] = Ramp(k, 1);
        triple[1] = Ramp(k, 2);
        triple[2] = Ramp(k, 3);
    }
    FILE* file = std::fopen(argv[1], "wb");
    if (file == nullptr)
    {
        std::fprintf(stderr, "make_glow_palette: %s cannot be written\n", argv[1]);
        return 1;
    }
    const bool written = std::fwrite(table, 1, sizeof(table), file) == sizeof(table);
    if (std::fclose(file) != 0 || !written)
    {
        std::fprintf(stderr, "make_glow_palette: %s was not written whole\n", argv[1]);
        return 1;
    }
    return 0;
}
