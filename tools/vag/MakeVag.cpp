// vag: encodes a WAV file (or any file libsndfile reads) into a sample (".vag") or a stream (".mss").
//   vag [--loop FRAME] INPUT OUTPUT               a sample of one or two channels, looped from FRAME when given
//   vag --stream [--tracks N] INPUT OUTPUT        a stream of up to eight channels in N tracks (default 1)

#include "host/commandline/MessageSafeText.h"
#include "host/commandline/OptionReader.h"
#include "host/spu2/SpuWavFile.h"
#include "tools/vag/VagEncoder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    bool stream = false;
    long long loop = -1;
    int tracks = 1;
    OptionReader reader("vag", "vag [--loop FRAME] INPUT OUTPUT\n"
                               "       vag --stream [--tracks N] INPUT OUTPUT");
    reader.Flag("--stream", stream)
        .Integer("--loop", loop, 0, (long long)(kSpuWavMaxFrames))
        .Integer("--tracks", tracks, 1, kSpuWavMaxChannels);
    if (!reader.Read(argc, argv, 2, 2))
    {
        return reader.ExitStatus();
    }
    if (stream && loop >= 0)
    {
        return reader.Refuse("a stream does not loop (--loop with --stream)");
    }
    const char* input = reader.Positional()[0].c_str();
    const char* output = reader.Positional()[1].c_str();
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
