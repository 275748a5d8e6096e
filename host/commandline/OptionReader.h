#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// One way to read a command line, for every tool (and the parts of the game's that share it, host/system/HostOptions):
//   - an option that takes a value is written "--name value" or "--name=value" alike; a flag takes no value;
//   - a number is read whole, in base 10 (an integer) or as a decimal (a real), and must lie in the option's range:
//     nothing wraps, nothing is taken from a prefix ("12abc"), nothing past the range is clamped;
//   - a malformed value, a missing one, or one out of range is refused with the option's name and the value as given
//     (control bytes escaped, MessageSafeText);
//   - "--help" or "-h" prints the usage to standard output and the program ends with status 0;
//   - an unknown option, or a wrong count of positional arguments, prints the message and the usage to standard error
//     and the program ends with status 2;
//   - arguments that are no option ("-" alone included) are positional, kept in order; "--" ends the options.
// The values are written into the caller's variables as the options are read; a later occurrence replaces an earlier
// one (Texts collects every occurrence). Main thread, at start-up; nothing is kept but the reader's own table.

// The number readers, shared with the readers that warn instead of refusing. False, with the reason in why (which
// does not name the option), when the text is not a number of the kind or lies outside [min, max].
bool ParseInteger(std::string_view text, long long min, long long max, long long& value, std::string& why);
bool ParseReal(std::string_view text, double min, double max, double& value, std::string& why);
// "WIDTHxHEIGHT", each side an integer in [min, max].
bool ParseSize(std::string_view text, int min, int max, int& width, int& height, std::string& why);

class OptionReader
{
public:
    // usage: the lines after "usage: ", without the program's name repeated; printed for --help and with errors.
    OptionReader(std::string program, std::string usage);

    OptionReader& Flag(const std::string& name, bool& value);
    OptionReader& Text(const std::string& name, std::string& value);
    OptionReader& Texts(const std::string& name, std::vector<std::string>& values);
    OptionReader& Integer(const std::string& name, int& value, int min, int max);
    OptionReader& Integer(const std::string& name, long long& value, long long min, long long max);
    OptionReader& Integer(const std::string& name, uint32_t& value, uint32_t min, uint32_t max);
    OptionReader& Real(const std::string& name, double& value, double min, double max);
    OptionReader& Real(const std::string& name, float& value, float min, float max);
    OptionReader& Size(const std::string& name, int& width, int& height, int min, int max);
    // One of the words; value is its index.
    OptionReader& Choice(const std::string& name, int& value, std::vector<std::string> words);
    // Two values, "--name FIRST SECOND" (or "--name=FIRST SECOND").
    OptionReader& Pair(const std::string& name, std::string& first, std::string& second);
    // A value read by the caller: false, with the reason in why, refuses it.
    OptionReader& Custom(const std::string& name, std::function<bool(const std::string& value, std::string& why)> read);
    // An option that another reader of the same command line reads later (the game's own, from its command line):
    // known here, its value checked for presence only, and kept in PassedOn() as written: "name", or "name=VALUE"
    // (also when the value was the next argument).
    OptionReader& PassOn(const std::string& name, bool takesValue);

    // Reads the arguments after argv[0]. True when the program goes on, with between minPositional and maxPositional
    // positional arguments; false when it ends now, with ExitStatus() (the usage or the message already printed).
    [[nodiscard]] bool Read(int argc, char** argv, size_t minPositional = 0, size_t maxPositional = 0);
    const std::vector<std::string>& Positional() const { return mPositional; }
    const std::vector<std::string>& PassedOn() const { return mPassedOn; }
    int ExitStatus() const { return mExitStatus; }

    // A refusal found after reading (options that exclude each other): "program: message" and the usage on standard
    // error; returns 2, the status to end with.
    int Refuse(const std::string& message) const;

private:
    struct Option
    {
        std::string mName;
        // 0 for a flag.
        int mValues = 1;
        // Applies the values (none for a flag); false, with the reason in why, refuses them.
        std::function<bool(const std::vector<std::string>& values, std::string& why)> mApply;
    };

    OptionReader& Add(const std::string& name, std::function<bool(const std::string& value, std::string& why)> apply);
    const Option* Find(std::string_view name) const;
    bool Fail(const std::string& message);

    std::string mProgram;
    std::string mUsage;
    std::vector<Option> mOptions;
    std::vector<std::string> mPositional;
    std::vector<std::string> mPassedOn;
    int mExitStatus = 0;
};
