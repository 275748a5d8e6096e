// grasspack PLACEMENTS [--base SCENE.txt] [--scene OUT.txt] [--fuzz OUT.bin]: packs a list of grass placements
// ("x y z [scale heading r g b]" a line) into a Grass object's generated arrays, written as scene text "set" lines
// (after the text of SCENE.txt when given, whose last object is the grass) and, when asked, as a seed for the grass
// fuzzer (seen from the field's centre, 20 units, the view volume tested).

#include "host/commandline/MessageSafeText.h"
#include "host/commandline/OptionReader.h"
#include "tools/grasspack/GrassPacker.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

int main(int argc, char** argv)
{
    std::string scenePath;
    std::string fuzzPath;
    std::string basePath;
    OptionReader reader("grasspack", "grasspack PLACEMENTS [--base SCENE.txt] [--scene OUT.txt] [--fuzz OUT.bin]");
    reader.Text("--scene", scenePath).Text("--base", basePath).Text("--fuzz", fuzzPath);
    if (!reader.Read(argc, argv, 1, 1))
    {
        return reader.ExitStatus();
    }
    const std::string placementsPath = reader.Positional()[0];
    std::ifstream input(placementsPath);
    if (!input)
    {
        std::fprintf(stderr, "grasspack: cannot read %s\n", MessageSafeText(placementsPath).c_str());
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
    std::vector<GrassPlacement> placements;
    PackedGrass packed;
    std::string error;
    if (!ReadPlacements(text, placements, error) || !PackGrass(placements, packed, error))
    {
        std::fprintf(stderr, "grasspack: %s: %s\n", MessageSafeText(placementsPath).c_str(), error.c_str());
        return 1;
    }
    std::string scene;
    if (!basePath.empty())
    {
        std::ifstream base(basePath);
        if (!base)
        {
            std::fprintf(stderr, "grasspack: cannot read %s\n", MessageSafeText(basePath).c_str());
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
            std::fprintf(stderr, "grasspack: cannot write %s\n", MessageSafeText(scenePath).c_str());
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
        if (!out)
        {
            std::fprintf(stderr, "grasspack: cannot write %s\n", MessageSafeText(fuzzPath).c_str());
            return 1;
        }
    }
    std::fprintf(stderr, "grasspack: %zu instances, %zu nodes\n", placements.size(), packed.mNodes.size() / 2);
    return 0;
}
