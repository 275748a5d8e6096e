#pragma once

#include <string>
#include <vector>

// Localized text files ("SimpleText.dat") from text sources, for the sample disc, the tests and the fuzzer's seeds.
//
// A source holds one entry per line, "key = text": the key is what comes before the first " = " with its blanks
// trimmed, the text everything after it as it stands (a "\n" in it stays the two characters the menus break lines
// at). Empty lines and lines starting with '#' are skipped. A file is the entries in source order, each a reserved
// word 0, the key's length, the key, the text's length and the text (lengths little-endian 32-bit, nothing between).
namespace simpletext
{
struct Entry
{
    std::string mKey;
    std::string mText;
};

// False with the line's number and the reason in `error` for a line that is not an entry.
bool ParseSource(const std::string& source, std::vector<Entry>& entries, std::string& error);
std::string Encode(const std::vector<Entry>& entries);
} // namespace simpletext
