/*
 * Fills, copies and joins module references within their fixed limits of 7 components and 8
 * parameter quadwords. Components that do not fit are dropped silently, while parameters that do
 * not fit are reported.
 */
#include "render/core/ModuleRef.h"

#include "base/system/Report.h"

#include <cstring>

void ModuleRef::Init(ModuleRef& reference, VuModuleId module, uint8_t argument)
{
    // Clears the reserved bytes and the padding after mLink too, not just the named fields.
    std::memset(&reference, 0, sizeof(reference));
    reference.mModule = uint8_t(module);
    reference.mArgument = argument;
    reference.mLink = kModuleLinkPlain;
}

ModuleRef ModuleRef::Make(VuModuleId module, uint8_t argument)
{
    ModuleRef reference;
    Init(reference, module, argument);
    return reference;
}

void ModuleRef::CopyTo(ModuleRef& destination, const ModuleRef& reference)
{
    // Quadwords past the count are not copied, so the destination keeps its old ones there. With 2
    // parameters, 16 header bytes, 32 parameter bytes and the link are written.
    uint32_t count =
        reference.mParameterCount < kModuleRefMaxParameters ? reference.mParameterCount : kModuleRefMaxParameters;
    constexpr size_t kHeaderBytes = offsetof(ModuleRef, mParameters);
    std::memcpy(&destination, &reference, kHeaderBytes);
    std::memcpy(destination.mParameters, reference.mParameters, count * sizeof(ParameterQword));
    // The link lies behind the parameter array, outside the header copy.
    destination.mLink = reference.mLink;
}

void ModuleRef::AddComponent(uint8_t component)
{
    if (mComponentCount < kModuleRefMaxComponents)
    {
        mComponents[mComponentCount++] = component;
    }
}

void ModuleRef::MergeComponents(ModuleRef& destination, const ModuleRef& source)
{
    for (uint32_t i = 0; i < source.mComponentCount && i < kModuleRefMaxComponents; ++i)
    {
        uint8_t component = source.mComponents[i];
        // Component 0 counts as already known and is never added. Merging {0, 5, 7} into {3, 5}
        // gives {3, 5, 7}.
        bool known = component == 0;
        for (uint32_t k = 0; k < destination.mComponentCount && !known; ++k)
        {
            known = destination.mComponents[k] == component;
        }
        if (!known)
        {
            destination.AddComponent(component);
        }
    }
}

void ModuleRef::AppendParameters(ModuleRef& destination, const ModuleRef& source)
{
    if (source.mParameterKind != kParameterKindNone)
    {
        // The source's kind replaces the destination's, even though the quadwords of both are
        // kept.
        destination.mParameterKind = source.mParameterKind;
    }
    uint32_t count = source.mParameterCount;
    // With 6 quadwords present and 4 to add, room is 2: two are copied, two reported, and the
    // count ends at 8.
    uint32_t room = destination.mParameterCount < kModuleRefMaxParameters
                        ? kModuleRefMaxParameters - destination.mParameterCount
                        : 0;
    if (count > room)
    {
        ReportUnder("Renderer", "A module reference takes at most %u parameter quadwords; %u are left out",
                    kModuleRefMaxParameters, count - room);
        count = room;
    }
    std::memcpy(destination.mParameters + destination.mParameterCount, source.mParameters,
                count * sizeof(ParameterQword));
    destination.mParameterCount = uint8_t(destination.mParameterCount + count);
}
