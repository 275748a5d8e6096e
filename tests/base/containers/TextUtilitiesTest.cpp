/*
 * Checks the free functions of TextUtilities, mostly by walking a table of inputs and expected
 * results in a loop. Bytes and Tokens turn results into standard strings for comparing. Output
 * arguments often start as "stale" or with some other marked value, which shows whether a call
 * replaces them or leaves them alone. Several tests pass one string as both input and output, and
 * opposite conversions are run one after the other to get the first value back. One test works in
 * a child process, to reach code that runs at exit.
 */
#include "base/containers/TextUtilities.h"

#include "base/system/SystemServices.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace
{

// Copies by length, not up to the first zero byte; the Shift-JIS results hold zero bytes that
// count.
std::string Bytes(const String& text)
{
    return std::string(text.GetText(), size_t(text.GetLength()));
}

std::vector<std::string> Tokens(const Array<String>& array)
{
    std::vector<std::string> result;
    for (const String& token : array)
    {
        result.push_back(Bytes(token));
    }
    return result;
}

} // namespace

TEST(TextUtilities, Split)
{
    struct Case
    {
        const char* text;
        const char* separators;
        bool keepSeparators;
        bool quotes;
        bool collapse;
        std::vector<std::string> expected;
    };
    // A separator at either end makes no empty token: ",a," gives just "a", while "a,,b" has one
    // in the middle unless runs are collapsed. With kept separators a collapsed run comes back as
    // one token, such as "  ". Quote marks are taken off only when they enclose the whole token;
    // in k="a b"c they stay, but still protect the blank. An unclosed quote runs to the end of the
    // text and keeps its mark.
    const Case cases[] = {
        {"a,,b", ",", false, false, false, {"a", "", "b"}},
        {"a,,b", ",", false, false, true, {"a", "b"}},
        {" x  y", " ", true, false, true, {" ", "x", "  ", "y"}},
        {" x  y", " ", true, false, false, {" ", "x", " ", "", " ", "y"}},
        {"\"a b\" c", " ", false, true, false, {"a b", "c"}},
        {"x \"\" y", " ", false, true, false, {"x", "", "y"}},
        {"k=\"a b\"c d", " ", false, true, false, {"k=\"a b\"c", "d"}},
        // With quotes the separator that ends a token is passed over, then one more is skipped.
        {"a  b", " ", false, true, false, {"a", "b"}},
        {"\"open b", " ", false, true, false, {"\"open b"}},
        {"\"", " ", false, true, false, {"\""}},
        {",a,", ",", false, false, false, {"a"}},
        {"a;b,c", ",;", false, false, false, {"a", "b", "c"}},
        {"", ",", true, true, true, {}},
        {",,,", ",", false, false, true, {}},
    };
    for (const Case& c : cases)
    {
        Array<String> out;
        Split(String(c.text), out, c.separators, c.keepSeparators, c.quotes, c.collapse);
        EXPECT_EQ(Tokens(out), c.expected)
            << '[' << c.text << "] keep " << c.keepSeparators << " quotes " << c.quotes << " collapse " << c.collapse;
    }
}

TEST(TextUtilities, SplitAppendsAndMayReadFromItsOwnOutput)
{
    Array<String> out;
    out.Add(String("one two three four five six seven eight nine ten"));
    // The input is an element of the array being filled. Adding ten tokens may move the array's
    // storage, so Split must not depend on that element staying where it was.
    Split(out[0], out, " ", false, false, true);
    ASSERT_EQ(out.GetCount(), 11);
    EXPECT_EQ(Bytes(out[0]), "one two three four five six seven eight nine ten");
    EXPECT_EQ(Bytes(out[1]), "one");
    EXPECT_EQ(Bytes(out[10]), "ten");
}

