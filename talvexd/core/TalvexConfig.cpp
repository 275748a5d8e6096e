/*
 * Turns the text of a configuration into server options and lobby content. ReadTalvexConfig loads
 * the file into one string and hands it to ParseTalvexConfig, which goes line by line, takes the
 * first word as the key, reads "world" itself and passes other keys to ParseLobbyLine. Results
 * collect in local objects and reach the caller's after the last line has passed, so an early
 * return leaves options and lobby as they were.
 */
#include "talvexd/core/TalvexConfig.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

namespace
{

// Reads 64 bits first so that a number too large for int32_t can be seen and refused: "2147483648"
// parses, then fails the INT32_MAX test. "12x" fails because end stops at the x. On failure id
// keeps its value.
bool ParseId(const std::string& value, int32_t& id)
{
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would
    // refuse a good number.
    errno = 0;
    const long long number = std::strtoll(value.c_str(), &end, 10);
    if (value.empty() || *end != '\0' || errno != 0 || number < INT32_MIN || number > INT32_MAX)
    {
        return false;
    }
    id = static_cast<int32_t>(number);
    return true;
}

// Takes what the earlier >> reads left of the line and trims both ends. A '\r' after the text goes
// too, since the file is read in binary mode.
std::string Rest(std::istringstream& words)
{
    std::string rest;
    std::getline(words, rest);
    const size_t first = rest.find_first_not_of(" \t");
    const size_t last = rest.find_last_not_of(" \t\r");
    return first == std::string::npos ? std::string() : rest.substr(first, last - first + 1);
}

// Keeps empty parts, so "a||b" gives three. The universe line needs this, as its count of seven
// must hold when a text is left empty.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;)
    {
        const size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
        {
            return parts;
        }
        start = at + 1;
    }
}

// A lobby line; null when it is sound, else what is wrong with it.
const char* ParseLobbyLine(const std::string& key, std::istringstream& words, TalvexLobbyContent& lobby)
{
    if (key == "policy")
    {
        std::string part;
        words >> part;
        const std::string text = Rest(words);
        if (part != "0" && part != "1")
        {
            return "\"policy\" takes the part 0 or 1, then its text";
        }
        // 255 characters and their NUL fill the 256-byte field that SendPieces writes.
        if (text.empty() || text.size() > 255)
        {
            return "a policy piece has 1 to 255 characters";
        }
        lobby.mPolicy[part == "1"].push_back(text);
        return nullptr;
    }
    if (key == "news" || key == "announcement")
    {
        std::string value;
        words >> value;
        TalvexLobbyContent::News news;
        news.mText = Rest(words);
        news.mAnnouncement = key == "announcement";
        if (!ParseId(value, news.mId) || news.mText.empty() || news.mText.size() > 999)
        {
            return "a news line takes an id and a text of 1 to 999 characters";
        }
        lobby.mNews.push_back(news);
        return nullptr;
    }
    if (key == "universe-news")
    {
        const std::string text = Rest(words);
        if (text.empty() || text.size() > 255)
        {
            return "a universe news piece has 1 to 255 characters";
        }
        lobby.mUniverseNews.push_back(text);
        return nullptr;
    }
    if (key == "universe")
    {
        const std::vector<std::string> parts = Split(Rest(words), '|');
        TalvexLobbyContent::Universe universe;
        // The count comes first, since the tests after it index parts 0 to 6. The text limits are
        // one below the field sizes in SendUniverses: 128, 256 and 128 bytes.
        if (parts.size() != 7 || parts[0].empty() || parts[0].size() > 127 || parts[1].size() > 255 ||
            parts[2].size() > 127 || !ParseId(parts[3], universe.mValueA) || !ParseId(parts[4], universe.mValueB) ||
            !ParseId(parts[5], universe.mValueC) || !ParseId(parts[6], universe.mValueD))
        {
            return "\"universe\" takes NAME|TEXT A|TEXT B|A|B|C|D";
        }
        universe.mName = parts[0];
        universe.mTextA = parts[1];
        universe.mTextB = parts[2];
        lobby.mUniverses.push_back(universe);
        return nullptr;
    }
    if (key == "channel")
    {
        std::string value;
        words >> value;
        TalvexLobbyContent::Channel channel;
        channel.mName = Rest(words);
        if (!ParseId(value, channel.mId) || channel.mName.empty() || channel.mName.size() > 63)
        {
            return "\"channel\" takes an id and a name of 1 to 63 characters";
        }
        lobby.mChannels.push_back(channel);
        return nullptr;
    }
    return "";
}

} // namespace

bool ParseTalvexConfig(const std::string& text, const std::string& name, TalvexWorldServerOptions& options,
                       std::string& error, TalvexLobbyContent* lobby)
{
    TalvexLobbyContent content;
    std::set<uint32_t> worlds;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line))
    {
        ++number;
        // The cut comes before the split into words, so a '#' inside a text ends it as well: "news
        // 5 Round #2" keeps "Round".
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string key;
        if (!(words >> key))
        {
            continue;
        }
        const std::string where = name + ":" + std::to_string(number) + ": ";
        if (key != "world")
        {
            // Without a lobby to fill, wrong is not null and the line fails the parse.
            const char* wrong = lobby ? ParseLobbyLine(key, words, content) : "";
            if (wrong && *wrong == '\0')
            {
                error = where + "unknown setting \"" + key + "\"";
                return false;
            }
            if (wrong)
            {
                error = where + wrong;
                return false;
            }
            continue;
        }
        std::string value;
        std::string extra;
        if (!(words >> value) || (words >> extra))
        {
            error = where + "\"world\" takes one world id";
            return false;
        }
        char* end = nullptr;
        errno = 0;
        const unsigned long long id = std::strtoull(value.c_str(), &end, 10);
        // strtoull accepts a minus sign and wraps the value, so "-1" has to be caught by its first
        // character. The upper bound keeps the cast below lossless.
        if (value[0] == '-' || *end != '\0' || errno != 0 || id > 0xFFFFFFFFull)
        {
            error = where + "\"" + value + "\" is no world id";
            return false;
        }
        worlds.insert(static_cast<uint32_t>(id));
    }
    // Worlds are added to those already in options, while the lobby content is replaced as a
    // whole.
    options.mOpenWorlds.insert(worlds.begin(), worlds.end());
    if (lobby)
    {
        *lobby = std::move(content);
    }
    return true;
}

bool ReadTalvexConfig(const std::string& path, TalvexWorldServerOptions& options, std::string& error,
                      TalvexLobbyContent* lobby)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        error = "cannot read the configuration \"" + path + "\": " + std::strerror(errno);
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return ParseTalvexConfig(text.str(), path, options, error, lobby);
}
