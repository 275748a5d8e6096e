// make_soldier: writes the sample disc's soldier figure (SoldierFigure.h) as a glTF 2.0 file.
//
//   make_soldier OUTPUT.gltf

#include "tools/animpack/SoldierFigure.h"

#include <cstdio>
#include <fstream>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: make_soldier OUTPUT.gltf\n");
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary);
    out << MakeSoldierFigure();
    if (!out)
    {
        std::fprintf(stderr, "make_soldier: cannot write \"%s\"\n", argv[1]);
        return 1;
    }
    return 0;
}
