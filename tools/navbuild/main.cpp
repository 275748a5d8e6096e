// navbuild: a level's navigation data from its ASCII map, as object-file text for make_core_file (tools/README.md).
//
//   navbuild [--first-index N] SOURCE.nav OUTPUT.txt
//   navbuild --generate COUNT [--seed S] [--first-index N] OUTPUT.txt

#include "host/commandline/MessageSafeText.h"
#include "host/commandline/OptionReader.h"
#include "tools/navbuild/NavBuilder.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Returns 2 when the positional arguments do not fit the mode and 1 when reading, building or
// writing fails.
int main(int argc, char** argv)
{
    // Zero means the option was not given, since its range starts at 1; the same holds for
    // firstIndex. The upper bound of 65535 equals the builder's waypoint limit.
    int generate = 0;
    uint32_t seed = 1;
    uint32_t firstIndex = 0;
    OptionReader reader("navbuild", "navbuild [--first-index N] SOURCE.nav OUTPUT.txt\n"
                                    "       navbuild --generate COUNT [--seed S] [--first-index N] OUTPUT.txt");
    reader.Integer("--generate", generate, 1, 65535).Integer("--seed", seed, 0, 0xffffffffu);
    reader.Integer("--first-index", firstIndex, 1, 0x7fffffffu);
    if (!reader.Read(argc, argv, 1, 2))
    {
        return reader.ExitStatus();
    }
    const std::vector<std::string>& arguments = reader.Positional();
    // Generating takes one positional argument, the output; otherwise a source and an output are
    // needed.
    if ((generate > 0) != (arguments.size() == 1))
    {
        std::fprintf(stderr, "navbuild: give a source and an output, or --generate and an output\n");
        return 2;
    }
    navbuild::NavMap map;
    if (generate > 0)
    {
        map = navbuild::GenerateNavMap(generate, seed);
    }
    else
    {
        std::ifstream in(arguments[0].c_str(), std::ios::binary);
        if (!in)
        {
            std::fprintf(stderr, "navbuild: cannot read %s\n", MessageSafeText(arguments[0].c_str()).c_str());
            return 1;
        }
        // The extra parentheses keep this from being parsed as a function declaration.
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string error;
        if (!navbuild::ParseNavMap(text, map, error))
        {
            std::fprintf(stderr, "navbuild: %s: %s\n", MessageSafeText(arguments[0].c_str()).c_str(),
                         MessageSafeText(error).c_str());
            return 1;
        }
    }
    // Applied after parsing, so the option overrides a first-index line in the source.
    if (firstIndex > 0)
    {
        map.mFirstIndex = firstIndex;
    }
    navbuild::NavData data;
    std::string error;
    if (!navbuild::BuildNavData(map, data, error))
    {
        std::fprintf(stderr, "navbuild: %s\n", MessageSafeText(error).c_str());
        return 1;
    }
    const std::string& output = arguments.back();
    // Opened only once the data is built, so a bad map leaves an existing output untouched.
    std::ofstream out(output.c_str(), std::ios::binary);
    out << navbuild::WriteNavText(map, data);
    // Flushing forces buffered text out, so that a late write error, such as a full disk, is still
    // reported.
    if (!out.flush())
    {
        std::fprintf(stderr, "navbuild: cannot write %s\n", MessageSafeText(output.c_str()).c_str());
        return 1;
    }
    return 0;
}
