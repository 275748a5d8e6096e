#pragma once

#include "base/containers/Array.h"
#include "base/containers/String.h"
#include "core/object/CoreStruct.h"

#include <cstdint>

class CoreStreamReader;

// A condition's code: four characters packed big-endian, the first in the top byte ("HLTH").
constexpr uint32_t MakeConditionCode(const char (&text)[5])
{
    return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 | uint32_t(uint8_t(text[2])) << 8 |
           uint32_t(uint8_t(text[3]));
}

// The named values a condition program reads: the individual's health ("HLTH"), the distance to its target ("DIST"),
// the seconds since a weapon last fired ("TIME") and the situation flags "SUPR", "SCAN", "MOVE" and "CCA" (1 for the
// one that applies; its code is padded with a blank, "CCA "). A code nobody set reads 0.
class AIConditionContext
{
public:
    static constexpr uint32_t kHealth = MakeConditionCode("HLTH");
    static constexpr uint32_t kSuppress = MakeConditionCode("SUPR");
    static constexpr uint32_t kScan = MakeConditionCode("SCAN");
    static constexpr uint32_t kMove = MakeConditionCode("MOVE");
    static constexpr uint32_t kCloseCombat = MakeConditionCode("CCA ");
    static constexpr uint32_t kDistance = MakeConditionCode("DIST");
    static constexpr uint32_t kTime = MakeConditionCode("TIME");

    void Set(uint32_t code, float value);
    float Get(uint32_t code) const;

private:
    struct Entry
    {
        uint32_t mCode = 0;
        float mValue = 0.0f;
    };
    Array<Entry> mEntries;
};

// A small condition program from the level's files that picks a value from a context: which configuration an
// individual takes at its health, how much it wants a weapon in a situation. Conditions run from the first: a result
// gives its value; an if runs the block after it when its code's value is less than (or, by its comparison, greater
// than) its own value, else skips to the else or end of its level; an else reached while running skips to the end of
// its level. Running off the end finds nothing.
//
// Object files hold it as a count and that many {op, code, value} words; a count the block cannot hold fails the
// file before anything is sized for it. It has no text form.
class AIConditional : public CoreStruct
{
    DROVMARK_DECLARE_DERIVED_TYPE_RECORD(AIConditional)

public:
    // Its fixed part in files, the count; the conditions follow.
    static constexpr uint32_t kFileWidth = 4;
    static constexpr uint32_t kConditionFileBytes = 12;

    enum Kind : uint32_t
    {
        kResult = 0,
        kIf = 1,
        kElse = 2,
        kEnd = 3,
    };
    enum Comparison : uint32_t
    {
        kLessThan = 0x00,
        kGreaterThan = 0x10,
    };

    struct Condition
    {
        // Bits 0-3 the kind, bits 4-7 the comparison.
        uint32_t mOp = 0;
        uint32_t mCode = 0;
        uint32_t mCodeHash = 0;
        float mValue = 0.0f;

        uint32_t GetKind() const { return mOp & 0x0fu; }
        uint32_t GetComparison() const { return mOp & 0xf0u; }
    };

    // Appends one condition (the op is kind | comparison).
    void Add(uint32_t op, uint32_t code, float value);
    void Clear() { mConditions.Clear(false); }
    const Array<Condition>& GetConditions() const { return mConditions; }

    // True and the value of the result reached; false and 0 when none is.
    bool Evaluate(const AIConditionContext& context, float& value) const;

    // Equal counts and conditions equal in kind, comparison, code and value.
    bool operator==(const AIConditional& other) const;

    void ReadBinary(CoreStreamReader& reader) override;
    // No text form: reading fails and leaves the program, writing gives the empty text.
    bool ToText(String& text) const override;

private:
    // The index after the condition that ends a skip begun at first: the else at the starting level, or the end (an
    // else or end) that leaves it; the count when the program runs out first.
    int32_t SkipFrom(int32_t first) const;

    Array<Condition> mConditions;
};
