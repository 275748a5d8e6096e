/*
 * Stores and runs small condition programs that pick a number from a context of named values.
 * ReadBinary or Add fills a flat list of conditions, and Evaluate walks it by index, using
 * SkipFrom to jump over blocks that do not run. Nesting is not stored; it is counted during each
 * skip.
 */
#include "ai/squads/perception/AIConditional.h"

#include "core/objectfile/CoreStreamReader.h"

#include <bit>

DROVMARK_DEFINE_TYPE_RECORD(AIConditional, false)
{
    DROVMARK_TYPE_RECORD_BASE(CoreStruct);
}

namespace
{

// The code's hash as the lookups of the context codes use it: the hash of its four characters as a text.
uint32_t HashCode(uint32_t code)
{
    // The shifts undo the big-endian packing, so the first character comes from the top byte on
    // any platform.
    const char characters[5] = {char(code >> 24), char(code >> 16), char(code >> 8), char(code), '\0'};
    return static_cast<uint32_t>(String(characters).GetHash());
}

} // namespace

void AIConditionContext::Set(uint32_t code, float value)
{
    // Overwriting keeps one entry per code, so a caller can reuse a context and change a single
    // input between evaluations.
    for (Entry& entry : mEntries)
    {
        if (entry.mCode == code)
        {
            entry.mValue = value;
            return;
        }
    }
    mEntries.Add(Entry{code, value});
}

float AIConditionContext::Get(uint32_t code) const
{
    for (const Entry& entry : mEntries)
    {
        if (entry.mCode == code)
        {
            return entry.mValue;
        }
    }
    return 0.0f;
}

void AIConditional::Add(uint32_t op, uint32_t code, float value)
{
    mConditions.Add(Condition{op, code, HashCode(code), value});
}

// Blocks opened during the skip raise the nesting, and their else and end are passed over. For if,
// if, result, end, else, result, end, a false first if skips from 1: the end at 3 closes the inner
// block, and the else at 4 returns 5.
int32_t AIConditional::SkipFrom(int32_t first) const
{
    const int32_t count = mConditions.GetCount();
    int32_t nesting = 0;
    for (int32_t i = first; i < count; ++i)
    {
        switch (mConditions[i].GetKind())
        {
            case kIf:
                ++nesting;
                break;
            case kElse:
                if (nesting == 0)
                {
                    return i + 1;
                }
                break;
            case kEnd:
                // Going below zero means this end closes the block the skip began in, not one
                // opened along the way.
                if (--nesting < 0)
                {
                    return i + 1;
                }
                break;
            default:
                break;
        }
    }
    return count;
}

bool AIConditional::Evaluate(const AIConditionContext& context, float& value) const
{
    const int32_t count = mConditions.GetCount();
    // Every branch that stays in the loop moves the index forward, so any program terminates, even
    // one with unbalanced blocks.
    for (int32_t i = 0; i < count;)
    {
        const Condition& condition = mConditions[i];
        switch (condition.GetKind())
        {
            case kResult:
                value = condition.mValue;
                return true;
            case kIf:
            {
                const float x = context.Get(condition.mCode);
                // A comparison other than the two known ones leaves this true, so the block runs
                // unconditionally. Equal values satisfy neither less nor greater.
                bool runs = true;
                if (condition.GetComparison() == kLessThan)
                {
                    runs = x < condition.mValue;
                }
                else if (condition.GetComparison() == kGreaterThan)
                {
                    runs = x > condition.mValue;
                }
                i = runs ? i + 1 : SkipFrom(i + 1);
                break;
            }
            // Reaching an else while running means the block before it ran, so its alternative is
            // skipped.
            case kElse:
                i = SkipFrom(i + 1);
                break;
            default:
                ++i;
                break;
        }
    }
    value = 0.0f;
    return false;
}

bool AIConditional::operator==(const AIConditional& other) const
{
    if (mConditions.GetCount() != other.mConditions.GetCount())
    {
        return false;
    }
    for (int32_t i = 0; i < mConditions.GetCount(); ++i)
    {
        const Condition& a = mConditions[i];
        const Condition& b = other.mConditions[i];
        // Only the low byte of the op carries kind and comparison, so higher bits are ignored. The
        // hash follows from the code and needs no test.
        if ((a.mOp & 0xffu) != (b.mOp & 0xffu) || a.mCode != b.mCode || a.mValue != b.mValue)
        {
            return false;
        }
    }
    return true;
}

void AIConditional::ReadBinary(CoreStreamReader& reader)
{
    mConditions.Clear(false);
    uint32_t count = 0;
    if (!reader.ReadAlignedWord(count))
    {
        return;
    }
    // In 32 bits, 357913942 conditions of 12 bytes would wrap to 8 and pass; the 64-bit product
    // does not.
    if (static_cast<uint64_t>(count) * kConditionFileBytes > reader.GetRemaining())
    {
        reader.Fail("AIConditional: %u conditions of %u bytes run past the end of the block (%llu bytes left)", count,
                    kConditionFileBytes, static_cast<unsigned long long>(reader.GetRemaining()));
        return;
    }
    mConditions.Reserve(static_cast<int>(count));
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t op = 0;
        uint32_t code = 0;
        uint32_t bits = 0;
        // A failed read keeps the conditions already added.
        if (!reader.ReadWord(op) || !reader.ReadWord(code) || !reader.ReadWord(bits))
        {
            return;
        }
        Add(op, code, std::bit_cast<float>(bits));
    }
}

bool AIConditional::ToText(String& text) const
{
    text.Clear();
    return true;
}
