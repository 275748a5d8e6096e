/*
 * Converts between the two forms of a text table: ParseSource cuts source text into entries, and
 * Encode lays those entries out as length-prefixed bytes. The entry vector is all that passes
 * between them, and its order is kept.
 */
#include "tools/simpletext/SimpleTextWriter.h"

#include <cstdint>

namespace simpletext
{
namespace
{
void AppendWord(std::string& bytes, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
    {
        // Lowest byte first whatever the machine's own order: 0x0102 becomes 02 01 00 00.
        bytes.push_back(static_cast<char>((value >> shift) & 0xffu));
    }
}

std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
    {
        return std::string();
    }
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}
} // namespace

bool ParseSource(const std::string& source, std::vector<Entry>& entries, std::string& error)
{
    entries.clear();
    size_t start = 0;
    int lineNumber = 0;
    while (start < source.size())
    {
        size_t end = source.find('\n', start);
        if (end == std::string::npos)
        {
            end = source.size();
        }
        std::string line = source.substr(start, end - start);
        // A last line without a newline puts start one past the size, which ends the loop.
        start = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
        {
            line.pop_back();
        }
        if (Trim(line).empty() || Trim(line)[0] == '#')
        {
            continue;
        }
        const size_t equals = line.find(" = ");
        if (equals == std::string::npos)
        {
            error = "line " + std::to_string(lineNumber) + ": no \" = \" between a key and its text";
            return false;
        }
        // Only the first separator splits, so " title = a = b" gives the key "title" and the text
        // "a = b".
        entries.push_back(Entry{Trim(line.substr(0, equals)), line.substr(equals + 3)});
    }
    return true;
}

std::string Encode(const std::vector<Entry>& entries)
{
    std::string bytes;
    for (const Entry& entry : entries)
    {
        // Key "ab" with text "c" takes 4 + 4 + 2 + 4 + 1 = 15 bytes.
        AppendWord(bytes, 0);
        AppendWord(bytes, static_cast<uint32_t>(entry.mKey.size()));
        bytes += entry.mKey;
        AppendWord(bytes, static_cast<uint32_t>(entry.mText.size()));
        bytes += entry.mText;
    }
    return bytes;
}
} // namespace simpletext
