// make_card_icons: writes the sample disc's three memory-card icons.
//   make_card_icons FOLDER
// "static.icn", "copying.icn" and "deleting.icn" in FOLDER: placeholders of our own making that the game copies
// unchanged into every profile save. Each is 512 bytes: the text "DROVMARK CARD ICON", a zero, the icon's name, and
// then a repeating pattern of the name's bytes, so every build makes the same bytes and the three differ.
#include "host/commandline/OptionReader.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr size_t kIconSize = 512;
constexpr const char* kNames[] = {"static.icn", "copying.icn", "deleting.icn"};
constexpr char kMark[] = "DROVMARK CARD ICON";

std::vector<unsigned char> IconBytes(const char* name)
{
    std::vector<unsigned char> bytes(kIconSize, 0);
    std::memcpy(bytes.data(), kMark, sizeof(kMark));
    size_t nameLength = std::strlen(name);
    std::memcpy(bytes.data() + sizeof(kMark), name, nameLength);
    for (size_t i = 64; i < kIconSize; ++i)
    {
        bytes[i] = static_cast<unsigned char>(name[i % nameLength] ^ (i & 0xFF));
    }
    return bytes;
}
} // namespace

int main(int argc, char** argv)
{
    OptionReader reader("make_card_icons", "make_card_icons FOLDER");
    if (!reader.Read(argc, argv, 1, 1))
    {
        return reader.ExitStatus();
    }
    const std::string folder = reader.Positional()[0];
    for (const char* name : kNames)
    {
        std::string path = folder + "/" + name;
        std::vector<unsigned char> bytes = IconBytes(name);
        FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr)
        {
            std::fprintf(stderr, "make_card_icons: %s cannot be written\n", path.c_str());
            return 1;
        }
        const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        if (std::fclose(file) != 0 || !written)
        {
            std::fprintf(stderr, "make_card_icons: %s was not written whole\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
