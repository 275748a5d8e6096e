/*
 * Reads a command line against a table of options that the caller fills first. Registering an
 * option stores its name, the number of values it takes and a function that checks and stores
 * them; Read then walks the arguments, looks each option up and calls its function, gathering the
 * rest as positional arguments. Many of these functions hold references to the caller's variables,
 * which must therefore outlive every Read. The first error ends the walk with a message and the
 * usage on stderr, and variables set by earlier options keep their new values.
 */
#include "host/commandline/OptionReader.h"

#include "host/commandline/MessageSafeText.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
// The exit status of a refused command line; asking for help leaves 0 instead.
constexpr int kUsageStatus = 2;

std::string Quoted(std::string_view text)
{
    return "\"" + MessageSafeText(text) + "\"";
}
} // namespace

bool ParseInteger(std::string_view text, long long min, long long max, long long& value, std::string& why)
{
    // A sign of '+' is taken too (from_chars takes only '-').
    if (text.size() > 1 && text.front() == '+' && text[1] != '-')
    {
        text.remove_prefix(1);
    }
    long long read = 0;
    const char* end = text.data() + text.size();
    // from_chars takes no '+' and no leading space: what it reads is all there is.
    const auto [stop, error] = std::from_chars(text.data(), end, read, 10);
    // On overflow from_chars still moves past all the digits, so a number too long for long long
    // gets the range message below. "12x" stops at the 'x' and is refused here.
    if (text.empty() || error == std::errc::invalid_argument || stop != end)
    {
        why = "not a whole number";
        return false;
    }
    if (error == std::errc::result_out_of_range || read < min || read > max)
    {
        why = "must be from " + std::to_string(min) + " to " + std::to_string(max);
        return false;
    }
    // Written only on success, so a refused text leaves the caller's default in place.
    value = read;
    return true;
}

bool ParseReal(std::string_view text, double min, double max, double& value, std::string& why)
{
    // strtod needs a terminating zero, which a string_view does not promise.
    const std::string copy(text);
    char* end = nullptr;
    // strtod does not clear errno on success, so an old ERANGE would look like a failure of this
    // number.
    errno = 0;
    // strtod would skip a leading space, so such text is kept from it and refused below.
    const double read = copy.empty() || copy.front() == ' ' ? 0.0 : std::strtod(copy.c_str(), &end);
    // strtod accepts "nan" and "inf" as well: the first is refused here, the second by the range
    // test.
    if (copy.empty() || end != copy.c_str() + copy.size() || std::isnan(read) || copy.front() == ' ')
    {
        why = "not a number";
        return false;
    }
    if (errno == ERANGE || !std::isfinite(read) || read < min || read > max)
    {
        char range[96];
        std::snprintf(range, sizeof(range), "must be from %g to %g", min, max);
        why = range;
        return false;
    }
    value = read;
    return true;
}

bool ParseSize(std::string_view text, int min, int max, int& width, int& height, std::string& why)
{
    const size_t x = text.find('x');
    long long w = 0;
    long long h = 0;
    // "640x480" splits into "640" and "480"; in "640x480x2" the second part is "480x2", which is
    // no integer. Both sides go into locals first, so width and height change together or not at
    // all.
    if (x == std::string_view::npos || !ParseInteger(text.substr(0, x), min, max, w, why) ||
        !ParseInteger(text.substr(x + 1), min, max, h, why))
    {
        why = "takes WIDTHxHEIGHT, each side from " + std::to_string(min) + " to " + std::to_string(max);
        return false;
    }
    width = int(w);
    height = int(h);
    return true;
}

OptionReader::OptionReader(std::string program, std::string usage)
    : mProgram(std::move(program)), mUsage(std::move(usage))
{
}

OptionReader& OptionReader::Add(const std::string& name,
                                std::function<bool(const std::string& value, std::string& why)> apply)
{
    // values[0] exists because Read gathers the one value declared here before it calls the
    // function.
    mOptions.push_back({name, 1, [apply = std::move(apply)](const std::vector<std::string>& values, std::string& why) {
                            return apply(values[0], why);
                        }});
    return *this;
}

// The option can only turn the variable on; the caller sets it to false beforehand.
OptionReader& OptionReader::Flag(const std::string& name, bool& value)
{
    mOptions.push_back({name, 0,
                        [&value](const std::vector<std::string>&, std::string&)
                        {
                            value = true;
                            return true;
                        }});
    return *this;
}

