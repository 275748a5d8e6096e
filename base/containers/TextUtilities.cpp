/*
 * Cuts, wraps, measures, escapes and converts strings, and turns booleans, characters, numbers and
 * colours into text and back. Results go out through reference parameters; several functions copy
 * the input or build the result aside first, so that input and output may be the same string. The
 * number and character parsers return true whatever the text, while the boolean and colour parsers
 * return false for text they do not know and then leave the value alone. The hex helpers serve
 * both the percent escapes and the colours; HexValue takes any non-digit for 0, so its users test
 * the digits first.
 */
#include "base/containers/TextUtilities.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{

bool IsSeparator(char c, const char* separators)
{
    // strchr also finds the terminating NUL of the separators, so '\0' has to be ruled out first.
    return c != '\0' && std::strchr(separators, c) != nullptr;
}

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

int TabStep(int tabWidth)
{
    // A width below one would divide by zero; such a tab takes one column.
    return tabWidth > 0 ? tabWidth : 1;
}

// Reads the number a colour component token begins with; anything behind it (a comma, a UTF-8 lead byte) is
// ignored, but a token that does not begin with a number is refused.
bool ReadComponent(const String& token, float& value)
{
    const char* begin = token.GetText();
    char* end = nullptr;
    float number = std::strtof(begin, &end);
    // strtof leaves end at begin when it converts nothing. value is then untouched, which lets
    // callers keep their defaults.
    if (end == begin)
    {
        return false;
    }
    value = number;
    return true;
}

// NaN clamps to the low end.
float Clamp(float value, float low, float high)
{
    // Written as a negation because comparisons with NaN are false: value < low would let NaN
    // through, and strtof does accept "nan".
    if (!(value >= low))
    {
        return low;
    }
    return value > high ? high : value;
}

int HexPair(const char* text)
{
    // "2F" gives 2 * 16 + 15 = 47.
    return HexValue(text[0]) * 16 + HexValue(text[1]);
}

bool ParseHsv(const Array<String>& tokens, Colour& colour)
{
    // Room for four components; ParseColour lets through three or four tokens. Without a fourth,
    // alpha stays at 100 percent.
    float values[4] = {0.0f, 0.0f, 0.0f, 100.0f};
    for (int i = 0; i < tokens.GetCount(); ++i)
    {
        String token = tokens[i];
        token.Trim(" ,%\xB0");
        if (!ReadComponent(token, values[i]))
        {
            return false;
        }
    }
    float hue = Clamp(values[0], 0.0f, 360.0f);
    float saturation = Clamp(values[1], 0.0f, 100.0f) / 100.0f;
    float value = Clamp(values[2], 0.0f, 100.0f) / 100.0f;
    float alpha = Clamp(values[3], 0.0f, 100.0f) / 100.0f;

    float red = value;
    float green = value;
    float blue = value;
    // Without saturation the colour is a grey: the hue plays no part and all three channels keep
    // value.
    if (saturation != 0.0f)
    {
        // 360 degrees is the same hue as 0. Left as it is, it would give sector 6 and land in the
        // default case with f = 0, turning red into magenta.
        if (hue == 360.0f)
        {
            hue = 0.0f;
        }
        // The colour circle has six sectors of 60 degrees, and f is the way through the sector.
        // Hue 90 at full saturation and value gives h = 1.5, sector 1, f = 0.5, p = 0 and q = 0.5:
        // red 0.5, green 1, blue 0.
        float h = hue / 60.0f;
        int sector = int(h);
        float f = h - float(sector);
        float p = value * (1.0f - saturation);
        float q = value * (1.0f - saturation * f);
        float t = value * (1.0f - saturation * (1.0f - f));
        switch (sector)
        {
            case 0:
                red = value, green = t, blue = p;
                break;
            case 1:
                red = q, green = value, blue = p;
                break;
            case 2:
                red = p, green = value, blue = t;
                break;
            case 3:
                red = p, green = q, blue = value;
                break;
            case 4:
                red = t, green = p, blue = value;
                break;
            default:
                red = value, green = p, blue = q;
                break;
        }
    }
    colour = Colour::FromFloats(red, green, blue, alpha);
    return true;
}

// Plain constant tables: no constructor and no destructor, so they are there for the exit functions too, which run
// after the destructors of static objects.
constexpr const char* kTrueWords[] = {"on", "yes", "true"};
constexpr const char* kFalseWords[] = {"off", "no", "false"};

} // namespace

