/*
 * Builds the notice character by character, so "Hold %s at 50%" with the description "Gate"
 * becomes "Hold Gate at 50%".
 */
#include "weapons/objects/ObjectiveNotice.h"

#include <string>

String FormatObjectiveNotice(const String& format, const String& description)
{
    const char* text = format.GetText();
    std::string result;
    bool substituted = false;
    for (const char* p = text; *p != 0; ++p)
    {
        if (!substituted && p[0] == '%' && p[1] == 's')
        {
            const std::string argument(description.GetText());
            result += argument.substr(0, kMaxNoticeDescription);
            substituted = true;
            // Moves onto the 's'; the loop's own increment then passes it.
            ++p;
            continue;
        }
        result += *p;
    }
    return String(result.c_str());
}