// The values may come as "--name a b" or "--name=a b", since Read fills up from the following
// arguments whatever '=' did not supply.
OptionReader& OptionReader::Pair(const std::string& name, std::string& first, std::string& second)
{
    mOptions.push_back({name, 2,
                        [&first, &second](const std::vector<std::string>& values, std::string&)
                        {
                            first = values[0];
                            second = values[1];
                            return true;
                        }});
    return *this;
}

OptionReader& OptionReader::Text(const std::string& name, std::string& value)
{
    return Add(name,
               [&value](const std::string& text, std::string&)
               {
                   value = text;
                   return true;
               });
}

// Each use of the option appends, in command-line order, where Text keeps only the last value.
OptionReader& OptionReader::Texts(const std::string& name, std::vector<std::string>& values)
{
    return Add(name,
               [&values](const std::string& text, std::string&)
               {
                   values.push_back(text);
                   return true;
               });
}

OptionReader& OptionReader::Integer(const std::string& name, long long& value, long long min, long long max)
{
    return Add(name, [&value, min, max](const std::string& text, std::string& why)
               { return ParseInteger(text, min, max, value, why); });
}

OptionReader& OptionReader::Integer(const std::string& name, int& value, int min, int max)
{
    return Add(name,
               [&value, min, max](const std::string& text, std::string& why)
               {
                   long long read = 0;
                   if (!ParseInteger(text, min, max, read, why))
                   {
                       return false;
                   }
                   // Cannot lose anything: the bounds are ints, and the number has passed them.
                   value = int(read);
                   return true;
               });
}

// The number is read as a signed long long, which holds every uint32_t bound. So "-1" is refused
// as below the minimum rather than wrapping to a large unsigned value.
OptionReader& OptionReader::Integer(const std::string& name, uint32_t& value, uint32_t min, uint32_t max)
{
    return Add(name,
               [&value, min, max](const std::string& text, std::string& why)
               {
                   long long read = 0;
                   if (!ParseInteger(text, min, max, read, why))
                   {
                       return false;
                   }
                   value = uint32_t(read);
                   return true;
               });
}

OptionReader& OptionReader::Real(const std::string& name, double& value, double min, double max)
{
    return Add(name, [&value, min, max](const std::string& text, std::string& why)
               { return ParseReal(text, min, max, value, why); });
}

OptionReader& OptionReader::Real(const std::string& name, float& value, float min, float max)
{
    return Add(name,
               [&value, min, max](const std::string& text, std::string& why)
               {
                   double read = 0.0;
                   if (!ParseReal(text, min, max, read, why))
                   {
                       return false;
                   }
                   // The range was tested on the double, before this rounds it to a float.
                   value = float(read);
                   return true;
               });
}

OptionReader& OptionReader::Size(const std::string& name, int& width, int& height, int min, int max)
{
    return Add(name, [&width, &height, min, max](const std::string& text, std::string& why)
               { return ParseSize(text, min, max, width, height, why); });
}

// Stores the index of the matching word, so the order of words must agree with what the caller
// makes of the number. With "low" and "high", "high" stores 1 and "mid" is refused with "must be
// one of low, high". Case counts.
OptionReader& OptionReader::Choice(const std::string& name, int& value, std::vector<std::string> words)
{
    return Add(name,
               [&value, words = std::move(words)](const std::string& text, std::string& why)
               {
                   for (size_t i = 0; i < words.size(); ++i)
                   {
                       if (text == words[i])
                       {
                           value = int(i);
                           return true;
                       }
                   }
                   why = "must be one of";
                   for (size_t i = 0; i < words.size(); ++i)
                   {
                       why += (i == 0 ? " " : ", ") + words[i];
                   }
                   return false;
               });
}

OptionReader& OptionReader::Custom(const std::string& name,
                                   std::function<bool(const std::string& value, std::string& why)> read)
{
    return Add(name, std::move(read));
}