TEST(TextUtilities, WrapWords)
{
    struct Step
    {
        std::string line;
        int index;
    };
    struct Case
    {
        std::vector<const char*> words;
        int width;
        char separator;
        // Each step holds the line and the index of the next word after one call.
        std::vector<Step> steps; // successive calls from index 0
    };
    // The separator counts towards the width: "aaa " and "bb " make 7, which fits a width of 7 but
    // not 6. A line that would be filled by its last separator goes without it, hence "aaa bb". A
    // word wider than the line still gets a line of its own, so the index moves on. With no words
    // left the line is emptied and the index stays.
    const Case cases[] = {
        {{"aaa", "bb", "c"}, 7, ' ', {{"aaa bb", 2}, {"c ", 3}, {"", 3}}},
        {{"aaa", "bb", "c"}, 6, ' ', {{"aaa ", 1}, {"bb c ", 3}}},
        {{"ab", "cd", "ef"}, 4, '\0', {{"abcd", 2}, {"ef", 3}}},
        {{"toolongword", "x"}, 3, ' ', {{"toolongword", 1}, {"x ", 2}}},
        {{}, 10, ' ', {{"", 0}}},
    };
    for (const Case& c : cases)
    {
        Array<String> words;
        for (const char* word : c.words)
        {
            words.Add(String(word));
        }
        // The index carries over from call to call; the line does not, and "stale" must be gone
        // after the first.
        int index = 0;
        String line("stale");
        for (const Step& step : c.steps)
        {
            WrapWords(line, words, index, c.width, c.separator);
            EXPECT_EQ(Bytes(line), step.line) << "width " << c.width;
            EXPECT_EQ(index, step.index) << "width " << c.width;
        }
    }
}

TEST(TextUtilities, ExpandTabsAndDisplayWidthAgree)
{
    struct Case
    {
        const char* text;
        int tabWidth;
        const char* expanded;
    };
    // A tab fills up to the next multiple of the width, so at column 4 of "abcd\te" it adds four
    // blanks, not none. Both \r and \n set the column back to 0.
    const Case cases[] = {
        {"a\tb", 4, "a   b"},
        {"\t", 4, "    "},
        {"abcd\te", 4, "abcd    e"},
        {"\t\t", 3, "      "},
        {"ab\n\tc", 4, "ab\n    c"},
        {"ab\r\tc", 4, "ab\r    c"},
        {"ab\r\n\tc\t", 2, "ab\r\n  c "},
        {"x\t", 40, "x                                       "},
        {"", 4, ""},
        // A tab width below one cannot divide the line; each tab then takes one column.
        {"a\tb", 0, "a b"},
        {"a\tb", -3, "a b"},
    };
    for (const Case& c : cases)
    {
        String out("stale");
        ExpandTabs(out, String(c.text), c.tabWidth);
        EXPECT_EQ(Bytes(out), c.expanded) << c.text;
        // The width is that of the whole expanded text, not of its longest line: "ab\n\tc" counts
        // 2 + 1 + 4 + 1 = 8, line break included.
        EXPECT_EQ(DisplayWidth(String(c.text), c.tabWidth), int(std::strlen(c.expanded))) << c.text;
    }

    String same("\tx");
    // Here the text grows while it is also the source, so the result must not overwrite tabs that
    // are still to be read.
    ExpandTabs(same, same, 2);
    EXPECT_EQ(Bytes(same), "  x");
}

TEST(TextUtilities, RemoveBlanks)
{
    EXPECT_EQ(Bytes(RemoveBlanks(String(" a\tb  c \t"))), "abc");
    EXPECT_EQ(Bytes(RemoveBlanks(String("abc"))), "abc");
    EXPECT_EQ(Bytes(RemoveBlanks(String(" \t "))), "");
    EXPECT_EQ(Bytes(RemoveBlanks(String())), "");
}

