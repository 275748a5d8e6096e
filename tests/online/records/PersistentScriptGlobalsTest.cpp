/*
 * Exercises a store that keeps one value, a number or a text, under each name, and that menu
 * scripts reach as gGlobals. The first tests settle what reading, replacing and removing mean,
 * including that an absent name reads as 0 or an empty text. Later ones look at the table beneath,
 * which grows as it fills and must keep every entry findable through growth and removal. The last
 * runs the store from a script and reads the result from both sides.
 */
#include "online/records/PersistentScriptGlobals.h"

#include "base/containers/Counted.h"
#include "core/object/ClassRegistry.h"
#include "core/script/CoreScript.h"
#include "online/OnlineLibrary.h"
#include "tests/support/ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <variant>

namespace
{

Counted<PersistentScriptGlobals> NewGlobals()
{
    return Counted<PersistentScriptGlobals>(new PersistentScriptGlobals());
}

TEST(PersistentScriptGlobalsTest, IsRegisteredByTheOnlineLibrary)
{
    RegisterOnline();
    // The lookup by name has to yield the class's own static descriptor, the very same object,
    // once the library is registered.
    EXPECT_EQ(ClassRegistry::FindClass(String("PersistentScriptGlobals")),
              &PersistentScriptGlobals::StaticClassDescriptor);
    EXPECT_EQ(PersistentScriptGlobals::StaticClassDescriptor.GetClassFlags(), 0x100u);
}

TEST(PersistentScriptGlobalsTest, ANameHoldsOneValueOfEitherKind)
{
    Counted<PersistentScriptGlobals> globals = NewGlobals();
    // Reading does not report absence: a missing name looks the same as a stored 0 or an empty
    // text.
    EXPECT_STREQ(globals->GetString(String("FIRST_MENU")).GetText(), "");
    EXPECT_EQ(globals->GetInt(String("FIRST_MENU")), 0);

    globals->SetInt(String("A"), 5);
    // A value of the other kind replaces the number instead of standing beside it, so the count
    // stays at 1 in both directions.
    globals->SetString(String("A"), String("text"));
    EXPECT_EQ(globals->GetCount(), 1);
    EXPECT_STREQ(globals->GetString(String("A")).GetText(), "text");
    globals->SetInt(String("A"), 7);
    EXPECT_EQ(globals->GetCount(), 1);
    EXPECT_EQ(globals->GetInt(String("A")), 7);

    // Names differ by case.
    globals->SetInt(String("Key"), 1);
    globals->SetInt(String("key"), 2);
    EXPECT_EQ(globals->GetInt(String("Key")), 1);
    EXPECT_EQ(globals->GetInt(String("key")), 2);

    // Removing an absent name changes nothing; a removed name reads as absent.
    globals->Remove(String("absent"));
    // The three are "A", "Key" and "key".
    EXPECT_EQ(globals->GetCount(), 3);
    globals->Remove(String("Key"));
    EXPECT_EQ(globals->GetInt(String("Key")), 0);
    EXPECT_EQ(globals->GetInt(String("key")), 2);
}

// A value read as the other kind is absent, never the other kind's bytes.
TEST(PersistentScriptGlobalsTest, AValueOfTheOtherKindIsAbsent)
{
    Counted<PersistentScriptGlobals> globals = NewGlobals();
    globals->SetString(String("menu"), String("123"));
    globals->SetInt(String("count"), 0x41414141);
    // Kinds are not converted either: the text "123" does not read as the number 123.
    EXPECT_EQ(globals->GetInt(String("menu")), 0);
    EXPECT_STREQ(globals->GetString(String("count")).GetText(), "");
    EXPECT_STREQ(globals->GetString(String("menu")).GetText(), "123");
    EXPECT_EQ(globals->GetInt(String("count")), 0x41414141);
}

// The stored text is the object's own: changing the caller's text afterwards leaves it.
TEST(PersistentScriptGlobalsTest, KeepsACopyOfTheText)
{
    Counted<PersistentScriptGlobals> globals = NewGlobals();
    String text("Main");
    globals->SetString(String("FIRST_MENU"), text);
    text.SetAt(0, 'X');
    EXPECT_STREQ(globals->GetString(String("FIRST_MENU")).GetText(), "Main");
}

TEST(PersistentScriptGlobalsTest, GrowsFromTwoSlotsAtEightyPercent)
{
    Counted<PersistentScriptGlobals> globals = NewGlobals();
    // The table doubles when the new entry would take it past 80 percent. One of 2 is 50 percent
    // and stays, two of 2 goes to 4, three of 4 is 75 percent and stays, four of 4 goes to 8, six
    // of 8 is 75 percent and stays, and seven of 8 is over 87 and goes to 16.
    const int slotsAfter[] = {2, 4, 4, 8, 8, 8, 16};
    for (int i = 0; i < 7; ++i)
    {
        SCOPED_TRACE(i);
        globals->SetInt(String(i), i + 100);
        EXPECT_EQ(globals->GetSlotCount(), slotsAfter[i]);
        // Earlier entries are read again after each insertion, because growth gives them new
        // places and could lose one.
        for (int j = 0; j <= i; ++j)
        {
            EXPECT_EQ(globals->GetInt(String(j)), j + 100);
        }
    }
    // Replacing a value is no insertion, and removing never shrinks.
    globals->SetString(String(3), String("three"));
    EXPECT_EQ(globals->GetSlotCount(), 16);
    for (int i = 0; i < 7; ++i)
    {
        globals->Remove(String(i));
    }
    EXPECT_EQ(globals->GetCount(), 0);
    EXPECT_EQ(globals->GetSlotCount(), 16);
}

// Random operations over few names in few slots (long clusters, removals inside them), against a reference model.
TEST(PersistentScriptGlobalsTest, AgreesWithAReferenceModel)
{
    // The fixed seed gives the same sequence in each run, so a failure can be repeated. The
    // generator lives outside the loop, so the rounds differ from one another.
    std::mt19937 random(88);
    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE(round);
        Counted<PersistentScriptGlobals> globals = NewGlobals();
        std::map<std::string, std::variant<int32_t, std::string>> model;
        for (int step = 0; step < 400; ++step)
        {
            // With 400 steps over 40 names, the same names keep coming back, so sets often replace
            // a value of the other kind and removals often hit a name that is present.
            const std::string name = "n" + std::to_string(random() % 40);
            const String key(name.c_str());
            switch (random() % 3)
            {
                case 0:
                {
                    const int32_t value = static_cast<int32_t>(random());
                    globals->SetInt(key, value);
                    model[name] = value;
                    break;
                }
                case 1:
                {
                    const std::string text = "t" + std::to_string(random() % 1000);
                    globals->SetString(key, String(text.c_str()));
                    model[name] = text;
                    break;
                }
                default:
                    globals->Remove(key);
                    model.erase(name);
                    break;
            }
            ASSERT_EQ(globals->GetCount(), static_cast<int>(model.size()));
            // All the names are read after each step, not just the one changed, since a removal
            // may cut off a neighbour that was placed further along in the same cluster.
            for (int n = 0; n < 40; ++n)
            {
                const std::string probe = "n" + std::to_string(n);
                const String probeKey(probe.c_str());
                const auto found = model.find(probe);
                // get_if gives null when the model holds the other kind, so a wrong kind and an
                // absent name both come down to the expected 0 or empty text.
                const int32_t* number = found != model.end() ? std::get_if<int32_t>(&found->second) : nullptr;
                const std::string* text = found != model.end() ? std::get_if<std::string>(&found->second) : nullptr;
                ASSERT_EQ(globals->GetInt(probeKey), number != nullptr ? *number : 0) << probe;
                ASSERT_EQ(std::string(globals->GetString(probeKey).GetText()), text != nullptr ? *text : "") << probe;
            }
        }
    }
}

