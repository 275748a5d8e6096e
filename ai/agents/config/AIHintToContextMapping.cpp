/*
 * Registers the hint entry's type, reads its hint and context from object files, and lets
 * reference walks list or swap that context.
 */
#include "ai/agents/config/AIHintToContextMapping.h"

#include "core/objectfile/CoreStreamReader.h"

DROVMARK_DEFINE_TYPE_RECORD(AIHintToContextMapping, false)
{
    DROVMARK_TYPE_RECORD_BASE(CoreStruct);
}

void AIHintToContextMapping::ReadBinary(CoreStreamReader& reader)
{
    reader.AlignBlock(4);
    (void)reader.ReadStringReference(mHint);
    reader.AlignBlock(4);
    // The loader stores the reference, counted, once the whole file is read: a Counted handle is one pointer.
    mContext.Reset();
    // The loader fills this address later, so the entry must not move in memory before the file
    // has finished loading.
    reader.ReadObjectReference(reinterpret_cast<void**>(&mContext), &AIContextResource::StaticClassDescriptor, nullptr,
                               true);
}

bool AIHintToContextMapping::ToText(String& text) const
{
    text.Clear();
    return true;
}

void AIHintToContextMapping::ReplaceReferences(CoreObject* oldObject, CoreObject* newObject)
{
    if (mContext.Get() != nullptr && mContext.Get() == oldObject)
    {
        mContext.Reset(newObject != nullptr ? RttiCast<AIContextResource>(newObject) : nullptr);
    }
}

void AIHintToContextMapping::CollectReferences(Array<CoreObject*>& list)
{
    // Added without a test, so an entry with no context puts a null in the list.
    list.Add(mContext.Get());
}
