// iopseal MODULE: seals an I/O processor module built by the project (host/iop/IopModuleSeal.h), in place. A module
// that already carries its seal is left as it is, so a rebuild that links nothing anew changes nothing.

#include "host/commandline/MessageSafeText.h"
#include "host/commandline/OptionReader.h"
#include "host/iop/IopModuleSeal.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    OptionReader reader("iopseal", "iopseal MODULE");
    if (!reader.Read(argc, argv, 1, 1))
    {
        return reader.ExitStatus();
    }
    const std::string path = reader.Positional()[0];
    std::ifstream input(path, std::ios::binary);
    if (!input)
    {
        std::fprintf(stderr, "iopseal: cannot read %s\n", MessageSafeText(path).c_str());
        return 1;
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
    input.close();
    size_t imageSize = 0;
    if (IopModuleCheckSeal(bytes.data(), bytes.size(), imageSize))
    {
        return 0;
    }
    uint8_t seal[kIopModuleSealSize];
    IopModuleMakeSeal(bytes.data(), bytes.size(), seal);
    std::ofstream output(path, std::ios::binary | std::ios::app);
    output.write(reinterpret_cast<const char*>(seal), std::streamsize(sizeof(seal)));
    output.close();
    if (!output)
    {
        std::fprintf(stderr, "iopseal: cannot write %s\n", MessageSafeText(path).c_str());
        return 1;
    }
    return 0;
}
