// make_hands: writes the sample disc's first-person hands (HandsFigure.h) as a glTF 2.0 file.
//
//   make_hands OUTPUT.gltf

#include "host/commandline/OptionReader.h"
#include "tools/animpack/HandsFigure.h"

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    OptionReader reader("make_hands", "make_hands OUTPUT.gltf");
    if (!reader.Read(argc, argv, 1, 1))
    {
        return reader.ExitStatus();
    }
    const std::string& path = reader.Positional()[0];
    std::ofstream out(path.c_str(), std::ios::binary);
    out << MakeHandsFigure();
    // The last bytes reach the file at the close: a full disc may first show there.
    out.close();
    if (!out)
    {
        std::fprintf(stderr, "make_hands: cannot write \"%s\"\n", path.c_str());
        return 1;
    }
    return 0;
}
