/*
 * Finds a class by prefix and name and hands it out when it belongs to the wanted family and can
 * be instantiated.
 */
#include "ai/agents/AIClassResolution.h"

#include "base/containers/String.h"
#include "base/system/Report.h"
#include "core/object/ClassDescriptor.h"
#include "core/object/ClassRegistry.h"

ClassDescriptor* ResolveAIClass(const char* ownerKind, const String& ownerName, const char* prefix, const String& name,
                                const ClassDescriptor* base)
{
    ClassDescriptor* found = ClassRegistry::FindClass(String(prefix) + name);
    if (found == nullptr)
    {
        return nullptr;
    }
    const RttiNode* record = found->GetRttiNode();
    // The order matters: the base is tested for null before IsKindOf gets it, and the record
    // before it is asked whether the class is abstract.
    if (base == nullptr || !found->IsKindOf(base) || record == nullptr || record->IsAbstract() ||
        found->GetCreateFunction() == nullptr)
    {
        ReportUnder("AI", "The %s '%s' names the class %s%s, which is no %s to make: it is left out", ownerKind,
                    ownerName.GetText(), prefix, name.GetText(), base != nullptr ? base->GetName().GetText() : prefix);
        return nullptr;
    }
    return found;
}
