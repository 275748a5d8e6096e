// scriptc [--keep-debug] SOURCE OUTPUT: compiles one Lua 5.1 source file into the compiled chunk that script objects
// carry, stripped of its debug information unless --keep-debug is given.

#include "tools/scriptc/ScriptCompiler.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

int main(int argc, char** argv)
{
    bool keepDebugInfo = false;
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "--keep-debug") == 0)
    {
        keepDebugInfo = true;
        first = 2;
    }
    if (argc - first != 2)
    {
        std::fprintf(stderr, "usage: scriptc [--keep-debug] SOURCE OUTPUT\n");
        return 2;
    }
    const char* sourcePath = argv[first];
    const char* outputPath = argv[first + 1];
    std::ifstream input(sourcePath, std::ios::binary);
    if (!input)
    {
        std::fprintf(stderr, "scriptc: cannot read %s\n", sourcePath);
        return 1;
    }
    std::ostringstream text;
    text << input.rdbuf();
    std::vector<uint8_t> chunk;
    std::string error;
    if (!CompileScript(text.str(), chunk, error, keepDebugInfo))
    {
        std::fprintf(stderr, "scriptc: %s: %s\n", sourcePath, error.c_str());
        return 1;
    }
    std::ofstream output(outputPath, std::ios::binary | std::ios::trunc);
    output.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(chunk.size()));
    output.close();
    if (!output)
    {
        std::fprintf(stderr, "scriptc: cannot write %s\n", outputPath);
        return 1;
    }
    return 0;
}
