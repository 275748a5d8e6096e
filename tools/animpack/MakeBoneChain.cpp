// make_bone_chain: writes the sample disc's skinned figure (BoneChainFigure.h) as a glTF 2.0 file.
//
//   make_bone_chain OUTPUT.gltf

#include "host/commandline/OptionReader.h"
#include "tools/animpack/BoneChainFigure.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    OptionReader reader("make_bone_chain", "make_bone_chain OUTPUT.gltf");
    if (!reader.Read(argc, argv, 1, 1))
    {
        return reader.ExitStatus();
    }
    const std::vector<std::string>& arguments = reader.Positional();
    std::ofstream out(arguments[0].c_str(), std::ios::binary);
    out << MakeBoneChainFigure();
    // The last bytes reach the file at the close: a full disc may first show there.
    out.close();
    if (!out)
    {
        std::fprintf(stderr, "make_bone_chain: cannot write \"%s\"\n", arguments[0].c_str());
        return 1;
    }
    return 0;
}
