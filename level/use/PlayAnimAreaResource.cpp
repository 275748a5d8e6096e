/*
 * Declares the sequence's settings, builds areas that use them, and parses the variable lines.
 * Lines are kept as text here and parsed by PlayAnimAction when a sequence starts, so a bad line
 * shows up at use, not at load.
 */
#include "level/use/PlayAnimAreaResource.h"

#include "anim/statemachine/AnimationStateManager.h"
#include "core/object/AttributeTypes.h"
#include "core/object/ClassRegistry.h"
#include "core/object/ListAttributes.h"
#include "core/object/ObjectDatabase.h"
#include "level/use/PlayAnimAreaInstance.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

DROVMARK_DEFINE_CLASS(PlayAnimAreaResource, Resource)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_ATTRIBUTE_DEFAULT("General.Name is identifier", true);
    DROVMARK_ATTRIBUTE_CATEGORY("Settings");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("AnimationManager", AnimationStateManager,
                                          DROVMARK_MEMBER(mAnimationManager));
    DROVMARK_LIST_ATTRIBUTE(StringListAttribute, "", DROVMARK_MEMBER(mVariableAssignments));
}

PlayAnimAreaResource::~PlayAnimAreaResource() = default;

CoreObject* PlayAnimAreaResource::CreateInstance(ObjectDatabase* database, bool addToDatabase)
{
    SendCreateCallback callback(database);
    auto* area = RttiCast<PlayAnimAreaInstance>(
        ClassRegistry::CreateObject(&PlayAnimAreaInstance::StaticClassDescriptor, callback));
    if (area == nullptr)
    {
        return nullptr;
    }
    if (addToDatabase && database != nullptr)
    {
        database->AddObject(area);
    }
    // Set after AddObject, so code run by that call cannot yet rely on this resource being in the
    // area.
    area->SetResource(this);
    return area;
}

namespace
{

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

// "speed == 1.5 " splits into "speed " and " 1.5 " and gives "speed" and 1.5. Both outputs are
// written only on success, so a refused line leaves the caller's values alone.
bool ParseVariableAssignment(const String& line, String& name, float& value)
{
    const std::string text(line.GetText(), static_cast<size_t>(line.GetLength()));
    std::vector<std::string> parts;
    size_t at = 0;
    while (at < text.size())
    {
        // Skipping the whole run of "=" means no empty part is ever stored. "speed=" therefore has
        // one part and "a=b=1" three, and both are refused.
        while (at < text.size() && text[at] == '=')
        {
            ++at;
        }
        if (at >= text.size())
        {
            break;
        }
        const size_t end = text.find('=', at);
        parts.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? text.size() : end;
    }
    if (parts.size() != 2)
    {
        return false;
    }
    std::string& key = parts[0];
    while (!key.empty() && IsBlank(key.back()))
    {
        key.pop_back();
    }
    std::string& number = parts[1];
    size_t first = 0;
    while (first < number.size() && IsBlank(number[first]))
    {
        ++first;
    }
    size_t last = number.size();
    // Stopping at first keeps the range valid for an all-blank value, which becomes empty and is
    // refused below.
    while (last > first && IsBlank(number[last - 1]))
    {
        --last;
    }
    const std::string digits = number.substr(first, last - first);
    // Decimal only: strtof would also take hexadecimal, "inf" and "nan".
    if (key.empty() || digits.empty() || digits.find_first_not_of("0123456789+-.eE") != std::string::npos)
    {
        return false;
    }
    char* stop = nullptr;
    // strtof sets errno on a range error but does not clear it on success, so an older error would
    // otherwise refuse a good number.
    errno = 0;
    const float parsed = std::strtof(digits.c_str(), &stop);
    // The character test lets through text that is no number. For "1.5.2" strtof stops at the
    // second point, short of the end, and "1e99" is too large for a float; both are refused.
    if (stop != digits.c_str() + digits.size() || errno != 0 || !std::isfinite(parsed))
    {
        return false;
    }
    name = String(key.c_str());
    value = parsed;
    return true;
}
