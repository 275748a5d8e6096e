/*
 * Checks how key codes and names are turned into each other and how a binding table, an array of
 * kCount key codes indexed by function, is changed. The table functions take a bare pointer and
 * edit the array in place, so the tests compare whole tables with a fresh default one. KeyBinding
 * wraps a single code and offers naming and mirroring for it.
 */
#include "entity/control/ControllerBindings.h"

#include "entity/control/PadKeys.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// SetDefaults fills the table through a bare pointer and cannot size it, so the vector gets its
// kCount entries first.
std::vector<int32_t> Defaults()
{
    std::vector<int32_t> bindings(ControllerBindings::kCount);
    ControllerBindings::SetDefaults(bindings.data());
    return bindings;
}

TEST(ControllerBindingsTest, KeysAreNamedByTheTable)
{
    struct Case
    {
        const char* mName;
        int32_t mCode;
    };
    // Lookup ignores case, so RightY and righty both give 102, but it does not trim: "Cross " is
    // unknown. An empty name gives -1 and an unknown one -2, so a caller can tell them apart.
    const Case names[] = {{"cross", 6}, {"TRC-CONFIRM", 200}, {"RightY", 102}, {"righty", 102}, {"LeftYInv", -101},
                          {"", -1},     {"Invalid", -2},      {"Jump", -2},    {"Cross ", -2}};
    for (const Case& test : names)
    {
        SCOPED_TRACE(test.mName);
        EXPECT_EQ(ControllerBindings::KeyNameToCode(String(test.mName)), test.mCode);
    }
    EXPECT_EQ(std::string(ControllerBindings::KeyCodeToName(6).GetText()), "Cross");
    EXPECT_EQ(std::string(ControllerBindings::KeyCodeToName(-103).GetText()), "RightXInv");
    EXPECT_EQ(ControllerBindings::KeyCodeToName(104).GetLength(), 0);
    EXPECT_EQ(std::string(ControllerBindings::FunctionName(0).GetText()), "Walk");
    EXPECT_EQ(std::string(ControllerBindings::FunctionName(17).GetText()), "Start");
    EXPECT_EQ(ControllerBindings::FunctionName(18).GetLength(), 0);
}

// The control lists of dialog boxes name keys in capitals, compared after the name is made upper case.
TEST(ControllerBindingsTest, ControlListNamesAreReadInCapitals)
{
    struct Case
    {
        const char* mName;
        int32_t mCode;
    };
    // Unlike KeyNameToCode, an unknown name gives -1 here, just as an empty one does. A plain key
    // name without the prefix is not found either.
    const Case names[] = {{"JOY_SELECT", 200}, {"joy_cancel", 201}, {"Joy_Cross", 6}, {"JOY_DSHOCK_START", 13},
                          {"JOY_L1", -1},      {" JOY_UP", -1},     {"", -1},         {"Cross", -1}};
    for (const Case& test : names)
    {
        SCOPED_TRACE(test.mName);
        EXPECT_EQ(ControllerBindings::MenuListKeyToCode(String(test.mName)), test.mCode);
    }
}

TEST(ControllerBindingsTest, TheLeftHandedMirrorSwapsTheSidesOnce)
{
    std::vector<int32_t> bindings = Defaults();
    EXPECT_FALSE(ControllerBindings::IsLeftHanded(bindings.data()));
    ControllerBindings::SetLeftHanded(bindings.data(), true);
    const std::vector<int32_t> mirrored = {-102, 103, 101, -100, -1, 15, 8, 10, 6, 5, 9, 7, 4, 11, 14, 105, 12, 13};
    EXPECT_EQ(bindings, mirrored);
    EXPECT_TRUE(ControllerBindings::IsLeftHanded(bindings.data()));
    // Asking for the mirror a second time must change nothing; a blind swap would bring the
    // default table back.
    ControllerBindings::SetLeftHanded(bindings.data(), true);
    EXPECT_EQ(bindings, mirrored);
    ControllerBindings::SetLeftHanded(bindings.data(), false);
    EXPECT_EQ(bindings, Defaults());
}

TEST(ControllerBindingsTest, InvertLookAndUnbindChangeOnlyTheirEntries)
{
    std::vector<int32_t> bindings = Defaults();
    ControllerBindings::SetInvertLook(bindings.data(), true);
    // The repeated call shows that the sign is set and not flipped: a flip would end at 102
    // instead of -102.
    ControllerBindings::SetInvertLook(bindings.data(), true);
    EXPECT_EQ(bindings[PadKeys::kPitch], -102);
    ControllerBindings::SetInvertLook(bindings.data(), false);
    EXPECT_EQ(bindings, Defaults());
    ControllerBindings::Unbind(bindings.data(), PadKeys::kCross);
    std::vector<int32_t> expected = Defaults();
    // Unbind is given a key, not a function: it clears the entry that holds the key, which by
    // default is the action's.
    expected[PadKeys::kAction] = -1;
    EXPECT_EQ(bindings, expected);
    // A stored table's most negative value has no positive counterpart: it stays.
    bindings[PadKeys::kPitch] = INT32_MIN;
    ControllerBindings::SetInvertLook(bindings.data(), false);
    EXPECT_EQ(bindings[PadKeys::kPitch], INT32_MIN);
}

TEST(ControllerBindingsTest, AKeyBindingIsSetAndNamedByItsKey)
{
    using ControllerBindings::KeyBinding;
    KeyBinding binding;
    EXPECT_EQ(binding.mCode, ControllerBindings::kNoKey);
    binding.SetName(String("TRC-CONFIRM"));
    EXPECT_EQ(binding.mCode, 200);
    binding.SetName(String("nothing"));
    EXPECT_EQ(binding.mCode, ControllerBindings::kInvalidKey);
    binding.Set(8);
    EXPECT_TRUE(binding.EqualsName(binding.GetName()));
    // Mirroring turns code 8 into its counterpart 9, whose name matches "r1" in any case; the lone
    // prefix "R" is not enough.
    binding.Mirror();
    EXPECT_EQ(binding.mCode, 9);
    EXPECT_FALSE(binding.EqualsName(String("")));
    EXPECT_TRUE(binding.EqualsName(String("r1")));
    EXPECT_FALSE(binding.EqualsName(String("R")));
    // A code without a name has the empty one.
    binding.Set(104);
    EXPECT_EQ(binding.GetName().GetLength(), 0);

    KeyBinding table[ControllerBindings::kCount];
    KeyBinding* entries[ControllerBindings::kCount] = {};
    ControllerBindings::GetEntries(table, entries);
    // The entries are pointers into the caller's table, so a change through entries[5] shows up in
    // table[5].
    entries[5]->Set(14);
    EXPECT_EQ(table[5].mCode, 14);
    EXPECT_EQ(entries[17], &table[17]);
}

} // namespace