TEST(TextUtilities, StartsWithNoCase)
{
    struct Case
    {
        const char* text;
        const char* prefix;
        bool expected;
    };
    // The pairs @ and `, and [ and {, differ in the same single bit, 0x20, as a capital and its
    // small letter. Ignoring that bit for every character would match them, so only letters may be
    // folded.
    const Case cases[] = {
        {"cdrom0:\\DATA", "CDROM0:", true}, {"cdrom0:", "cdrom0:", true},  {"abc", "", true},     {"", "", true},
        {"cd", "cdrom0:", false},           {"Xdrom0:", "cdrom0:", false}, {"@bc", "`BC", false}, {"[x", "{X", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.text) + " / " + c.prefix);
        EXPECT_EQ(StartsWithNoCase(String(c.text), String(c.prefix)), c.expected);
    }
}

TEST(TextUtilities, HexDigitsAndValues)
{
    for (int n = 0; n < 16; ++n)
    {
        EXPECT_EQ(HexValue(HexDigit(n)), n);
        // Only the low four bits count: 0x3A gives the same digit as 10.
        EXPECT_EQ(HexDigit(n + 0x30), HexDigit(n));
    }
    EXPECT_EQ(HexDigit(10), 'A');
    EXPECT_EQ(HexValue('f'), 15);
    EXPECT_EQ(HexValue('a'), 10);
    // Most of these lie just outside the ranges of digits and letters, and \xFF is negative where
    // char is signed. The result 0 is also the value of '0', so a caller that must tell them apart
    // has to check the character itself.
    for (char c : {'g', 'G', ' ', '\0', '/', ':', '@', '`', '\xFF'})
    {
        EXPECT_EQ(HexValue(c), 0) << int(c);
    }
}

TEST(TextUtilities, EscapeAndUnescapePercent)
{
    struct Case
    {
        const char* text;
        const char* escaped;
    };
    // Escaped are bytes below 32 and above 127, the quote and the percent sign; 0x7F stays as it
    // is.
    const Case escapes[] = {
        {"50%", "50%25"},       {"a\"b", "a%22b"},  {"\n\x1F ~\x7F", "%0A%1F ~\x7F"},
        {"\x80\xFF", "%80%FF"}, {"plain", "plain"}, {"", ""},
    };
    for (const Case& c : escapes)
    {
        String out("stale");
        EscapePercent(String(c.text), out);
        EXPECT_EQ(Bytes(out), c.escaped) << c.text;
    }

    // In this table the second field holds the unescaped result. A percent sign without two hex
    // digits after it is kept, and reading goes on with the next character, so "%%41" gives "%A".
    // Output is not decoded again: "%4%41" becomes "%4A" and stays so.
    const Case unescapes[] = {
        {"50%2", "50%2"},
        {"%", "%"},
        {"%4", "%4"},
        {"a%4", "a%4"},
        {"100%", "100%"},
        {"%zz", "%zz"},
        {"%41%4a%4A", "AJJ"},
        {"%%41", "%A"},
        {"%4%41", "%4A"},
        {"%e9x", "\xE9x"},
        // A string cannot hold a NUL inside, so an escaped NUL stays escaped.
        {"a%00b", "a%00b"},
    };
    for (const Case& c : unescapes)
    {
        String out("stale");
        UnescapePercent(String(c.text), out);
        EXPECT_EQ(Bytes(out), c.escaped) << c.text;
    }
}

TEST(TextUtilities, PercentEscapesRoundTripEveryByte)
{
    std::string all;
    // Starts at 1 because a String cannot hold a zero byte inside.
    for (int byte = 1; byte < 256; ++byte)
    {
        const char c = char(byte);
        all += c;
        String escaped;
        EscapePercent(String(c), escaped);
        for (char e : Bytes(escaped))
        {
            EXPECT_TRUE(e >= 32 && e <= 127 && e != '"') << byte;
        }
        // Tested on the int, since a signed char would make the bytes above 127 negative. An
        // escape is the percent sign and two digits, hence length 3.
        const bool escapes = byte < 32 || byte > 127 || c == '"' || c == '%';
        EXPECT_EQ(escaped.GetLength(), escapes ? 3 : 1) << byte;
        String back;
        UnescapePercent(escaped, back);
        EXPECT_EQ(Bytes(back), std::string(1, c)) << byte;
    }
    String escaped;
    // All bytes in one string also bring each escape next to its neighbours, which the single
    // characters above cannot do.
    EscapePercent(String(all.c_str()), escaped);
    String back;
    UnescapePercent(escaped, back);
    EXPECT_EQ(Bytes(back), all);

    // In place as well.
    String text(all.c_str());
    EscapePercent(text, text);
    UnescapePercent(text, text);
    EXPECT_EQ(Bytes(text), all);
}

