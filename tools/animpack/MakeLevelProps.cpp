// make_level_props: writes the sample disc's door and lever (LevelPropFigures.h) as glTF 2.0 files.
//
//   make_level_props DOOR.gltf LEVER.gltf

#include "host/commandline/OptionReader.h"
#include "tools/animpack/LevelPropFigures.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace
{

bool Write(const std::string& path, const std::string& text)
{
    std::ofstream out(path.c_str(), std::ios::binary);
    out << text;
    // The last bytes reach the file at the close: a full disc may first show there.
    out.close();
    if (!out)
    {
        std::fprintf(stderr, "make_level_props: cannot write \"%s\"\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    OptionReader reader("make_level_props", "make_level_props DOOR.gltf LEVER.gltf");
    if (!reader.Read(argc, argv, 2, 2))
    {
        return reader.ExitStatus();
    }
    const bool written =
        Write(reader.Positional()[0], MakeDoorFigure()) && Write(reader.Positional()[1], MakeLeverFigure());
    return written ? 0 : 1;
}
