// synth_wav: makes a WAV file from a sound recipe (SoundRecipe.h).
//   synth_wav RECIPE OUTPUT

#include "host/commandline/MessageSafeText.h"
#include "host/commandline/OptionReader.h"
#include "tools/vag/SoundRecipe.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Reads the whole recipe, synthesizes it in memory and writes the WAV last, so a recipe that is
// refused does not touch the output path.
int main(int argc, char** argv)
{
    OptionReader reader("synth_wav", "synth_wav RECIPE OUTPUT");
    if (!reader.Read(argc, argv, 2, 2))
    {
        return reader.ExitStatus();
    }
    const std::vector<std::string>& arguments = reader.Positional();
    std::ifstream input(arguments[0].c_str());
    if (!input)
    {
        std::fprintf(stderr, "synth_wav: cannot read %s\n", MessageSafeText(arguments[0].c_str()).c_str());
        return 1;
    }
    std::ostringstream text;
    // An empty recipe file inserts nothing, so the text stays empty and SynthesizeRecipe refuses
    // it as making no sound.
    text << input.rdbuf();
    SpuWavData sound;
    std::string error;
    if (!SynthesizeRecipe(text.str(), sound, error))
    {
        std::fprintf(stderr, "synth_wav: %s: %s\n", MessageSafeText(arguments[0].c_str()).c_str(),
                     MessageSafeText(error).c_str());
        return 1;
    }
    if (!SpuWriteWav(arguments[1].c_str(), sound, error))
    {
        std::fprintf(stderr, "synth_wav: cannot write %s: %s\n", MessageSafeText(arguments[1].c_str()).c_str(),
                     MessageSafeText(error).c_str());
        return 1;
    }
    return 0;
}
