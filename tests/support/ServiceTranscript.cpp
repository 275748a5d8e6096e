/*
 * Picks transcript lines by prefix and gives objects the names used in them.
 */
#include "tests/support/ServiceTranscript.h"

#include "core/object/CoreObject.h"

std::vector<std::string> ServiceTranscript::LinesStartingWith(const std::string& prefix) const
{
    std::vector<std::string> lines;
    for (const std::string& line : mLines)
    {
        // Searching backwards from position 0 can match only at the start; an empty prefix matches
        // every line.
        if (line.rfind(prefix, 0) == 0)
        {
            lines.push_back(line);
        }
    }
    return lines;
}

std::string ServiceTranscript::Name(CoreObject* object)
{
    return object != nullptr ? std::string(object->GetName().GetText()) : std::string("null");
}