TEST(TextUtilities, EscapeMarkup)
{
    struct Case
    {
        const char* text;
        const char* escaped;
    };
    // Each line break, single or paired, becomes <br> and \r\n, so "\n\r\n" gives two. An
    // ampersand is escaped even where it already begins an entity, and a <br> in the text turns
    // into visible text, unlike the ones put in here.
    const Case cases[] = {
        {"a<b>\r\nc", "a&lt;b&gt;<br>\r\nc"},
        {"&\"", "&amp;&quot;"},
        {"&lt;", "&amp;lt;"},
        {"a\n\rb", "a<br>\r\nb"},
        {"a\rb\nc", "a<br>\r\nb<br>\r\nc"},
        {"\n\r\n", "<br>\r\n<br>\r\n"},
        {"<br>", "&lt;br&gt;"},
        {"", ""},
    };
    for (const Case& c : cases)
    {
        String out("stale");
        EscapeMarkup(String(c.text), out);
        EXPECT_EQ(Bytes(out), c.escaped) << c.text;
    }
}

TEST(TextUtilities, ToShiftJis)
{
    struct Case
    {
        const char* text;
        std::string codes;
    };
    using namespace std::string_literals;
    // Each character becomes two bytes, counted on from the first of its group: 'Z' is 0x8260 + 25
    // = 0x8279. Two zero bytes close the text and belong to its length, so even an empty text has
    // length 2. The s suffix keeps them in the expected strings.
    const Case cases[] = {
        {"A0a", "\x82\x60\x82\x4F\x82\x81\0\0"s},
        {"Zz9", "\x82\x79\x82\x9A\x82\x58\0\0"s},
        {" !~", "\x81\x40\x81\x49\x81\x50\0\0"s},
        {"\\\"'`", "\x81\x8F\x81\x56\x81\x4C\x81\x45\0\0"s},
        // Characters without a full-width form.
        {"\x01\xE9\x7F", "\x81\x45\x81\x45\x81\x45\0\0"s},
        {"", "\0\0"s},
    };
    for (const Case& c : cases)
    {
        String out("stale");
        ToShiftJis(String(c.text), out);
        EXPECT_EQ(Bytes(out), c.codes) << c.text;
        // Beyond the two counted zero bytes there is still the usual terminator.
        EXPECT_EQ(out.GetText()[out.GetLength()], '\0');
    }
    String same("Hi");
    ToShiftJis(same, same);
    EXPECT_EQ(Bytes(same), "\x82\x67\x82\x89\0\0"s);
}

TEST(TextUtilities, ParseBool)
{
    struct Case
    {
        const char* text;
        bool ok;
        bool value;
    };
    // Case does not matter, but the whole text must match: no blanks are trimmed, no words
    // shortened, and "01" is not read as a number.
    const Case cases[] = {
        {"1", true, true},   {"on", true, true},      {"YES", true, true},    {"True", true, true},
        {"0", true, false},  {"OFF", true, false},    {"no", true, false},    {"FaLsE", true, false},
        {"2", false, false}, {"", false, false},      {"yes ", false, false}, {"01", false, false},
        {"y", false, false}, {"truex", false, false}, {"-1", false, false},
    };
    for (const Case& c : cases)
    {
        // Both starting values are tried, so a refused text must leave either one alone and an
        // accepted one must set it whatever it was.
        for (bool initial : {false, true})
        {
            bool value = initial;
            EXPECT_EQ(ParseBool(String(c.text), value), c.ok) << c.text;
            EXPECT_EQ(value, c.ok ? c.value : initial) << c.text;
        }
    }
    String text;
    EXPECT_TRUE(BoolToText(true, text));
    EXPECT_EQ(Bytes(text), "True");
    EXPECT_TRUE(BoolToText(false, text));
    EXPECT_EQ(Bytes(text), "False");
}

