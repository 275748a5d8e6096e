// simpletext: builds a localized text file ("SimpleText.dat") from a text source of "key = text" lines.
//   simpletext input.txt output.dat
#include "host/commandline/MessageSafeText.h"
#include "host/commandline/OptionReader.h"
#include "tools/simpletext/SimpleTextWriter.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

// Loads the source text whole, has ParseSource split it into entries and writes what Encode makes
// of them. Nothing is written until every line has parsed, so a faulty source leaves an existing
// output file as it was. Paths and parse errors pass through MessageSafeText before they are
// printed.
int main(int argc, char** argv)
{
    OptionReader reader("simpletext", "simpletext input.txt output.dat");
    if (!reader.Read(argc, argv, 2, 2))
    {
        return reader.ExitStatus();
    }
    const std::string& input = reader.Positional()[0];
    const std::string& output = reader.Positional()[1];
    std::ifstream in(input, std::ios::binary);
    if (!in)
    {
        std::fprintf(stderr, "simpletext: %s: cannot be read\n", MessageSafeText(input).c_str());
        return 1;
    }
    std::ostringstream source;
    source << in.rdbuf();
    std::vector<simpletext::Entry> entries;
    std::string error;
    if (!simpletext::ParseSource(source.str(), entries, error))
    {
        std::fprintf(stderr, "simpletext: %s: %s\n", MessageSafeText(input).c_str(), MessageSafeText(error).c_str());
        return 1;
    }
    const std::string bytes = simpletext::Encode(entries);
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open, write or final flush all leave the stream in a failed state, so the one test
    // after closing covers the three.
    out.close();
    if (!out)
    {
        std::fprintf(stderr, "simpletext: %s: cannot be written\n", MessageSafeText(output).c_str());
        return 1;
    }
    return 0;
}
