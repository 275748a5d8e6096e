/*
 * Turns a line-based text description into calls on a CoreFileWriter. ParseCoreFileText cuts the
 * text into lines, Tokenise splits each into tokens, and Parser::ParseLine hands them to the code
 * for their keyword. Order matters: the parser remembers the current record, its entries and the
 * current object, so a record line comes first, then its entries, then its objects with their set,
 * own and script lines. Value types are not written on a set line; they come from the entry
 * declared earlier. The first error ends the parse, and the writer keeps what the lines before it
 * added.
 */
#include "tools/corefile/CoreFileText.h"

#include "tools/corefile/CoreFileScript.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

namespace
{

// Quotes are dropped from the text, so mQuoted is what tells a quoted "none" or "{" from the
// syntax of the same spelling.
struct Token
{
    std::string mText;
    bool mQuoted = false;
};

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
    {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f')
    {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F')
    {
        return c - 'A' + 10;
    }
    return -1;
}

// Splits a line at blanks; "..." is one token with \" \\ \n \t \xHH escapes; '#' outside quotes ends the line; '{'
// and '}' are tokens of their own.
bool Tokenise(const std::string& line, std::vector<Token>& tokens, std::string& error)
{
    size_t i = 0;
    while (i < line.size())
    {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r')
        {
            ++i;
            continue;
        }
        if (c == '#')
        {
            break;
        }
        if (c == '{' || c == '}')
        {
            tokens.push_back({std::string(1, c), false});
            ++i;
            continue;
        }
        if (c == '"')
        {
            std::string text;
            ++i;
            bool closed = false;
            while (i < line.size())
            {
                // i moves past the character at once, so after the loop it stands behind the
                // closing quote, and text right after the quote starts a new token.
                char d = line[i++];
                if (d == '"')
                {
                    closed = true;
                    break;
                }
                if (d != '\\')
                {
                    text.push_back(d);
                    continue;
                }
                if (i >= line.size())
                {
                    // A backslash as the line's last character escapes nothing; closed stays false
                    // and the string is reported as unterminated.
                    break;
                }
                char e = line[i++];
                switch (e)
                {
                    case 'n':
                        text.push_back('\n');
                        break;
                    case 't':
                        text.push_back('\t');
                        break;
                    case 'x':
                    {
                        // A digit missing at the line's end counts as -1, so a cut-off \x4 fails
                        // instead of reading past the line. With \x41 the digits are 4 and 1, and
                        // 4 * 16 + 1 = 65 is the byte stored.
                        int high = i < line.size() ? HexDigit(line[i]) : -1;
                        int low = i + 1 < line.size() ? HexDigit(line[i + 1]) : -1;
                        if (high < 0 || low < 0)
                        {
                            error = "\\x needs two hexadecimal digits";
                            return false;
                        }
                        text.push_back(static_cast<char>(high * 16 + low));
                        i += 2;
                        break;
                    }
                    default:
                        text.push_back(e);
                        break;
                }
            }
            if (!closed)
            {
                error = "unterminated string";
                return false;
            }
            tokens.push_back({text, true});
            continue;
        }
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '#' &&
               line[i] != '{' && line[i] != '}' && line[i] != '"')
        {
            ++i;
        }
        tokens.push_back({line.substr(start, i - start), false});
    }
    return true;
}

bool ParseUnsigned(const std::string& text, uint64_t limit, uint64_t& value)
{
    // strtoull accepts a leading minus and wraps it, turning -1 into 2^64 - 1, so a sign in first
    // place is refused before the call.
    if (text.empty() || text[0] == '-' || text[0] == '+')
    {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    // Base 0 reads the prefix: 0x10 is 16, 010 is octal 8 and 10 is ten. *end must be the
    // terminator, so trailing characters as in 12ab fail, and errno reports a value above 64 bits.
    unsigned long long parsed = std::strtoull(text.c_str(), &end, 0);
    if (errno != 0 || *end != 0 || parsed > limit)
    {
        return false;
    }
    value = parsed;
    return true;
}

bool ParseWord(const std::string& text, uint32_t& value)
{
    uint64_t parsed = 0;
    if (!ParseUnsigned(text, 0xffffffffu, parsed))
    {
        return false;
    }
    value = static_cast<uint32_t>(parsed);
    return true;
}

bool LooksLikeFloat(const std::string& text)
{
    // Hexadecimal is ruled out first because its digits include e: 0x1e is the integer 30, while
    // 1e3 is a float. The n in the search catches nan and inf.
    if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    {
        return false;
    }
    return text.find_first_of(".eEnN") != std::string::npos;
}

bool ParseDouble(const std::string& text, double& value)
{
    char* end = nullptr;
    errno = 0;
    // value is overwritten even when the text is refused, so only the return value tells whether
    // to use it. The empty text needs its own test, as strtod stops at once on the terminator and
    // would seem to have read it all.
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && *end == 0 && errno == 0;
}

// An integer of `bytes` bytes, signed or not, little-endian.
bool ParseIntegerBytes(const std::string& text, uint32_t bytes, std::string& out)
{
    // The sign in the text picks the range, not a signed type: with one byte, -128 to 255 is
    // accepted, and both -1 and 255 give the byte ff.
    uint64_t bits = 0;
    if (!text.empty() && text[0] == '-')
    {
        char* end = nullptr;
        errno = 0;
        long long parsed = std::strtoll(text.c_str(), &end, 0);
        // For two bytes the lowest value is -(1 << 15) = -32768. Eight bytes take the limits of
        // the 64-bit types, because the upper limit below would otherwise need a shift by the full
        // 64 bits, which is undefined.
        long long lowest = bytes >= 8 ? INT64_MIN : -(1LL << (8 * bytes - 1));
        if (errno != 0 || *end != 0 || parsed < lowest)
        {
            return false;
        }
        bits = static_cast<uint64_t>(parsed);
    }
    else
    {
        uint64_t limit = bytes >= 8 ? UINT64_MAX : (1ULL << (8 * bytes)) - 1;
        if (!ParseUnsigned(text, limit, bits))
        {
            return false;
        }
    }
    for (uint32_t i = 0; i < bytes; ++i)
    {
        // Lowest byte first, whatever the host's order: 258 in two bytes is 02 01, and -2 is fe
        // ff, its upper sign bytes cut off.
        out.push_back(static_cast<char>((bits >> (8 * i)) & 0xff));
    }
    return true;
}

bool ParseHexBytes(const std::string& text, std::string& out)
{
    if (text.size() % 2 != 0)
    {
        return false;
    }
    for (size_t i = 0; i < text.size(); i += 2)
    {
        int high = HexDigit(text[i]);
        int low = HexDigit(text[i + 1]);
        if (high < 0 || low < 0)
        {
            return false;
        }
        out.push_back(static_cast<char>(high * 16 + low));
    }
    return true;
}

// Packs the first four characters with the first in the highest byte: FLOA is 0x464c4f41. It reads
// four without looking for the end, so the text must hold at least that many.
uint32_t CodeOf(const char* text)
{
    uint32_t code = 0;
    for (int i = 0; i < 4; ++i)
    {
        code = code << 8 | static_cast<uint8_t>(text[i]);
    }
    return code;
}

// A type code: four characters, or a number.
bool ParseTypeCode(const Token& token, uint32_t& code)
{
    // A bare four-character token starting with 0x is a number, so 0x12 is 18, whereas "0x12" in
    // quotes is four characters of a code. A bare 1234 also counts as four characters, not as a
    // decimal.
    if (token.mText.size() == 4 && (token.mQuoted || token.mText.compare(0, 2, "0x") != 0))
    {
        code = 0;
        for (char c : token.mText)
        {
            // Without the cast a char above 127 could be negative, and its sign bits would
            // overwrite the characters already packed.
            code = code << 8 | static_cast<uint8_t>(c);
        }
        return true;
    }
    return !token.mQuoted && ParseWord(token.mText, code);
}

// The script's name: the file's name without its folder and its extension.
std::string ScriptName(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.rfind('.');
    // Only the last extension goes: ai/guard.v2.lua gives guard.v2. A dot in first place is part
    // of the name, so .guard stays whole instead of becoming empty.
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// Holds the state that carries over from line to line. Each Parse method returns false with error
// set but without the line number, which ParseCoreFileText puts in front.
class Parser
{
public:
    Parser(CoreFileWriter& writer, const std::string& baseDirectory) : mWriter(writer), mBaseDirectory(baseDirectory) {}

    bool ParseLine(const std::vector<Token>& tokens, std::string& error);

private:
    bool ParseEntry(const std::vector<Token>& tokens, std::string& error);
    bool ParseObject(const std::vector<Token>& tokens, std::string& error);
    bool ParseSet(const std::vector<Token>& tokens, std::string& error);
    bool ParseScript(const std::vector<Token>& tokens, std::string& error);
    // Items of own data or of one structure, from tokens[at] up to `end` (exclusive).
    bool ParseItems(const std::vector<Token>& tokens, size_t at, size_t end, CoreFileData& data, std::string& error);
    bool ParseReference(const std::vector<Token>& tokens, size_t& at, size_t end, CoreFileReference& reference,
                        std::string& error);

    CoreFileWriter& mWriter;
    std::string mBaseDirectory;
    // The latest record and object, as pointers to what the writer returned by reference. A new
    // record line sets mObject back to null, so that set, own and script lines cannot reach an
    // object of the record before.
    CoreFileWriter::Record* mRecord = nullptr;
    CoreFileWriter::Object* mObject = nullptr;
    // The current record's entries by name, kept here besides being passed to the record, so that
    // ParseSet can look up how to read a value.
    std::map<std::string, CoreFileLayoutEntry> mEntries;
};

bool Parser::ParseLine(const std::vector<Token>& tokens, std::string& error)
{
    // The caller passes at least one token; blank and comment lines never arrive here.
    const std::string& keyword = tokens[0].mText;
    if (tokens[0].mQuoted)
    {
        error = "a line begins with a keyword";
        return false;
    }
    if (keyword == "flags")
    {
        uint32_t flags = 0;
        if (tokens.size() != 2 || !ParseWord(tokens[1].mText, flags) || flags > 0xff)
        {
            error = "flags takes one number from 0 to 255";
            return false;
        }
        mWriter.SetFlags(static_cast<uint8_t>(flags));
        return true;
    }
    if (keyword == "string")
    {
        if (tokens.size() != 2 || !tokens[1].mQuoted)
        {
            error = "string takes one quoted text";
            return false;
        }
        mWriter.AddString(tokens[1].mText);
        return true;
    }
    if (keyword == "record")
    {
        if (tokens.size() < 2)
        {
            error = "record takes a class name";
            return false;
        }
        mRecord = &mWriter.AddRecord(tokens[1].mText);
        mObject = nullptr;
        // Entry names belong to one record; without this a set line could find an entry of the
        // record before.
        mEntries.clear();
        for (size_t i = 2; i < tokens.size(); ++i)
        {
            if (tokens[i].mText == "identifiers")
            {
                mRecord->SetHasIdentifiers(true);
            }
            else if (tokens[i].mText == "streams")
            {
                mRecord->SetHasStreamLocations(true);
            }
            else
            {
                error = "unknown record option \"" + tokens[i].mText + "\"";
                return false;
            }
        }
        return true;
    }
    if (keyword == "entry")
    {
        return ParseEntry(tokens, error);
    }
    if (keyword == "object")
    {
        return ParseObject(tokens, error);
    }
    if (keyword == "set")
    {
        return ParseSet(tokens, error);
    }
    if (keyword == "own")
    {
        if (mObject == nullptr)
        {
            error = "own data belongs to an object";
            return false;
        }
        return ParseItems(tokens, 1, tokens.size(), mObject->OwnData(), error);
    }
    if (keyword == "script")
    {
        return ParseScript(tokens, error);
    }
    error = "unknown keyword \"" + keyword + "\"";
    return false;
}

bool Parser::ParseEntry(const std::vector<Token>& tokens, std::string& error)
{
    using namespace CoreFileType;
    // The record's layout is closed once it has an object, which keeps later objects from having
    // entries that earlier ones lack.
    if (mRecord == nullptr || mObject != nullptr)
    {
        error = "entries belong to a record, before its objects";
        return false;
    }
    if (tokens.size() < 3)
    {
        error = "entry takes a name and a type";
        return false;
    }
    struct Alias
    {
        const char* mName;
        uint32_t mCode;
        uint32_t mSizeWord;
    };
    // Each short name stands for a type code and a size word. bool and flag share the code BOOL
    // and differ in size, one byte against four. Names whose size word is kText take one text in
    // ParseSet; for the others ParseSet derives the element size from the word's top four bits,
    // unless they are references or structures.
    static const Alias kAliases[] = {
        {"float", Code("FLOA"), SizeWord(4, 4)},
        {"int", Code("INT "), SizeWord(4, 4)},
        {"uint", Code("UINT"), SizeWord(4, 4)},
        {"u16", Code("UNT2"), SizeWord(2, 2)},
        {"u8", Code("UNT1"), SizeWord(1, 1)},
        {"bool", Code("BOOL"), SizeWord(1, 1)},
        {"flag", Code("BOOL"), SizeWord(4, 4)},
        {"char", Code("CHAR"), kText},
        {"string", Code("STR "), kText},
        {"path", Code("PATH"), kText},
        {"colour", Code("RGBA"), SizeWord(4, 4)},
        {"vec2", Code("FVC2"), SizeWord(4, 8)},
        {"vec3", Code("FVC3"), SizeWord(4, 12)},
        {"range", Code("FRNG"), SizeWord(4, 8)},
        {"box", Code("BBOX"), SizeWord(4, 24)},
        {"matrix", Code("MPRJ"), SizeWord(4, 64)},
        {"polygon", Code("SPLG"), kText},
        {"objref", kObjectReference, SizeWord(4, 4)},
        {"resref", kResourceReference, SizeWord(4, 4)},
        {"objlist", kObjectReferenceList, SizeWord(4, 4)},
        {"reslist", kResourceReferenceList, SizeWord(4, 4)},
        {"floatlist", kFloatList, SizeWord(4, 4)},
        {"intlist", kIntList, SizeWord(4, 4)},
        {"vec2list", kVector2List, SizeWord(4, 8)},
        {"matrixlist", kMatrixList, SizeWord(4, 64)},
    };
    const std::string& type = tokens[2].mText;
    CoreFileLayoutEntry entry{tokens[1].mText, 0, 0, 0};
    size_t next = 3;
    bool found = false;
    for (const Alias& alias : kAliases)
    {
        if (!tokens[2].mQuoted && type == alias.mName)
        {
            entry.mTypeCode = alias.mCode;
            entry.mSizeWord = alias.mSizeWord;
            found = true;
        }
    }
    if (!found && (type == "enum" || type == "textenum"))
    {
        if (tokens.size() < 4 || !ParseTypeCode(tokens[3], entry.mTypeCode))
        {
            error = type + " takes a four-letter code";
            return false;
        }
        entry.mSizeWord = type == "enum" ? SizeWord(1, 4) : kText;
        next = 4;
        found = true;
    }
    if (!found && (type == "struct" || type == "structlist"))
    {
        uint32_t width = 0;
        // The width must fit 28 bits: ParseSet takes the top four bits of a size word as the
        // element code.
        if (tokens.size() < 4 || !ParseWord(tokens[3].mText, width) || width > 0x0fffffff)
        {
            error = type + " takes the structure's width";
            return false;
        }
        entry.mTypeCode = type == "structlist" ? kRecordArray : kStructure;
        entry.mSizeWord = SizeWord(1, width);
        next = 4;
        found = true;
    }
    if (!found && type == "code")
    {
        if (tokens.size() < 5 || !ParseTypeCode(tokens[3], entry.mTypeCode) ||
            !(tokens[4].mText == "text" ? (entry.mSizeWord = kText, true)
                                        : ParseWord(tokens[4].mText, entry.mSizeWord)))
        {
            error = "code takes a type code and a size word (or \"text\")";
            return false;
        }
        next = 5;
        found = true;
    }
    if (!found)
    {
        error = "unknown type \"" + type + "\"";
        return false;
    }
    // Only a pair at the very end counts as an offset. A lone offset without its number is left
    // over and reported by the check after this.
    if (next + 2 == tokens.size() && tokens[next].mText == "offset")
    {
        if (!ParseWord(tokens[next + 1].mText, entry.mMemberOffset))
        {
            error = "offset takes a number";
            return false;
        }
        next += 2;
    }
    if (next != tokens.size())
    {
        error = "unexpected \"" + tokens[next].mText + "\" after the entry's type";
        return false;
    }
    // Reached only once the whole line is valid, so a refused line leaves no half-declared entry.
    mRecord->AddEntry(entry.mName, entry.mTypeCode, entry.mSizeWord, entry.mMemberOffset);
    mEntries[entry.mName] = entry;
    return true;
}

bool Parser::ParseObject(const std::vector<Token>& tokens, std::string& error)
{
    if (mRecord == nullptr)
    {
        error = "objects belong to a record";
        return false;
    }
    uint32_t fileIndex = 0;
    if (tokens.size() < 2 || !ParseWord(tokens[1].mText, fileIndex))
    {
        error = "object takes a file index";
        return false;
    }
    mObject = &mRecord->AddObject(fileIndex);
    size_t i = 2;
    while (i < tokens.size())
    {
        // Four tokens must follow id: object 3 id 1 2 3 4 has 7 tokens, i is 2, and 2 + 4 = 6 is
        // the last index. With fewer, the line ends in the unexpected branch.
        if (tokens[i].mText == "id" && i + 4 < tokens.size())
        {
            uint32_t words[4];
            for (int w = 0; w < 4; ++w)
            {
                if (!ParseWord(tokens[i + 1 + w].mText, words[w]))
                {
                    error = "id takes four numbers";
                    return false;
                }
            }
            mObject->SetIdentifier(words[0], words[1], words[2], words[3]);
            i += 5;
        }
        else if (tokens[i].mText == "stream" && i + 2 < tokens.size())
        {
            uint32_t offset = 0;
            uint32_t size = 0;
            if (!ParseWord(tokens[i + 1].mText, offset) || !ParseWord(tokens[i + 2].mText, size))
            {
                error = "stream takes an offset and a size";
                return false;
            }
            mObject->SetStreamLocation(offset, size);
            i += 3;
        }
        else
        {
            error = "unexpected \"" + tokens[i].mText + "\" in an object line";
            return false;
        }
    }
    return true;
}

// Reads one reference and moves at past it: one token for none or an index, three for extern. On
// failure at stays where it was.
bool Parser::ParseReference(const std::vector<Token>& tokens, size_t& at, size_t end, CoreFileReference& reference,
                            std::string& error)
{
    if (at >= end)
    {
        error = "a reference is missing";
        return false;
    }
    const Token& token = tokens[at];
    if (!token.mQuoted && token.mText == "none")
    {
        reference = CoreFileReference::None();
        ++at;
        return true;
    }
    if (!token.mQuoted && token.mText == "extern")
    {
        if (at + 2 >= end)
        {
            error = "extern takes a file name and an object name";
            return false;
        }
        reference = CoreFileReference::External(tokens[at + 1].mText, tokens[at + 2].mText);
        at += 3;
        return true;
    }
    uint32_t index = 0;
    if (token.mQuoted || !ParseWord(token.mText, index))
    {
        error = "a reference is none, a file index or extern \"file\" \"name\"";
        return false;
    }
    reference = CoreFileReference::Local(index);
    ++at;
    return true;
}

bool Parser::ParseItems(const std::vector<Token>& tokens, size_t at, size_t end, CoreFileData& data, std::string& error)
{
    while (at < end)
    {
        const std::string& kind = tokens[at].mText;
        // ref is handled before the general case because it takes one or three tokens, where the
        // other items are a word and one value.
        if (kind == "ref")
        {
            ++at;
            CoreFileReference reference;
            if (!ParseReference(tokens, at, end, reference, error))
            {
                return false;
            }
            data.Reference(reference);
            continue;
        }
        if (at + 1 >= end)
        {
            error = "\"" + kind + "\" takes a value";
            return false;
        }
        const Token& value = tokens[at + 1];
        std::string bytes;
        if (kind == "str")
        {
            data.String(value.mText);
        }
        else if (kind == "u8" || kind == "u16" || kind == "u32" || kind == "i32")
        {
            uint32_t size = kind == "u8" ? 1 : kind == "u16" ? 2 : 4;
            if (!ParseIntegerBytes(value.mText, size, bytes))
            {
                error = "\"" + value.mText + "\" is no " + kind;
                return false;
            }
            data.Bytes(bytes);
        }
        else if (kind == "f32")
        {
            double number = 0;
            if (!ParseDouble(value.mText, number))
            {
                error = "\"" + value.mText + "\" is no number";
                return false;
            }
            data.F32(static_cast<float>(number));
        }
        else if (kind == "align")
        {
            uint32_t alignment = 0;
            // A power of two has a single bit set, so 8 & 7 is 0 while 6 & 5 is 4. Zero would pass
            // that test and is refused by itself.
            if (!ParseWord(value.mText, alignment) || alignment == 0 || (alignment & (alignment - 1)) != 0)
            {
                error = "align takes a power of two";
                return false;
            }
            data.Align(alignment);
        }
        else if (kind == "hex")
        {
            if (!ParseHexBytes(value.mText, bytes))
            {
                error = "hex takes pairs of hexadecimal digits";
                return false;
            }
            data.Bytes(bytes);
        }
        else
        {
            error = "unknown item \"" + kind + "\"";
            return false;
        }
        at += 2;
    }
    return true;
}

bool Parser::ParseSet(const std::vector<Token>& tokens, std::string& error)
{
    using namespace CoreFileType;
    if (mObject == nullptr)
    {
        error = "set belongs to an object";
        return false;
    }
    if (tokens.size() < 2)
    {
        error = "set takes an entry name";
        return false;
    }
    auto found = mEntries.find(tokens[1].mText);
    if (found == mEntries.end())
    {
        error = "the record has no entry \"" + tokens[1].mText + "\"";
        return false;
    }
    const CoreFileLayoutEntry& entry = found->second;
    // The size word decides first: text entries may carry a type code freely chosen through
    // textenum or code, so the bits of the code are looked at only afterwards.
    if (entry.mSizeWord == kText)
    {
        if (tokens.size() != 3)
        {
            error = "a text value is one quoted text";
            return false;
        }
        mObject->Set(entry.mName, CoreFileValue::Text(tokens[2].mText));
        return true;
    }
    if ((entry.mTypeCode & (kObjectReferenceBit | kResourceReferenceBit)) != 0)
    {
        std::vector<CoreFileReference> references;
        size_t at = 2;
        while (at < tokens.size())
        {
            CoreFileReference reference;
            if (!ParseReference(tokens, at, tokens.size(), reference, error))
            {
                return false;
            }
            references.push_back(reference);
        }
        mObject->Set(entry.mName, CoreFileValue::References(references));
        return true;
    }
    if ((entry.mTypeCode & kStructureBit) != 0)
    {
        std::vector<CoreFileData> structs;
        size_t at = 2;
        while (at < tokens.size())
        {
            if (tokens[at].mText != "{" || tokens[at].mQuoted)
            {
                error = "structure values are written { items }";
                return false;
            }
            size_t close = at + 1;
            // The first unquoted } ends the structure, so structures do not nest; a { in the place
            // of an item is refused by ParseItems. A quoted "}" is ordinary text.
            while (close < tokens.size() && !(tokens[close].mText == "}" && !tokens[close].mQuoted))
            {
                ++close;
            }
            if (close == tokens.size())
            {
                error = "a structure value lacks its }";
                return false;
            }
            structs.emplace_back();
            if (!ParseItems(tokens, at + 1, close, structs.back(), error))
            {
                return false;
            }
            at = close + 1;
        }
        mObject->Set(entry.mName, CoreFileValue::Structs(structs));
        return true;
    }
    // The top four bits give the element size: 1, 2 and 8 are taken as they are and any other code
    // means 4. A vec3 entry thus reads 1 2 3 as three elements of four bytes, 12 in all.
    uint32_t code = entry.mSizeWord >> 28;
    uint32_t elementSize = code == 1 || code == 2 || code == 8 ? code : 4;
    // The value types made of floats, and their lists, take every number as a float.
    bool floats = false;
    for (const char* name : {"FLOA", "FVC2", "FVC3", "FRNG", "BBOX", "MPRJ"})
    {
        // The list bit is masked off so that a list matches its element type. Without this test, a
        // whole number such as 1 in a vec3 would be stored as the integer 1, not as 1.0, whose
        // bits are 0x3f800000.
        floats = floats || (entry.mTypeCode & ~kListBit) == CodeOf(name);
    }
    std::string bytes;
    for (size_t i = 2; i < tokens.size(); ++i)
    {
        const std::string& text = tokens[i].mText;
        if (text == "hex" && i + 1 < tokens.size())
        {
            if (!ParseHexBytes(tokens[++i].mText, bytes))
            {
                error = "hex takes pairs of hexadecimal digits";
                return false;
            }
            continue;
        }
        // In entries of other types the spelling decides: 1.0 stores a float and 1 an integer. One
        // and two byte elements have no float form, so 1.5 goes on to ParseIntegerBytes and is
        // refused there.
        if ((elementSize == 4 || elementSize == 8) && (floats || LooksLikeFloat(text)))
        {
            double number = 0;
            if (!ParseDouble(text, number))
            {
                error = "\"" + text + "\" is no number";
                return false;
            }
            if (elementSize == 4)
            {
                float single = static_cast<float>(number);
                char raw[4];
                std::memcpy(raw, &single, 4);
                bytes.append(raw, 4);
            }
            else
            {
                char raw[8];
                std::memcpy(raw, &number, 8);
                bytes.append(raw, 8);
            }
            continue;
        }
        if (!ParseIntegerBytes(text, elementSize, bytes))
        {
            error = "\"" + text + "\" does not fit " + std::to_string(elementSize) + " bytes";
            return false;
        }
    }
    mObject->Set(entry.mName, CoreFileValue::Raw(bytes));
    return true;
}

bool Parser::ParseScript(const std::vector<Token>& tokens, std::string& error)
{
    if (mObject == nullptr)
    {
        error = "a script belongs to an object";
        return false;
    }
    if (tokens.size() != 2 || !tokens[1].mQuoted || tokens[1].mText.empty())
    {
        error = "script takes the quoted name of a script file";
        return false;
    }
    const std::string& file = tokens[1].mText;
    // A relative name starts at the base directory, or at the working directory when the base is
    // empty. The emptiness test above makes file[0] a real character.
    std::string path = file[0] == '/' || mBaseDirectory.empty() ? file : mBaseDirectory + "/" + file;
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        error = "cannot read the script file \"" + path + "\"";
        return false;
    }
    std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
    {
        error = "cannot read the script file \"" + path + "\"";
        return false;
    }
    std::string reason;
    // The block is appended to the own data as it stands at this moment, so own lines before and
    // after the script line put their bytes before and after it.
    if (!AppendCompiledScript(mObject->OwnData(), ScriptName(file), source, reason))
    {
        error = "the script \"" + file + "\" does not compile: " + reason;
        return false;
    }
    return true;
}

} // namespace

bool ParseCoreFileText(const std::string& text, CoreFileWriter& writer, std::string& error,
                       const std::string& baseDirectory)
{
    Parser parser(writer, baseDirectory);
    size_t start = 0;
    int lineNumber = 0;
    // The <= admits the empty piece behind a final newline, which yields no tokens. On the last
    // line end is the size, so start becomes size + 1 and the loop stops.
    while (start <= text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
        {
            end = text.size();
        }
        ++lineNumber;
        std::vector<Token> tokens;
        std::string reason;
        if (!Tokenise(text.substr(start, end - start), tokens, reason) ||
            (!tokens.empty() && !parser.ParseLine(tokens, reason)))
        {
            error = "line " + std::to_string(lineNumber) + ": " + reason;
            return false;
        }
        start = end + 1;
    }
    return true;
}
