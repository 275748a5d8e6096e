/*
 * Checks the command-line reader from its number parsers up to whole argument lists, and the
 * escaping of text for messages. A test ties option names to its own variables, passes the
 * arguments through Read, then looks at those variables, at the positional arguments or at the
 * exit status. The variables must therefore outlive the reader's call. Read also swallows what the
 * reader prints, so these tests judge results and not the wording of help or errors.
 */
#include "host/commandline/OptionReader.h"
#include "host/commandline/MessageSafeText.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace
{
// Reads the arguments (the program's name first) with the reader; the arguments live as long as the call.
bool Read(OptionReader& reader, std::vector<std::string> arguments, size_t minPositional = 0, size_t maxPositional = 8)
{
    // The vector holds pointers into the strings of the by-value parameter, which may be written
    // to and must not be resized while argv is in use.
    std::vector<char*> argv;
    for (std::string& argument : arguments)
    {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    const bool read = reader.Read(int(arguments.size()), argv.data(), minPositional, maxPositional);
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    // The argument strings end with this call, but tests look at reader.Positional() afterwards,
    // so the reader must not hand out pointers into argv.
    return read;
}
} // namespace

TEST(OptionReader, NumbersAreReadWholeAndInRange)
{
    struct Case
    {
        const char* mText;
        bool mRead;
        long long mValue;
    };
    // Both bounds, -5 and 100, are inclusive, and 101 and -6 lie just outside. 99999999999 fits a
    // long long and fails on the range alone, while the longer run of nines overflows the type
    // itself. Spaces, a second sign, hexadecimal and exponents are refused, not read up to the
    // first odd character.
    const Case cases[] = {
        {"0", true, 0},      {"-5", true, -5},  {"+7", true, 7},           {"100", true, 100},
        {"101", false, 0},   {"-6", false, 0},  {"99999999999", false, 0}, {"99999999999999999999999", false, 0},
        {"12abc", false, 0}, {"", false, 0},    {" 3", false, 0},          {"3 ", false, 0},
        {"0x10", false, 0},  {"+-3", false, 0}, {"1e2", false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mText);
        long long value = 0;
        std::string why;
        EXPECT_EQ(ParseInteger(c.mText, -5, 100, value, why), c.mRead);
        EXPECT_EQ(value, c.mValue);
        // A reason is given exactly when the text is refused.
        EXPECT_EQ(why.empty(), c.mRead);
    }
    struct RealCase
    {
        const char* mText;
        bool mRead;
        double mValue;
    };
    // 1e400 is too large for a double. A nan compares false with both bounds, so a test for "below
    // the minimum or above the maximum" would let it through; it needs a refusal of its own.
    // Unlike integers, reals may have an exponent: 2e1 is 20.
    const RealCase reals[] = {
        {"1.5", true, 1.5},  {"2e1", true, 20.0},  {"-1", false, 0.0}, {"1e400", false, 0.0}, {"nan", false, 0.0},
        {"inf", false, 0.0}, {"1.5x", false, 0.0}, {"", false, 0.0},   {" 1", false, 0.0},    {"30", true, 30.0},
    };
    for (const RealCase& c : reals)
    {
        SCOPED_TRACE(c.mText);
        double value = 0.0;
        std::string why;
        EXPECT_EQ(ParseReal(c.mText, 0.0, 30.0, value, why), c.mRead);
        EXPECT_EQ(value, c.mValue);
    }
    int width = 0;
    int height = 0;
    std::string why;
    EXPECT_TRUE(ParseSize("640x448", 1, 2048, width, height, why));
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 448);
    // 4294967936 is 2^32 + 640, so a width cut to 32 bits before the range check would pass as
    // 640. The separator is a lower-case x only.
    for (const char* bad : {"-5x-5", "640", "640x", "x448", "640x448x2", "4294967936x448", "640X448"})
    {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ParseSize(bad, 1, 2048, width, height, why));
    }
}

