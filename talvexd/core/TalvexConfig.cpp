#include "talvexd/core/TalvexConfig.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

bool ParseTalvexConfig(const std::string& text, const std::string& name, TalvexWorldServerOptions& options,
                       std::string& error)
{
    std::set<uint32_t> worlds;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line))
    {
        ++number;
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
            error = where + "unknown setting \"" + key + "\"";
            return false;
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
        if (value[0] == '-' || *end != '\0' || errno != 0 || id > 0xFFFFFFFFull)
        {
            error = where + "\"" + value + "\" is no world id";
            return false;
        }
        worlds.insert(static_cast<uint32_t>(id));
    }
    options.mOpenWorlds.insert(worlds.begin(), worlds.end());
    return true;
}

bool ReadTalvexConfig(const std::string& path, TalvexWorldServerOptions& options, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        error = "cannot read the configuration \"" + path + "\": " + std::strerror(errno);
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return ParseTalvexConfig(text.str(), path, options, error);
}