TEST(PersistentScriptGlobalsTest, ServesTheMenuScriptsAsGGlobals)
{
    RegisterOnline();
    Counted<PersistentScriptGlobals> globals = NewGlobals();
    CoreScript script;
    ASSERT_TRUE(LoadScriptSource(script.GetContext(), R"(
function store()
  gGlobals:SetString("FIRST_MENU", "Lobby")
  gGlobals:SetInt("Tries", 3)
  gGlobals:SetInt("Gone", 9)
  gGlobals:Remove("Gone")
end
function get()
  return gGlobals:GetString("FIRST_MENU") .. " " .. gGlobals:GetInt("Tries") .. " " .. gGlobals:GetInt("Gone") ..
         " [" .. gGlobals:GetString("Tries") .. "]"
end)"));
    // Both functions use this one object, so what store() leaves is there for get() in a separate
    // call.
    script.SetGlobalObject(String("gGlobals"), globals.Get());
    ASSERT_TRUE(script.GetContext().CallFunction("store")) << script.GetContext().GetLastError().GetText();
    const char* result = nullptr;
    ASSERT_TRUE(script.GetContext().CallFunctionWithResult("get", 's', &result))
        << script.GetContext().GetLastError().GetText();
    // "Gone" was set to 9 and then removed, so it reads 0. "Tries" holds a number, so reading it
    // as a text gives nothing between the brackets.
    EXPECT_STREQ(result, "Lobby 3 0 []");
    EXPECT_EQ(globals->GetInt(String("Tries")), 3);
}

} // namespace