// "--name value" and "--name=value" are one option; flags take no value; positional arguments keep their order and
// "--" ends the options.
TEST(OptionReader, BothFormsOfAValueAreTheSame)
{
    // The value a=b has to survive in both forms, so --name=a=b is split at its first equals sign
    // only. In the first list "out" follows --flag and must stay positional, as a flag takes
    // nothing after it.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"tool", "--count", "12", "--name=a=b", "in", "--flag", "out"},
          std::vector<std::string>{"tool", "--count=12", "in", "--name", "a=b", "out", "--flag"}})
    {
        int count = 0;
        std::string name;
        bool flag = false;
        OptionReader reader("tool", "tool [--count N] [--name TEXT] [--flag] IN OUT");
        reader.Integer("--count", count, 0, 100).Text("--name", name).Flag("--flag", flag);
        ASSERT_TRUE(Read(reader, arguments, 2, 2));
        EXPECT_EQ(count, 12);
        EXPECT_EQ(name, "a=b");
        EXPECT_TRUE(flag);
        EXPECT_EQ(reader.Positional(), (std::vector<std::string>{"in", "out"}));
    }
    std::string first;
    std::string second;
    OptionReader reader("tool", "tool [--pair A B] [--] ...");
    reader.Pair("--pair", first, second);
    // The first --pair takes the two arguments after it; the second stands behind "--" and is
    // plain text, as is the lone dash.
    ASSERT_TRUE(Read(reader, {"tool", "--pair", "a", "b", "--", "--pair", "-"}));
    EXPECT_EQ(first, "a");
    EXPECT_EQ(second, "b");
    EXPECT_EQ(reader.Positional(), (std::vector<std::string>{"--pair", "-"}));
}

TEST(OptionReader, HelpEndsWellAndMistakesEndWithStatusTwo)
{
    struct Case
    {
        const char* mName;
        std::vector<std::string> mArguments;
        int mStatus;
    };
    const Case cases[] = {
        {"help", {"tool", "--help"}, 0},
        {"short help", {"tool", "in", "-h"}, 0},
        {"unknown option", {"tool", "--bogus"}, 2},
        {"a value missing", {"tool", "--count"}, 2},
        {"a value malformed", {"tool", "--count", "zzz"}, 2},
        {"a value out of range", {"tool", "--count=101"}, 2},
        {"a flag given a value", {"tool", "--flag=1"}, 2},
        {"a choice not offered", {"tool", "--mode", "fast"}, 2},
        {"too many positional arguments", {"tool", "a", "b", "c"}, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        int count = 0;
        bool flag = false;
        int mode = 0;
        OptionReader reader("tool", "tool [--count N] [--flag] [--mode pcm|adpcm] [IN [OUT]]");
        reader.Integer("--count", count, 0, 100).Flag("--flag", flag).Choice("--mode", mode, {"pcm", "adpcm"});
        // Read returns false for help as well as for mistakes: it means that the program should
        // stop, and ExitStatus tells the two apart. The limit of 2 is what makes "a b c" a
        // mistake.
        EXPECT_FALSE(Read(reader, c.mArguments, 0, 2));
        EXPECT_EQ(reader.ExitStatus(), c.mStatus);
    }
}

TEST(MessageSafeText, ControlBytesAreEscapedAndLongTextCut)
{
    EXPECT_EQ(MessageSafeText("plain text"), "plain text");
    // The literal is split before "b" because a hexadecimal escape takes every hex digit that
    // follows: "\x7fb" would be one escape, not two characters.
    EXPECT_EQ(MessageSafeText(std::string("a\x1b[2J\x07\n\x7f") + "b"), "a\\x1B[2J\\x07\\x0A\\x7Fb");
    // The length is given since a string built from the bare literal would end at the zero byte
    // and be empty.
    EXPECT_EQ(MessageSafeText(std::string("\0x", 2)), "\\x00x");
    // The dots come on top of the limit, so a cut text is three characters longer than
    // kMessageSafeTextLength.
    const std::string cut = MessageSafeText(std::string(kMessageSafeTextLength + 10, 'a'));
    EXPECT_EQ(cut, std::string(kMessageSafeTextLength, 'a') + "...");
}
