// make_soldier: writes the sample disc's soldier figure (SoldierFigure.h) as a glTF 2.0 file and, when a second
// file is named, its face (SoldierFace.h) as an object file text for make_core_file.
//
//   make_soldier OUTPUT.gltf [FACE.txt]

#include "host/commandline/OptionReader.h"
#include "tools/animpack/SoldierFace.h"
#include "tools/animpack/SoldierFigure.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    OptionReader reader("make_soldier", "make_soldier OUTPUT.gltf [FACE.txt]");
    if (!reader.Read(argc, argv, 1, 2))
    {
        return reader.ExitStatus();
    }
    const std::vector<std::string>& arguments = reader.Positional();
    const std::string contents[2] = {MakeSoldierFigure(), arguments.size() > 1 ? MakeSoldierFaceText() : ""};
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        std::ofstream out(arguments[i].c_str(), std::ios::binary);
        out << contents[i];
        // The last bytes reach the file at the close: a full disc may first show there.
        out.close();
        if (!out)
        {
            std::fprintf(stderr, "make_soldier: cannot write \"%s\"\n", arguments[i].c_str());
            return 1;
        }
    }
    return 0;
}