// Adds the pieces behind what out already holds. Each round takes the separators in front of a
// piece, then the piece itself. With quotes off, "a,,b" cut at ',' gives "a", "" and "b", or just
// "a" and "b" with collapse; a single separator at either end of the text gives no empty piece.
void Split(const String& text, Array<String>& out, const char* separators, bool keepSeparators, bool quotes,
           bool collapse)
{
    // The text may be one of out's own elements, which growing out would move.
    const String source(text);
    const char* s = source.GetText();
    const int length = source.GetLength();
    int p = 0;
    while (p < length)
    {
        const int run = p;
        if (collapse)
        {
            while (p < length && IsSeparator(s[p], separators))
            {
                ++p;
            }
        }
        else if (IsSeparator(s[p], separators))
        {
            ++p;
        }
        // With collapse a whole run is kept as one entry: "a, b" cut at ", " gives "a", ", " and
        // "b".
        if (keepSeparators && p > run)
        {
            out.Add(String(s + run, p - run));
        }
        if (p >= length)
        {
            break;
        }

        int end = p;
        if (!quotes)
        {
            while (end < length && !IsSeparator(s[end], separators))
            {
                ++end;
            }
            out.Add(String(s + p, end - p));
            p = end;
            continue;
        }

        // Separators between quotes do not cut: "a b" in quotes followed by a blank and c gives a
        // b and c. A quote that is not closed runs to the end of the text.
        bool inQuotes = false;
        for (; end < length; ++end)
        {
            if (s[end] == '"')
            {
                inQuotes = !inQuotes;
            }
            else if (!inQuotes && IsSeparator(s[end], separators))
            {
                break;
            }
        }
        const int n = end - p;
        // The quotes are dropped when they enclose the whole piece; x="a b" keeps its own. The
        // test for two characters stops a lone quote from counting as both ends, which would make
        // the length -1.
        if (n >= 2 && s[p] == '"' && s[end - 1] == '"')
        {
            out.Add(String(s + p + 1, n - 2));
        }
        else
        {
            out.Add(String(s + p, n));
        }
        p = end < length ? end + 1 : end;
    }
}

// Fills line with words from index on and leaves index at the first word not taken, ready for the
// next call. A call with a valid index takes at least one word, however wide, so a loop over the
// words comes to an end. An index out of range gives an empty line.
void WrapWords(String& line, const Array<String>& words, int& index, int width, char separator)
{
    const int count = words.GetCount();
    if (index < 0 || index >= count)
    {
        line = String::Empty;
        return;
    }
    // Built aside: line may be one of the words.
    String result;
    int remaining = width;
    while (index < count)
    {
        const String& word = words[index];
        // The separator behind a word counts towards the width. With width 10 and a blank, "one"
        // and "two" need 4 each and leave 2; "three" needs 6, which takes remaining to -4 and ends
        // the line as "one two " with index at 2.
        const int need = word.GetLength() + (separator != '\0' ? 1 : 0);
        if (result.GetLength() == 0 || need <= remaining)
        {
            result += word;
            ++index;
        }
        remaining -= need;
        if (separator != '\0' && remaining > 0)
        {
            result += separator;
        }
        if (remaining < 0)
        {
            break;
        }
    }
    line = result;
}

void ExpandTabs(String& out, const String& text, int tabWidth)
{
    static const char kBlanks[] = "                                ";
    const int kBlankCount = int(sizeof(kBlanks)) - 1;
    const int step = TabStep(tabWidth);
    const char* s = text.GetText();
    const int length = text.GetLength();

    String result;
    result.Reserve(length);
    int column = 0;
    int run = 0;
    for (int i = 0; i < length; ++i)
    {
        const char c = s[i];
        if (c == '\t')
        {
            result.Append(s + run, i - run);
            run = i + 1;
            // With a tab width of 4, the tab in "ab\tc" stands at column 2 and becomes two blanks.
            // It ends on a tab stop, so the count can restart at 0.
            int blanks = step - column % step;
            column = 0;
            // A tab wider than kBlanks is filled in several pieces.
            while (blanks > 0)
            {
                const int n = blanks < kBlankCount ? blanks : kBlankCount;
                result.Append(kBlanks, n);
                blanks -= n;
            }
        }
        else if (c == '\n' || c == '\r')
        {
            column = 0;
        }
        else
        {
            // The column is kept below step, which is enough to place tabs and cannot overflow on
            // long lines. Each byte takes one column.
            column = column + 1 < step ? column + 1 : 0;
        }
    }
    result.Append(s + run, length - run);
    out = result;
}

