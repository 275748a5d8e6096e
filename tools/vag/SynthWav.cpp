// synth_wav: makes a WAV file from a sound recipe (SoundRecipe.h).
//   synth_wav RECIPE OUTPUT

#include "host/commandline/MessageSafeText.h"
#include "tools/vag/SoundRecipe.h"

#include <cstdio>
#include <fstream>
#include <sstream>

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: synth_wav RECIPE OUTPUT\n");
        return 2;
    }
    std::ifstream input(argv[1]);
    if (!input)
    {
        std::fprintf(stderr, "synth_wav: cannot read %s\n", MessageSafeText(argv[1]).c_str());
        return 1;
    }
    std::ostringstream text;
    text << input.rdbuf();
    SpuWavData sound;
    std::string error;
    if (!SynthesizeRecipe(text.str(), sound, error))
    {
        std::fprintf(stderr, "synth_wav: %s: %s\n", MessageSafeText(argv[1]).c_str(), MessageSafeText(error).c_str());
        return 1;
    }
    if (!SpuWriteWav(argv[2], sound, error))
    {
        std::fprintf(stderr, "synth_wav: cannot write %s: %s\n", MessageSafeText(argv[2]).c_str(),
                     MessageSafeText(error).c_str());
        return 1;
    }
    return 0;
}
