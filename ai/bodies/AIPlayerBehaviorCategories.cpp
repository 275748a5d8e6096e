/*
 * Reads the player's behaviour categories from binary object files and then fills in their
 * placeholder entries. Each category reads its own record, while the set exposes the array as an
 * attribute and does its replacing when MsgInit arrives. The categories must therefore be loaded
 * before that message, as nothing here runs the replacement again.
 */
#include "ai/bodies/AIPlayerBehaviorCategories.h"

#include "core/object/ListAttributes.h"
#include "core/object/MsgBase.h"
#include "core/objectfile/CoreStreamReader.h"

#include <cmath>

DROVMARK_DEFINE_TYPE_RECORD(AIPlayerBehaviorCategory, false)
{
    DROVMARK_TYPE_RECORD_BASE(CoreStruct);
}

void AIPlayerBehaviorCategory::ReadBinary(CoreStreamReader& reader)
{
    reader.AlignBlock(4);
    (void)reader.ReadStringReference(mName);
    mValue = reader.ReadAlignedFloat();
    uint32_t count = 0;
    if (!reader.ReadAlignedWord(count))
    {
        return;
    }
    // Dividing what remains rounds down: with 10 bytes left, 2 entries pass and 3 fail.
    if (count > reader.GetRemaining() / sizeof(float))
    {
        reader.Fail("AIPlayerBehaviorCategory \"%s\": %u entries, the record holds %llu bytes", mName.GetText(), count,
                    static_cast<unsigned long long>(reader.GetRemaining()));
        return;
    }
    mEntries.SetCount(static_cast<int>(count));
    if (count > 0)
    {
        (void)reader.ReadBytes(mEntries.GetData(), static_cast<uint64_t>(count) * sizeof(float));
    }
}

DROVMARK_DEFINE_CLASS(AIPlayerBehaviorCategories, CoreObject)
{
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_RECORD_ARRAY_ATTRIBUTE("Categories", AIPlayerBehaviorCategory, AIPlayerBehaviorCategory::kFileWidth,
                                    DROVMARK_MEMBER(mCategories));
    DROVMARK_ATTRIBUTE_DEFAULT("General.Name is identifier", true);
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
}

void AIPlayerBehaviorCategories::OnInit(MsgInit&)
{
    FixPlaceholders();
}

void AIPlayerBehaviorCategories::FixPlaceholders()
{
    if (mCategories.IsEmpty())
    {
        return;
    }
    const int n = mCategories[0].mEntries.GetCount();
    if (n < 1)
    {
        return;
    }
    // A first list of 5 entries gives ln(1 / 50), about -3.91. The same value goes into the other
    // categories even where their lists differ in length.
    const float neutral = std::log(1.0f / (static_cast<float>(n) * 10.0f));
    for (AIPlayerBehaviorCategory& category : mCategories)
    {
        for (float& entry : category.mEntries)
        {
            // The exact comparison works because -20 has an exact float form.
            if (entry == kPlaceholder)
            {
                entry = neutral;
            }
        }
    }
}