// Gives the length ExpandTabs would produce, without building the text: "ab\tc" at tab width 4 is
// 5. Line breaks count as one and restart the column.
int DisplayWidth(const String& text, int tabWidth)
{
    const int64_t step = TabStep(tabWidth);
    const char* s = text.GetText();
    const int length = text.GetLength();
    int64_t width = 0;
    int64_t column = 0;
    for (int i = 0; i < length; ++i)
    {
        if (s[i] == '\t')
        {
            const int64_t blanks = step - column % step;
            width += blanks;
            column += blanks;
        }
        else
        {
            ++width;
            column = (s[i] == '\n' || s[i] == '\r') ? 0 : column + 1;
        }
    }
    // Wide tabs can push the sum past an int, so it is added up in 64 bits and capped here.
    return width > INT_MAX ? INT_MAX : int(width);
}

String RemoveBlanks(const String& text)
{
    const char* s = text.GetText();
    const int length = text.GetLength();
    String result;
    int run = 0;
    for (int i = 0; i < length; ++i)
    {
        if (s[i] == ' ' || s[i] == '\t')
        {
            if (i > run)
            {
                result.Append(s + run, i - run);
            }
            run = i + 1;
        }
    }
    // run is at least 1 after any blank, so 0 means there was none and the text can be returned as
    // it is.
    if (run == 0)
    {
        return text;
    }
    if (length > run)
    {
        result.Append(s + run, length - run);
    }
    return result;
}

