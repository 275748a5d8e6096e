// make_core_file: builds a binary object file from its text description (README.md beside this file).
//
//   make_core_file DESCRIPTION.txt OUTPUT.Core

#include "host/commandline/MessageSafeText.h"
#include "host/commandline/OptionReader.h"
#include "tools/corefile/CoreFileText.h"
#include "tools/corefile/CoreFileWriter.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The description is parsed into the writer in full before the output path is used, so a refused
// description leaves an existing output file as it was. Exit status 1 stands for an unreadable
// input, a refused description or a failed write; bad arguments end with the status the reader
// gives.
int main(int argc, char** argv)
{
    OptionReader reader("make_core_file", "make_core_file DESCRIPTION OUTPUT");
    if (!reader.Read(argc, argv, 2, 2))
    {
        return reader.ExitStatus();
    }
    const std::vector<std::string>& arguments = reader.Positional();
    std::ifstream in(arguments[0].c_str(), std::ios::binary);
    if (!in)
    {
        std::fprintf(stderr, "make_core_file: cannot read %s\n", MessageSafeText(arguments[0].c_str()).c_str());
        return 1;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CoreFileWriter writer;
    std::string error;
    // Script files named in the description lie beside it.
    std::string description = arguments[0].c_str();
    size_t slash = description.find_last_of('/');
    // "data/a.txt" gives "data", and "a.txt" gives an empty folder. In "/a.txt" the slash is at 0
    // and is kept, since cutting before it would leave the same empty string as a name without a
    // folder.
    std::string folder = slash == std::string::npos ? std::string() : description.substr(0, slash == 0 ? 1 : slash);
    if (!ParseCoreFileText(text, writer, error, folder))
    {
        std::fprintf(stderr, "make_core_file: %s: %s\n", MessageSafeText(arguments[0].c_str()).c_str(),
                     MessageSafeText(error).c_str());
        return 1;
    }
    if (!writer.Write(arguments[1].c_str(), error))
    {
        std::fprintf(stderr, "make_core_file: %s: %s\n", MessageSafeText(arguments[0].c_str()).c_str(),
                     MessageSafeText(error).c_str());
        return 1;
    }
    return 0;
}
