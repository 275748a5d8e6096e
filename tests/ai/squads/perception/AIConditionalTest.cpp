/*
 * Runs small condition programs against a context of coded input values and checks the value they
 * pick, then how conditions compare, load and refuse bad data. Most programs are assembled from
 * text by AssembleConditional; one is put together entry by entry to get a comparison the two
 * signs do not cover. The file tests write an object file holding one weapon preference, load it,
 * and either evaluate the condition that was read or check that the load left nothing behind.
 */
#include "ai/squads/perception/AIConditional.h"

#include "ai/agents/config/AIWeaponPreference.h"
#include "core/object/AttributeRecord.h"
#include "tests/ai/AITestConditionals.h"
#include "tests/ai/AITestObjectFile.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

struct Input
{
    uint32_t code;
    float value;
};

} // namespace

TEST(AIConditional, ProgramsPickTheirValueFromTheContext)
{
    constexpr uint32_t kHealth = AIConditionContext::kHealth;
    constexpr uint32_t kDistance = AIConditionContext::kDistance;
    struct Case
    {
        const char* program;
        std::vector<Input> inputs;
        bool found;
        float value;
    };
    // A semicolon separates the entries, and an end closes the nearest open if, with or without an
    // else in between.
    const char* const healthy = "if HLTH < 0.5; result 2; else; result 1; end";
    const char* const nested = "if HLTH < 0.5; if DIST < 5; result 3; else; result 4; end; else; result 1; end";
    // Both comparisons are strict: health 0.5 is not below 0.5 and takes the else branch, and
    // distance 10 is not above 10. In the nested program, health 0.3 enters the outer block, and
    // distance 8 then fails the inner test and gives 4.
    const Case cases[] = {
        {healthy, {{kHealth, 0.3f}}, true, 2.0f},
        {healthy, {{kHealth, 0.8f}}, true, 1.0f},
        // A code nobody set reads 0.
        {healthy, {}, true, 2.0f},
        {healthy, {{kHealth, 0.5f}}, true, 1.0f},
        {"if DIST > 10; result 5; end; result 1", {{kDistance, 12.0f}}, true, 5.0f},
        {"if DIST > 10; result 5; end; result 1", {{kDistance, 10.0f}}, true, 1.0f},
        {nested, {{kHealth, 0.3f}, {kDistance, 2.0f}}, true, 3.0f},
        {nested, {{kHealth, 0.3f}, {kDistance, 8.0f}}, true, 4.0f},
        {nested, {{kHealth, 0.8f}, {kDistance, 2.0f}}, true, 1.0f},
        // A skipped block that holds a nested block of its own resumes after its own end.
        {"if HLTH > 0.5; if DIST < 5; result 3; end; result 4; end; result 6", {{kHealth, 0.2f}}, true, 6.0f},
        // Running off the end finds nothing.
        {"if HLTH < 0.5; result 2; end", {{kHealth, 0.8f}}, false, 0.0f},
        {"", {}, false, 0.0f},
        {"result -0.6", {}, true, -0.6f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.program);
        AIConditionContext context;
        for (const Input& input : c.inputs)
        {
            context.Set(input.code, input.value);
        }
        const AIConditional conditional = AssembleConditional(c.program);
        // No row expects 99, so the comparison below also proves that Evaluate writes the value
        // when it finds nothing: it must then be 0.
        float value = 99.0f;
        EXPECT_EQ(conditional.Evaluate(context, value), c.found);
        EXPECT_EQ(value, c.value);
    }
}

// A comparison other than less or greater than runs its block.
TEST(AIConditional, AnUnknownComparisonRunsTheBlock)
{
    AIConditional conditional;
    // The comparison shares one word with the kind, joined to kIf by an or. Health is not set and
    // so reads 0.
    conditional.Add(AIConditional::kIf | 0x20, AIConditionContext::kHealth, 0.5f);
    conditional.Add(AIConditional::kResult, 0, 7.0f);
    conditional.Add(AIConditional::kEnd, 0, 0.0f);
    float value = 0.0f;
    EXPECT_TRUE(conditional.Evaluate(AIConditionContext(), value));
    EXPECT_EQ(value, 7.0f);
}

TEST(AIConditional, ContextSetReplacesAndMissingCodesReadZero)
{
    AIConditionContext context;
    EXPECT_EQ(context.Get(AIConditionContext::kTime), 0.0f);
    context.Set(AIConditionContext::kTime, 2.0f);
    // Setting a code twice must leave one value, the later one; a lookup that stopped at an older
    // entry would return 2.
    context.Set(AIConditionContext::kTime, 3.5f);
    EXPECT_EQ(context.Get(AIConditionContext::kTime), 3.5f);
    EXPECT_EQ(context.Get(AIConditionContext::kCloseCombat), 0.0f);
    EXPECT_EQ(AIConditionContext::kHealth, 0x484C5448u);
}