char HexDigit(int n)
{
    // The mask keeps the low four bits, so a caller may pass a whole byte to get its second digit.
    return "0123456789ABCDEF"[n & 15];
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
    {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F')
    {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f')
    {
        return c - 'a' + 10;
    }
    return 0;
}

void EscapePercent(const String& text, String& out)
{
    // '%' is escaped too, so that UnescapePercent gives the same text back: "50%41" becomes
    // "50%2541", while unescaping it directly would give "50A".
    EscapePercentWhere(text, out, [](unsigned char c, int) { return c < 32 || c > 127 || c == '"' || c == '%'; });
}

void EscapePercentWhere(const String& text, String& out, bool (*mustEscape)(unsigned char c, int index))
{
    // Keeps the text alive should it be out itself.
    const String source(text);
    const char* s = source.GetText();
    const int length = source.GetLength();
    out.Clear();
    out.Reserve(length + length / 2);
    int run = 0;
    for (int i = 0; i < length; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (mustEscape(c, i))
        {
            if (i > run)
            {
                out.Append(s + run, i - run);
            }
            // The byte 0xE9 becomes "%E9": the high four bits first, then the low four.
            const char escape[3] = {'%', HexDigit(c >> 4), HexDigit(c)};
            out.Append(escape, 3);
            run = i + 1;
        }
    }
    if (length > run)
    {
        out.Append(s + run, length - run);
    }
}

void UnescapePercent(const String& text, String& out)
{
    const String source(text);
    const char* s = source.GetText();
    const int length = source.GetLength();
    out.Clear();
    out.Reserve(length);
    int run = 0;
    for (int i = 0; i + 2 < length; ++i)
    {
        // Anything that is not a full escape, such as "%4" at the end or "%zz", stays in the run
        // and is copied unchanged.
        if (s[i] != '%' || !IsHexDigit(s[i + 1]) || !IsHexDigit(s[i + 2]))
        {
            continue;
        }
        const char c = char(HexPair(s + i + 1));
        // A string holds no NUL before its end, so "%00" stays as it is.
        if (c == '\0')
        {
            continue;
        }
        if (i > run)
        {
            out.Append(s + run, i - run);
        }
        out.Append(&c, 1);
        // Steps over both digits, so the decoded character is not looked at again: "%2541" gives
        // "%41", not "A".
        i += 2;
        run = i + 1;
    }
    if (length > run)
    {
        out.Append(s + run, length - run);
    }
}

void EscapeMarkup(const String& text, String& out)
{
    out = text;
    // '&' has to go first: replaced later, it would also hit the '&' of "&lt;" and the others.
    out.ReplaceAll('&', String("&amp;"));
    out.ReplaceAll('<', String("&lt;"));
    out.ReplaceAll('>', String("&gt;"));
    out.ReplaceAll('"', String("&quot;"));
    // Pairs are replaced before single characters, or "\r\n" would give two breaks. The tags come
    // after '<' and '>' have been escaped, so their own brackets survive.
    const String lineBreak("<br>");
    out.ReplaceAll(String("\r\n"), lineBreak);
    out.ReplaceAll(String("\n\r"), lineBreak);
    out.ReplaceAll('\r', lineBreak);
    out.ReplaceAll('\n', lineBreak);
    // Last, because the "\r\n" added here would otherwise be taken for another break. A "<br>" in
    // the original text is "&lt;br&gt;" by now and does not match.
    out.ReplaceAll(lineBreak, String("<br>\r\n"));
}

void ToShiftJis(const String& text, String& out)
{
    struct Symbol
    {
        char c;
        unsigned char code;
    };
    static const Symbol kSymbols[] = {
        {' ', 0x40},  {'!', 0x49}, {'"', 0x56}, {'#', 0x94},  {'$', 0x90}, {'%', 0x93}, {'&', 0x95},
        {'\'', 0x4C}, {'(', 0x69}, {')', 0x6A}, {'*', 0x96},  {'+', 0x7B}, {',', 0x43}, {'-', 0x7C},
        {'.', 0x44},  {'/', 0x5E}, {':', 0x46}, {';', 0x47},  {'<', 0x83}, {'=', 0x81}, {'>', 0x84},
        {'?', 0x48},  {'@', 0x97}, {'[', 0x6D}, {'\\', 0x8F}, {']', 0x6E}, {'^', 0x4F}, {'_', 0x51},
        {'`', 0x45},  {'{', 0x6F}, {'|', 0x62}, {'}', 0x70},  {'~', 0x50},
    };

    const String source(text);
    const char* s = source.GetText();
    const int length = source.GetLength();
    // Two bytes for each input byte and a closing pair of NULs, which is part of the released
    // length: "AB" gives 6. The NUL written at buffer[size] comes on top of that.
    const int size = 2 * (length + 1);
    char* buffer = out.GetBuffer(size);
    for (int i = 0; i < length; ++i)
    {
        const char c = s[i];
        // The pair for a character found neither in the ranges nor in the table.
        unsigned char first = 0x81;
        unsigned char second = 0x45;
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))
        {
            first = 0x82;
            // '0' (0x30) becomes 0x82 0x4F and 'A' (0x41) becomes 0x82 0x60.
            second = static_cast<unsigned char>(c + 0x1F);
        }
        else if (c >= 'a' && c <= 'z')
        {
            first = 0x82;
            // Lower case is shifted one further, since 0x7F is not a valid second byte in Shift
            // JIS: 'a' (0x61) becomes 0x82 0x81.
            second = static_cast<unsigned char>(c + 0x20);
        }
        else
        {
            for (const Symbol& symbol : kSymbols)
            {
                if (symbol.c == c)
                {
                    second = symbol.code;
                    break;
                }
            }
        }
        buffer[2 * i] = static_cast<char>(first);
        buffer[2 * i + 1] = static_cast<char>(second);
    }
    buffer[size - 2] = '\0';
    buffer[size - 1] = '\0';
    buffer[size] = '\0';
    out.ReleaseBuffer(size);
}

bool ParseBool(const String& text, bool& value)
{
    if (text == "1")
    {
        value = true;
        return true;
    }
    if (text == "0")
    {
        value = false;
        return true;
    }
    for (const char* word : kTrueWords)
    {
        if (text.EqualsNoCase(word))
        {
            value = true;
            return true;
        }
    }
    for (const char* word : kFalseWords)
    {
        if (text.EqualsNoCase(word))
        {
            value = false;
            return true;
        }
    }
    return false;
}

bool BoolToText(bool value, String& text)
{
    // ParseBool reads both words back, as it ignores case.
    text = value ? "True" : "False";
    return true;
}

bool ParseChar(const String& text, char& value)
{
    // Takes the first byte and ignores the rest; an empty text gives the terminating NUL.
    value = text.GetText()[0];
    return true;
}