namespace
{
// Exit functions run after the destructors of static objects, so everything ParseBool and BoolToText read must still
// be there. The texts carry cached hashes, so a comparison with a destroyed word would trust that word's hash too.
void ConvertBooleansAtExit()
{
    const char* const words[] = {"1", "on", "YES", "true", "0", "off", "No", "FALSE"};
    const bool expected[] = {true, true, true, true, false, false, false, false};
    bool allRight = true;
    for (int i = 0; i < 8; ++i)
    {
        String text(words[i]);
        // Stores the hash in the text before it is compared, the state the comment above speaks
        // of.
        text.GetHash();
        // Starts as the wrong answer, so a call that returns true without setting the value is
        // caught.
        bool value = !expected[i];
        allRight = allRight && ParseBool(text, value) && value == expected[i];
    }
    for (int round = 0; round < 3; ++round)
    {
        String yes;
        String no;
        allRight = allRight && BoolToText(true, yes) && BoolToText(false, no) && yes == "True" && no == "False";
    }
    // Runs in the child process, whose failed expectations would not reach the parent. The line on
    // stderr carries the result, and EXPECT_EXIT matches it.
    std::fputs(allRight ? "booleans right at exit\n" : "booleans wrong at exit\n", stderr);
}
} // namespace

TEST(TextUtilities, BooleansConvertInsideExitFunctions)
{
    // The block runs in a child process, so ending it leaves the other tests alone. Both
    // conversions are called once before the callback is added, so anything they set up on first
    // use exists by then. std::exit is needed, as it destroys static objects and runs the exit
    // functions.
    EXPECT_EXIT(
        {
            bool value = false;
            (void)ParseBool(String("yes"), value);
            String text;
            BoolToText(value, text);
            AddExitCallback(ConvertBooleansAtExit);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "^booleans right at exit\n$");
}

TEST(TextUtilities, CharConversions)
{
    char c = 'q';
    EXPECT_TRUE(ParseChar(String("xy"), c));
    EXPECT_EQ(c, 'x');
    // An empty text succeeds and gives the zero character; CharToText below turns that character
    // back into an empty text.
    EXPECT_TRUE(ParseChar(String(), c));
    EXPECT_EQ(c, '\0');

    String text("stale");
    EXPECT_TRUE(CharToText('a', text));
    EXPECT_EQ(Bytes(text), "a");
    EXPECT_TRUE(CharToText('\0', text));
    EXPECT_EQ(text.GetLength(), 0);
}

TEST(TextUtilities, NumberConversions)
{
    float f = 7.0f;
    EXPECT_TRUE(ParseFloat(String("1.5"), f));
    EXPECT_EQ(f, 1.5f);
    // Text that is no number still returns true and sets zero, so the return value does not tell
    // "abc" from "0". ParseInt does the same with "x".
    EXPECT_TRUE(ParseFloat(String("abc"), f));
    EXPECT_EQ(f, 0.0f);
    int i = 7;
    EXPECT_TRUE(ParseInt(String("-12"), i));
    EXPECT_EQ(i, -12);
    EXPECT_TRUE(ParseInt(String("0x10"), i));
    EXPECT_EQ(i, 16);
    EXPECT_TRUE(ParseInt(String("x"), i));
    EXPECT_EQ(i, 0);
    unsigned int u = 7;
    EXPECT_TRUE(ParseUInt(String("12"), u));
    EXPECT_EQ(u, 12u);

    String text;
    // The smallest int has no positive counterpart, so it cannot be printed by negating it first.
    EXPECT_TRUE(IntToText(INT_MIN, text));
    EXPECT_EQ(Bytes(text), "-2147483648");
    EXPECT_TRUE(UIntToText(UINT_MAX, text));
    EXPECT_EQ(Bytes(text), "4294967295");
}

TEST(TextUtilities, FloatToText)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float value;
        const char* text;
    };
    // Up to 32 significant digits are written, enough to show 0.1f exactly. 1e30f has 31 digits
    // before the point and is written out; the largest float would need 39 and takes an exponent.
    // Whole numbers get ".0", and negative zero keeps its sign.
    const Case cases[] = {
        {2.0f, "2.0"},
        {0.5f, "0.5"},
        {1.0f, "1.0"},
        {-0.0f, "-0.0"},
        {100.0f, "100.0"},
        {0.1f, "0.100000001490116119384765625"},
        {1e30f, "1000000015047466219876688855040.0"},
        {std::numeric_limits<float>::max(), "3.4028234663852885981170418348452e+38"},
        {std::numeric_limits<float>::denorm_min(), "1.4012984643248170709237295832899e-45"},
        {inf, "inf"},
        {-inf, "-inf"},
        {std::numeric_limits<float>::quiet_NaN(), "nan"},
    };
    for (const Case& c : cases)
    {
        String text;
        EXPECT_TRUE(FloatToText(c.value, text));
        EXPECT_EQ(Bytes(text), c.text);
    }
}

