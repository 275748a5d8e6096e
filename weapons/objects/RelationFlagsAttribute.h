#pragma once

#include "base/containers/String.h"
#include "core/object/AttributeTypes.h"

#include <cstdint>

// "QJEF": a relation-flags word (EntityFlags.h) that object files and the editor hold as its words ("UCF",
// "DRASKARI", "Player UCF", ...), read with ParseRelationFlags and written with FormatRelationFlags. The flags and
// domination switches keep their factions in it. A text in which none of the words is found is refused with a
// report, so that a misspelt faction keeps the default instead of becoming no faction at all.
struct RelationFlagsAttributeTraits
{
    using ValueType = uint32_t;
    static constexpr uint32_t kTypeCode = MakeTypeCode("QJEF");
    static constexpr uint32_t kBinaryForm = kBinaryFormText;
    [[nodiscard]] static bool Parse(const String& text, uint32_t& value);
    static bool Print(const uint32_t& value, String& text);
};
using RelationFlagsAttribute = TypedAttribute<RelationFlagsAttributeTraits>;
