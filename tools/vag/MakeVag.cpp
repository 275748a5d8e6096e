// vag: encodes a WAV file (or any file libsndfile reads) into a sample (".vag") or a stream (".mss").
//   vag [--loop FRAME] INPUT OUTPUT               a sample of one or two channels, looped from FRAME when given
//   vag --stream [--tracks N] INPUT OUTPUT        a stream of up to eight channels in N tracks (default 1)

#include "host/commandline/MessageSafeText.h"
#include "tools/vag/VagEncoder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
int Usage()
{
    std::fprintf(stderr, "usage: vag [--loop FRAME] INPUT OUTPUT\n"
                         "       vag --stream [--tracks N] INPUT OUTPUT\n");
    return 2;
}

bool ParseCount(const char* text, long long& value)
{
    char* end = nullptr;
    value = std::strtoll(text, &end, 10);
    return end != text && *end == '\0' && value >= 0;
}
} // namespace

int main(int argc, char** argv)
{
    bool stream = false;
    long long loop = -1;
    long long tracks = 1;
    int at = 1;
    for (; at < argc && std::strncmp(argv[at], "--", 2) == 0; ++at)
    {
        if (std::strcmp(argv[at], "--stream") == 0)
        {
            stream = true;
        }
        else if (std::strcmp(argv[at], "--loop") == 0 && at + 1 < argc && ParseCount(argv[at + 1], loop))
        {
            ++at;
        }
        else if (std::strcmp(argv[at], "--tracks") == 0 && at + 1 < argc && ParseCount(argv[at + 1], tracks))
        {
            ++at;
        }
        else
        {
            return Usage();
        }
    }
    if (argc - at != 2 || (stream && loop >= 0))
    {
        return Usage();
    }
    const char* input = argv[at];
    const char* output = argv[at + 1];
    SpuWavData sound;
    std::string error;
    if (!SpuReadWav(input, sound, error))
    {
        std::fprintf(stderr, "vag: cannot read %s: %s\n", MessageSafeText(input).c_str(),
                     MessageSafeText(error).c_str());
        return 1;
    }
    std::vector<uint8_t> file;
    bool built = stream ? VagBuildStream(sound, int(tracks), file, error)
                        : VagBuildSample(sound, VagOptions{int64_t(loop)}, file, error);
    if (!built)
    {
        std::fprintf(stderr, "vag: %s: %s\n", MessageSafeText(input).c_str(), MessageSafeText(error).c_str());
        return 1;
    }
    FILE* out = std::fopen(output, "wb");
    if (!out)
    {
        std::fprintf(stderr, "vag: cannot write %s\n", MessageSafeText(output).c_str());
        return 1;
    }
    bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    written = std::fclose(out) == 0 && written;
    if (!written)
    {
        std::fprintf(stderr, "vag: cannot write %s\n", MessageSafeText(output).c_str());
        std::remove(output);
        return 1;
    }
    return 0;
}
