// make_bone_chain: writes the sample disc's skinned figure (BoneChainFigure.h) as a glTF 2.0 file.
//
//   make_bone_chain OUTPUT.gltf

#include "tools/animpack/BoneChainFigure.h"

#include <cstdio>
#include <fstream>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: make_bone_chain OUTPUT.gltf\n");
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary);
    out << MakeBoneChainFigure();
    // The last bytes reach the file at the close: a full disc may first show there.
    out.close();
    if (!out)
    {
        std::fprintf(stderr, "make_bone_chain: cannot write \"%s\"\n", argv[1]);
        return 1;
    }
    return 0;
}