TEST(AIConditional, EqualityComparesKindComparisonCodeAndValue)
{
    // Each line below changes one thing against this program: the comparison, the input code, the
    // value of the result, and finally the number of entries, by leaving out the end.
    const AIConditional a = AssembleConditional("if HLTH < 0.5; result 2; end");
    EXPECT_TRUE(a == AssembleConditional("if HLTH < 0.5; result 2; end"));
    EXPECT_FALSE(a == AssembleConditional("if HLTH > 0.5; result 2; end"));
    EXPECT_FALSE(a == AssembleConditional("if DIST < 0.5; result 2; end"));
    EXPECT_FALSE(a == AssembleConditional("if HLTH < 0.5; result 3; end"));
    EXPECT_FALSE(a == AssembleConditional("if HLTH < 0.5; result 2"));
}

namespace
{

class PreferenceFile : public AIObjectFileTest
{
protected:
    // A weapon preference for "rifle" whose condition is the data.
    AIWeaponPreference* LoadPreference(const CoreFileData& condition)
    {
        CoreFileWriter writer;
        writer.AddRecord("AIWeaponPreference")
            .AddEntry("General.Weapon Id", kTypeCodeString, kBinaryFormText)
            .AddEntry("General.Preference", kTypeCodeStructure, MakeBinaryForm(1, AIConditional::kFileWidth))
            .AddObject(1)
            .Set("General.Weapon Id", CoreFileValue::Text("rifle"))
            .Set("General.Preference", CoreFileValue::Structs({condition}));
        // Null stands for a load that failed as well as for a file that yielded no preference, so
        // callers check the pointer before using it.
        return Load(writer) ? Find<AIWeaponPreference>() : nullptr;
    }
};

} // namespace

TEST_F(PreferenceFile, TheConditionReadsFromTheFile)
{
    AIWeaponPreference* preference =
        LoadPreference(ConditionalFileData(AssembleConditional("if DIST > 20; result -1; else; result 0.75; end")));
    ASSERT_NE(preference, nullptr);
    EXPECT_EQ(preference->mWeaponId, String("rifle"));
    // The file sets just the weapon id and the condition, so this is the default the class gives
    // itself.
    EXPECT_EQ(preference->mBurstSizeMedian, 0.5f);
    AIConditionContext context;
    // Distance 5 is not above 20, so the else branch with 0.75 applies.
    context.Set(AIConditionContext::kDistance, 5.0f);
    float value = 0.0f;
    EXPECT_TRUE(preference->mPreference.Evaluate(context, value));
    EXPECT_EQ(value, 0.75f);
}

// A count the block cannot hold would read past it: the file is refused with a report before anything is sized.
TEST_F(PreferenceFile, ACountTheBlockCannotHoldRefusesTheFile)
{
    // An entry takes three 32-bit words, 12 bytes, and the block holds one. A count of 2 is one
    // too many. 0x15555556 * 12 is 0x100000008, which wraps to 8 in 32 bits and would seem to fit,
    // so a check that multiplies in 32 bits would let it through. The last is the greatest count
    // there is.
    for (uint32_t count : {2u, 0x15555556u, 0xffffffffu})
    {
        SCOPED_TRACE(count);
        // Created before the load and renewed for every count, so that the capture is in place
        // when the report is made.
        SystemReportCapture reports;
        CoreFileData data;
        data.U32(count).U32(AIConditional::kResult).U32(0).U32(0);
        EXPECT_EQ(LoadPreference(data), nullptr);
        EXPECT_TRUE(SystemReportCapture::Contains("AIConditional: "));
        // A refused file must leave neither an entry in the loaded list nor a half-read preference
        // in the database.
        EXPECT_TRUE(mLoaded.IsEmpty());
        EXPECT_EQ(mDatabase->FindFirstObjectOfClass(&AIWeaponPreference::StaticClassDescriptor), nullptr);
    }
}

// The condition has no text form: a text is refused and leaves the program; the text written is empty.
TEST(AIConditional, HasNoTextForm)
{
    Counted<AIWeaponPreference> preference(new AIWeaponPreference());
    preference->mPreference = AssembleConditional("result 1");
    AttributeRecord* attribute = preference->FindAttribute("General.Preference");
    ASSERT_NE(attribute, nullptr);
    EXPECT_FALSE(attribute->FromText(preference.Get(), String("result 2"), kAttributeReasonChange));
    EXPECT_EQ(preference->mPreference.GetConditions().GetCount(), 1);
    // Starts as "x" so that a ToText that left the string untouched would fail the comparison.
    String text("x");
    (void)attribute->ToText(preference.Get(), text);
    EXPECT_EQ(text, String(""));
}