TEST(TextUtilities, FloatTextReadsBackToTheSameBits)
{
    const float values[] = {0.0f,
                            -0.0f,
                            1.0f,
                            -2.5f,
                            0.1f,
                            1e-10f,
                            123456.789f,
                            16777217.0f,
                            1e30f,
                            std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::min(),
                            std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()};
    for (float value : values)
    {
        String text;
        FloatToText(value, text);
        // A value outside the list, so a call that leaves it unset cannot pass.
        float back = 12345.0f;
        EXPECT_TRUE(ParseFloat(text, back)) << text.GetText();
        uint32_t a;
        uint32_t b;
        // Compares bits because 0.0f == -0.0f would hide a lost sign.
        std::memcpy(&a, &value, 4);
        std::memcpy(&b, &back, 4);
        EXPECT_EQ(a, b) << text.GetText();
    }
    String text;
    FloatToText(std::numeric_limits<float>::quiet_NaN(), text);
    float back = 0.0f;
    EXPECT_TRUE(ParseFloat(text, back)) << text.GetText();
    // NaN is unequal even to itself, so it is checked apart from the list and only for being NaN.
    EXPECT_TRUE(std::isnan(back));
}

TEST(TextUtilities, ParseColour)
{
    struct Case
    {
        const char* text;
        bool ok;
        uint32_t value; // 0xAARRGGBB
    };
    // A refused text must leave the colour as it was, so each failing case expects this value
    // back.
    const uint32_t kUnchanged = 0x5A5A5A5A;
    // Texts of 10000 and 8000 characters, far longer than a colour needs, have to be refused like
    // the short ones.
    const std::string longHex(10000, 'F');
    const std::string longList = []
    {
        std::string s;
        for (int i = 0; i < 2000; ++i)
        {
            s += "0.5 ";
        }
        return s;
    }();
    // Hex text has alpha last, the value has it first: "#FF000080" is 0x80FF0000. Numbers are
    // limited to 0 to 1 and cut, not rounded: 0.5 * 255 = 127.5 gives 0x7F. A degree sign makes
    // the first number a hue, followed by saturation and value. Hues are limited, not wrapped, so
    // -30 and 400 both give red. A missing alpha means 255.
    const Case cases[] = {
        {"#FF000080", true, 0x80FF0000},
        {"#ff8000", true, 0xFFFF8000},
        {"#12345678", true, 0x78123456},
        {"#aBcDeF", true, 0xFFABCDEF},
        // An eighth character that is no digit leaves the alpha at 255.
        {"#123456G8", true, 0xFF123456},
        {"#123456 x", true, 0xFF123456},
        {"1 0 0", true, 0xFFFF0000},
        {"0 0 1 0", true, 0x000000FF},
        {"\t0 1 0\t", true, 0xFF00FF00},
        {"(1, 0.5, 0, 0.5)", true, 0x7FFF7F00},
        {"((2 -1 0.25))", true, 0xFFFF003F},
        {"120\xB0 100% 100%", true, 0xFF00FF00},
        {"0\xB0 100% 100%", true, 0xFFFF0000},
        {"360\xB0 100% 100%", true, 0xFFFF0000},
        {"400\xB0 100% 100%", true, 0xFFFF0000},
        {"-30\xB0 100% 100%", true, 0xFFFF0000},
        {"240\xB0 100%, 100%, 50%", true, 0x7F0000FF},
        {"60\xB0 100% 50%", true, 0xFF7F7F00},
        {"180\xB0 100% 100%", true, 0xFF00FFFF},
        {"300\xB0 100% 100%", true, 0xFFFF00FF},
        {"200\xB0 0% 50%", true, 0xFF7F7F7F},
        {"0\xB0 150% 100%", true, 0xFFFF0000},
        {"nan\xB0 100% 100%", true, 0xFFFF0000},
        // The degree sign written in UTF-8.
        {"120\xC2\xB0 100% 100%", true, 0xFF00FF00},
        {"", false, 0},
        {"   ", false, 0},
        {"()", false, 0},
        {"#", false, 0},
        {"#12", false, 0},
        {"#12345", false, 0},
        {"#GGGGGG", false, 0},
        {"#1234567", false, 0},
        {"#1234567G", false, 0},
        {"#1234567890", false, 0},
        {"0 0", false, 0},
        {"1 2 3 4 5", false, 0},
        {"a b c", false, 0},
        {"1 x 0", false, 0},
        {"\xB0 100% 100%", false, 0},
        {"120\xB0 % 100%", false, 0},
        {longHex.c_str(), false, 0},
        {longList.c_str(), false, 0},
    };
    for (const Case& c : cases)
    {
        Colour colour(kUnchanged);
        EXPECT_EQ(ParseColour(String(c.text), colour), c.ok) << c.text;
        EXPECT_EQ(colour.GetValue(), c.ok ? c.value : kUnchanged) << c.text;
    }
}