bool CharToText(char value, String& text)
{
    text = value;
    return true;
}

bool ParseFloat(const String& text, float& value)
{
    value = text.ToFloat();
    return true;
}

bool ParseInt(const String& text, int& value)
{
    value = text.ToInt();
    return true;
}

bool ParseUInt(const String& text, unsigned int& value)
{
    value = text.ToUInt();
    return true;
}

bool FloatToText(float value, String& text)
{
    // Nine significant digits are enough to read a float back unchanged, and 32 are well above
    // that. A whole number such as 2 prints without a point and gets ".0" below.
    text.Format("%.32g", double(value));
    // "inf", "-inf" and "nan" are left as they are: with ".0" behind them no full-text number parser reads them.
    if (std::isfinite(value) && text.Find('.') < 0)
    {
        text += ".0";
    }
    return true;
}

bool IntToText(int value, String& text)
{
    text.Format("%i", value);
    return true;
}

bool UIntToText(unsigned int value, String& text)
{
    text.Format("%u", value);
    return true;
}

// Accepts '#' with six or eight hex digits, three or four plain numbers, or a hue with saturation
// and value in percent. colour is written once all components have been read.
bool ParseColour(const String& text, Colour& colour)
{
    const char* s = text.GetText();
    const int length = text.GetLength();
    if ((length == 7 || length == 9) && s[0] == '#')
    {
        bool hex = true;
        for (int i = 1; i < 7; ++i)
        {
            hex = hex && IsHexDigit(s[i]);
        }
        // A ninth character is a digit of the alpha pair only when the eighth is one.
        const bool withAlpha = length == 9 && IsHexDigit(s[7]);
        // "#FF8000" gives 255, 128, 0 and alpha 255. "#FF80004G" has half an alpha pair: it falls
        // through to the tokens, where it is a single one and is refused.
        if (hex && (!withAlpha || IsHexDigit(s[8])))
        {
            colour = Colour(uint8_t(HexPair(s + 1)), uint8_t(HexPair(s + 3)), uint8_t(HexPair(s + 5)),
                            withAlpha ? uint8_t(HexPair(s + 7)) : uint8_t(255));
            return true;
        }
    }

    Array<String> tokens;
    // "(1, 0.5, 0)" gives "1,", "0.5," and "0"; ReadComponent ignores the commas. Without blanks,
    // "1,0.5,0" is one token and is refused.
    Split(text, tokens, " ()\t", false, false, true);
    const int count = tokens.GetCount();
    if (count != 3 && count != 4)
    {
        return false;
    }
    const String& first = tokens[0];
    // Collapsing leaves no empty token, so there is a last character. 0xB0 is the degree sign in
    // Latin-1 and its second byte in UTF-8, so either marks a hue.
    if (first.GetText()[first.GetLength() - 1] == '\xB0')
    {
        return ParseHsv(tokens, colour);
    }

    float values[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    for (int i = 0; i < count; ++i)
    {
        if (!ReadComponent(tokens[i], values[i]))
        {
            return false;
        }
    }
    colour = Colour::FromFloats(values[0], values[1], values[2], values[3]);
    return true;
}

bool ColourToText(Colour colour, String& text)
{
    // Alpha is written even when it is 255, as in "#FF8000FF", a form ParseColour reads back.
    text.Format("#%02X%02X%02X%02X", colour.GetRed(), colour.GetGreen(), colour.GetBlue(), colour.GetAlpha());
    return true;
}

bool StartsWithNoCase(const String& text, const String& prefix)
{
    // The length test comes first, so a text shorter than the prefix is not compared at all.
    return prefix.GetLength() <= text.GetLength() && text.CompareNoCase(prefix, prefix.GetLength()) == 0;
}

String PrintableText(const String& text)
{
    // The limit counts bytes before escaping: each can grow to three characters, so the result may
    // be longer than the limit. The "..." is added after the escaping and marks a cut text.
    const bool cut = text.GetLength() > kPrintableTextLength;
    String printable;
    // Cut before escaping, so that no escape is cut in half.
    EscapePercent(cut ? text.Left(kPrintableTextLength) : text, printable);
    // The percent escape leaves DEL as it is; a console takes it for a control byte.
    printable.ReplaceAll('\x7F', String("%7F"));
    if (cut)
    {
        printable += "...";
    }
    return printable;
}