// Collects the option for handing on, in one form however it was written: "--level 3" and
// "--level=3" both become "--level=3". The stored function holds this reader's address, so the
// reader must stay in place, neither copied nor moved, until Read is done.
OptionReader& OptionReader::PassOn(const std::string& name, bool takesValue)
{
    mOptions.push_back({name, takesValue ? 1 : 0,
                        [this, name](const std::vector<std::string>& values, std::string&)
                        {
                            mPassedOn.push_back(values.empty() ? name : name + "=" + values[0]);
                            return true;
                        }});
    return *this;
}

// Names compare whole, dashes included, so they must be registered as typed. Of two options with
// the same name, the first registered wins.
const OptionReader::Option* OptionReader::Find(std::string_view name) const
{
    for (const Option& option : mOptions)
    {
        if (option.mName == name)
        {
            return &option;
        }
    }
    return nullptr;
}

// The result is false in every case, so that Read can report and leave in one return statement.
bool OptionReader::Fail(const std::string& message)
{
    mExitStatus = Refuse(message);
    return false;
}

// Leaves mExitStatus alone and hands the status back; Fail is what records it.
int OptionReader::Refuse(const std::string& message) const
{
    std::fprintf(stderr, "%s: %s\nusage: %s\n", mProgram.c_str(), message.c_str(), mUsage.c_str());
    return kUsageStatus;
}

bool OptionReader::Read(int argc, char** argv, size_t minPositional, size_t maxPositional)
{
    // Clears what an earlier Read gathered, but not the variables its options set.
    mPositional.clear();
    mPassedOn.clear();
    mExitStatus = 0;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        // An empty argument and a lone "-" are positional. "-5" is looked up as an option unless
        // "--" came before it.
        if (optionsEnded || argument.size() < 2 || argument[0] != '-')
        {
            mPositional.push_back(argument);
            continue;
        }
        if (argument == "--")
        {
            optionsEnded = true;
            continue;
        }
        // Returns false like a refusal, so the exit status, 0 here, is what tells the two apart.
        // Options before it have already been applied.
        if (argument == "--help" || argument == "-h")
        {
            std::printf("usage: %s\n", mUsage.c_str());
            mExitStatus = 0;
            return false;
        }
        const size_t equals = argument.find('=');
        // Splits at the first '=', so "--define=a=b" gives the name "--define" and the value
        // "a=b". Without '=', equals is npos and substr takes the whole argument.
        const std::string name = argument.substr(0, equals);
        const Option* option = Find(name);
        if (option == nullptr)
        {
            return Fail("unknown option " + Quoted(argument));
        }
        std::vector<std::string> values;
        if (option->mValues == 0)
        {
            if (equals != std::string::npos)
            {
                return Fail(name + " takes no value");
            }
        }
        else if (equals != std::string::npos)
        {
            values.push_back(argument.substr(equals + 1));
        }
        // Takes the following arguments as they stand, even with a leading '-', so "--offset -5"
        // works. An empty value after '=' counts as given: "--name=" supplies "" and takes nothing
        // further.
        while (int(values.size()) < option->mValues)
        {
            if (i + 1 >= argc)
            {
                return Fail(name + (option->mValues == 1 ? " needs a value"
                                                         : " needs " + std::to_string(option->mValues) + " values"));
            }
            values.emplace_back(argv[++i]);
        }
        std::string why;
        if (!option->mApply(values, why))
        {
            std::string given;
            for (const std::string& value : values)
            {
                given += (given.empty() ? "" : " ") + Quoted(value);
            }
            return Fail(name + " " + given + ": " + why);
        }
    }
    // Checked last, because positional arguments may stand anywhere among the options.
    if (mPositional.size() < minPositional || mPositional.size() > maxPositional)
    {
        // With a minimum no greater than the maximum, failing at a maximum of 0 means at least one
        // argument was given, so front() exists.
        if (maxPositional == 0)
        {
            return Fail("unexpected argument " + Quoted(mPositional.front()));
        }
        // With exactly 1 allowed and 3 given it reads "takes 1 argument, not 3"; with 1 to 2
        // allowed, "takes 1 to 2 arguments, not 3".
        return Fail(minPositional == maxPositional
                        ? "takes " + std::to_string(minPositional) + " argument" + (minPositional == 1 ? "" : "s") +
                              ", not " + std::to_string(mPositional.size())
                        : "takes " + std::to_string(minPositional) + " to " + std::to_string(maxPositional) +
                              " arguments, not " + std::to_string(mPositional.size()));
    }
    return true;
}