TEST(TextUtilities, ColourToTextReadsBack)
{
    String text;
    EXPECT_TRUE(ColourToText(Colour(255, 0, 0), text));
    EXPECT_EQ(Bytes(text), "#FF0000FF");
    // Alpha has to be written out each time: without it, 0x12345678 would read back as 0xFF345678.
    for (uint32_t value : {0u, 0x12345678u, 0xFFFFFFFFu, 0x80FF0000u})
    {
        ColourToText(Colour(value), text);
        Colour back;
        EXPECT_TRUE(ParseColour(text, back));
        EXPECT_EQ(back.GetValue(), value);
    }
}

TEST(TextUtilities, PrintableTextEscapesControlBytesAndCutsLongValues)
{
    const std::string longest(size_t(kPrintableTextLength), 'x');
    struct Case
    {
        std::string text;
        std::string printable;
    };
    // DEL is escaped here, though EscapePercent leaves it. A text of exactly the limit stays
    // whole; one more character brings "...", which is added on top of the limit. In the last case
    // the first \x1B is the final character within the limit, so it appears as a full "%1B" and
    // the second one is cut.
    const Case cases[] = {
        {"--language=french", "--language=french"},
        {"", ""},
        // Terminal escapes, line breaks, tabs and DEL cannot reach the console; a quote cannot end a quoted value.
        {"-a\x1B[2J\r\n\t\x7F", "-a%1B[2J%0D%0A%09%7F"},
        {"say \"hi\" 100%", "say %22hi%22 100%25"},
        {longest, longest},
        {longest + "y", longest + "..."},
        // The cut counts characters of the text, not of its escapes, and never splits an escape.
        {std::string(size_t(kPrintableTextLength) - 1, 'x') + "\x1B\x1B",
         std::string(size_t(kPrintableTextLength) - 1, 'x') + "%1B..."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Bytes(PrintableText(String(c.text.c_str()))), c.printable);
    }
}
