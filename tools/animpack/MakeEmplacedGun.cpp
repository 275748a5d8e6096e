// make_emplaced_gun: writes the sample disc's emplaced gun (EmplacedGunFigure.h) as a glTF 2.0 file.
//
//   make_emplaced_gun OUTPUT.gltf

#include "host/commandline/OptionReader.h"
#include "tools/animpack/EmplacedGunFigure.h"

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    OptionReader reader("make_emplaced_gun", "make_emplaced_gun OUTPUT.gltf");
    if (!reader.Read(argc, argv, 1, 1))
    {
        return reader.ExitStatus();
    }
    const std::string& path = reader.Positional()[0];
    std::ofstream out(path.c_str(), std::ios::binary);
    out << MakeEmplacedGunFigure();
    // The last bytes reach the file at the close: a full disc may first show there.
    out.close();
    if (!out)
    {
        std::fprintf(stderr, "make_emplaced_gun: cannot write \"%s\"\n", path.c_str());
        return 1;
    }
    return 0;
}
