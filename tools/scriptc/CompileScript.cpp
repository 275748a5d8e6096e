// scriptc [--keep-debug] SOURCE OUTPUT: compiles one Lua 5.1 source file into the compiled chunk that script objects
// carry, stripped of its debug information unless --keep-debug is given.

#include "host/commandline/OptionReader.h"
#include "tools/scriptc/ScriptCompiler.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

// Reads the whole source into memory, hands it to CompileScript and writes the bytes it returns.
// The output file is opened only after compilation has succeeded, so a script that does not
// compile leaves an earlier output untouched. Failures to read, compile or write go to stderr with
// exit status 1, while a command line the reader turns down ends with the reader's own status.
int main(int argc, char** argv)
{
    bool keepDebugInfo = false;
    OptionReader reader("scriptc", "scriptc [--keep-debug] SOURCE OUTPUT");
    reader.Flag("--keep-debug", keepDebugInfo);
    if (!reader.Read(argc, argv, 2, 2))
    {
        return reader.ExitStatus();
    }
    const char* sourcePath = reader.Positional()[0].c_str();
    const char* outputPath = reader.Positional()[1].c_str();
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
    // Closing writes out what is still buffered, so the test below also catches a late failure
    // such as a full disk.
    output.close();
    if (!output)
    {
        std::fprintf(stderr, "scriptc: cannot write %s\n", outputPath);
        return 1;
    }
    return 0;
}
