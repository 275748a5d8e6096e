// make_glow_palette: writes the sample disc's glow colour table.
//   make_glow_palette output.act
// 768 bytes: 256 red, green, blue triples. The glow reads the first 128 in reverse, so triple 127 - k colours glow
// strength k (of 127) and triple 0 is the strongest: a warm white that fades through orange to a dim red and black.
// The last 128 triples are not read and stay black. The colours are integer arithmetic, so every build makes the
// same bytes.
#include "host/commandline/OptionReader.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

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
    OptionReader reader("make_glow_palette", "make_glow_palette output.act");
    if (!reader.Read(argc, argv, 1, 1))
    {
        return reader.ExitStatus();
    }
    const std::vector<std::string>& arguments = reader.Positional();
    uint8_t table[3 * kTriples] = {};
    for (uint32_t k = 0; k < uint32_t(kGlowColours); ++k)
    {
        uint8_t* triple = table + 3 * (kStrongest - k);
        triple[0] = Ramp(k, 1);
        triple[1] = Ramp(k, 2);
        triple[2] = Ramp(k, 3);
    }
    FILE* file = std::fopen(arguments[0].c_str(), "wb");
    if (file == nullptr)
    {
        std::fprintf(stderr, "make_glow_palette: %s cannot be written\n", arguments[0].c_str());
        return 1;
    }
    const bool written = std::fwrite(table, 1, sizeof(table), file) == sizeof(table);
    if (std::fclose(file) != 0 || !written)
    {
        std::fprintf(stderr, "make_glow_palette: %s was not written whole\n", arguments[0].c_str());
        return 1;
    }
    return 0;
}
