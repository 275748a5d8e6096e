// make_core_file: builds a binary object file from its text description (README.md beside this file).
//
//   make_core_file DESCRIPTION.txt OUTPUT.Core

#include "host/commandline/MessageSafeText.h"
#include "tools/corefile/CoreFileText.h"
#include "tools/corefile/CoreFileWriter.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: make_core_file DESCRIPTION OUTPUT\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in)
    {
        std::fprintf(stderr, "make_core_file: cannot read %s\n", MessageSafeText(argv[1]).c_str());
        return 1;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CoreFileWriter writer;
    std::string error;
    // Script files named in the description lie beside it.
    std::string description = argv[1];
    size_t slash = description.find_last_of('/');
    std::string folder = slash == std::string::npos ? std::string() : description.substr(0, slash == 0 ? 1 : slash);
    if (!ParseCoreFileText(text, writer, error, folder))
    {
        std::fprintf(stderr, "make_core_file: %s: %s\n", MessageSafeText(argv[1]).c_str(),
                     MessageSafeText(error).c_str());
        return 1;
    }
    if (!writer.Write(argv[2], error))
    {
        std::fprintf(stderr, "make_core_file: %s: %s\n", MessageSafeText(argv[1]).c_str(),
                     MessageSafeText(error).c_str());
        return 1;
    }
    return 0;
}
