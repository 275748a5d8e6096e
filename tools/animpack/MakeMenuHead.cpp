// make_menu_head: writes the sample disc's character-select head (MenuHeadFigure.h) as a glTF 2.0 file and its
// moods and composed mesh as an object file text for make_core_file.
//
//   make_menu_head OUTPUT.gltf MOODS.txt

#include "host/commandline/OptionReader.h"
#include "tools/animpack/MenuHeadFigure.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    OptionReader reader("make_menu_head", "make_menu_head OUTPUT.gltf MOODS.txt");
    if (!reader.Read(argc, argv, 2, 2))
    {
        return reader.ExitStatus();
    }
    const std::vector<std::string>& arguments = reader.Positional();
    const std::string contents[2] = {MakeMenuHeadFigure(), MakeMenuHeadMoodsText()};
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        std::ofstream out(arguments[i].c_str(), std::ios::binary);
        out << contents[i];
        // The last bytes reach the file at the close: a full disc may first show there.
        out.close();
        if (!out)
        {
            std::fprintf(stderr, "make_menu_head: cannot write \"%s\"\n", arguments[i].c_str());
            return 1;
        }
    }
    return 0;
}
