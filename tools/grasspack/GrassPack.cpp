// grasspack PLACEMENTS [--base SCENE.txt] [--scene OUT.txt] [--fuzz OUT.bin]: packs a list of grass placements
// ("x y z [scale heading r g b]" a line) into a Grass object's generated arrays, written as scene text "set" lines
// (after the text of SCENE.txt when given, whose last object is the grass) and, when asked, as a seed for the grass
// fuzzer (seen from the field's centre, 20 units, the view volume tested).

#include "tools/grasspack/GrassPacker.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: grasspack PLACEMENTS [--base SCENE.txt] [--scene OUT.txt] [--fuzz OUT.bin]\n");
        return 2;
    }
    std::string scenePath;
    std::string fuzzPath;
    std::string basePath;
    for (int i = 2; i + 1 < argc; i += 2)
    {
        const std::string option = argv[i];
        if (option == "--scene")
        {
            scenePath = argv[i + 1];
        }
        else if (option == "--base")
        {
            basePath = argv[i + 1];
        }
        else if (option == "--fuzz")
        {
            fuzzPath = argv[i + 1];
        }
        else
        {
            std::fprintf(stderr, "grasspack: unknown option %s\n", option.c_str());
            return 2;
        }
    }
    std::ifstream input(argv[1]);
    if (!input)
    {
        std::fprintf(stderr, "grasspack: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
    std::vector<GrassPlacement> placements;
    PackedGrass packed;
    std::string error;
    if (!ReadPlacements(text, placements, error) || !PackGrass(placements, packed, error))
    {
        std::fprintf(stderr, "grasspack: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    std::string scene;
    if (!basePath.empty())
    {
        std::ifstream base(basePath);
        if (!base)
        {
            std::fprintf(stderr, "grasspack: cannot read %s\n", basePath.c_str());
            return 1;
        }
        scene.assign((std::istreambuf_iterator<char>(base)), std::istreambuf_iterator<char>());
        if (!scene.empty() && scene.back() != '\n')
        {
            scene += '\n';
        }
    }
    scene += FormatSceneText(packed);
    if (scenePath.empty())
    {
        std::fputs(scene.c_str(), stdout);
    }
    else
    {
        std::ofstream out(scenePath);
        out << scene;
        if (!out)
        {
            std::fprintf(stderr, "grasspack: cannot write %s\n", scenePath.c_str());
            return 1;
        }
    }
    if (!fuzzPath.empty())
    {
        const float eye[3] = {(packed.mMin[0] + packed.mMax[0]) * 0.5f, (packed.mMin[1] + packed.mMax[1]) * 0.5f,
                              packed.mMax[2] + 1.0f};
        const std::vector<uint8_t> seed = FormatFuzzInput(packed, eye, 20.0f, true);
        std::ofstream out(fuzzPath, std::ios::binary);
        out.write(reinterpret_cast<const char*>(seed.data()), std::streamsize(seed.size()));
    }
    std::fprintf(stderr, "grasspack: %zu instances, %zu nodes\n", placements.size(), packed.mNodes.size() / 2);
    return 0;
}
