#pragma once

#include "ai/agents/AIContextResource.h"
#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "core/object/CoreStruct.h"

#include <cstdint>

class CoreObject;
class CoreStreamReader;

// One entry of an individual resource's "Hint mappings": the move context that the context name of an order ("hint")
// stands for. A copy shares the context. Object files hold it as the hint's string index and, aligned, a reference to
// an AIContextResource; it has no text form.
class AIHintToContextMapping : public CoreStruct
{
    DROVMARK_DECLARE_DERIVED_TYPE_RECORD(AIHintToContextMapping)

public:
    static constexpr uint32_t kFileWidth = 8;

    bool operator==(const AIHintToContextMapping& other) const
    {
        return mHint == other.mHint && mContext.Get() == other.mContext.Get();
    }

    void ReadBinary(CoreStreamReader& reader) override;
    bool ToText(String& text) const override;
    void ReplaceReferences(CoreObject* oldObject, CoreObject* newObject) override;
    void CollectReferences(Array<CoreObject*>& list) override;

    String mHint;
    Counted<AIContextResource> mContext;
};
