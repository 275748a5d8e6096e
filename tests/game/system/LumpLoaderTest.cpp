/*
 * Checks the path from a lump's category and name to the objects it puts in the world. The path
 * tests call GetLumpPath directly and need no world. The fixture tests write bytes to the cache
 * device with SetLump, then ask for their size or load them with LoadLumpObjects. A load is judged
 * by its return value, the list it fills, the world's database and the captured reports, because
 * an empty list alone does not tell an empty lump from a failed one.
 */
#include "game/system/LumpLoader.h"

#include "core/object/CoreObject.h"
#include "game/script/DrovMarkScript.h"
#include "tests/game/LumpTestSupport.h"

#include <gtest/gtest.h>

namespace
{
TEST(LumpPath, NamesBecomeFilesUnderTheCacheLumpsFolder)
{
    // A plain TEST has no fixture behind it, so it keeps its own capture alive for the check at
    // the end.
    SystemReportCapture reports;
    const struct
    {
        const char* mCategory;
        const char* mName;
        // A dot joins category and name, and a slash in the name turns into a dot. So "../up"
        // gives four dots in a row: the joining one, its own two and the one made from the slash.
        // Spaces, line breaks and bytes above 0x7F pass unchanged.
        const char* mPath;
    } cases[] = {
        {"Level", "a/b", "cache:Lumps/Level.a.b"},
        {"GameMode", "Test", "cache:Lumps/GameMode.Test"},
        {"Entity", "Crate_01-b", "cache:Lumps/Entity.Crate_01-b"},
        {"Background", "Load.12", "cache:Lumps/Background.Load.12"},
        {"GameMode", "Team deathmatch", "cache:Lumps/GameMode.Team deathmatch"},
        {"Level", "", "cache:Lumps/Level."},
        {"Level", "../up", "cache:Lumps/Level....up"},
        {"Menu", "\xC3\xA9t\xC3\xA9 x\n", "cache:Lumps/Menu.\xC3\xA9t\xC3\xA9 x\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mName);
        EXPECT_STREQ(GetLumpPath(String(c.mCategory), String(c.mName)).GetText(), c.mPath);
    }
    EXPECT_TRUE(SystemReportCapture::Reports().empty());
}

// Names reach file paths from scripts, menus and the lobby: a character the host's paths take as a separator, which
// could leave the lump folder or name a device, is refused with a report before a path is made.
TEST(LumpPath, NamesThatCouldLeaveTheLumpFolderAreRefused)
{
    SystemReportCapture reports;
    const char* const names[] = {"..\\Level.x", "a\\b", "cdrom0:SYSTEM", "x:", "\\"};
    for (const char* name : names)
    {
        SCOPED_TRACE(name);
        // Cleared for each name, so a report left by the name before cannot satisfy the check.
        SystemReportCapture::Clear();
        EXPECT_STREQ(GetLumpPath(String("Level"), String(name)).GetText(), "");
        EXPECT_TRUE(SystemReportCapture::Contains("Lump name refused"));
        EXPECT_EQ(GetLumpSize(String("Level"), String(name)), -1);
        EXPECT_FALSE(LumpExists(String("Level"), String(name)));
    }
    // The category is held to a stricter rule than the name: a slash here is refused, while in a
    // name it becomes a dot.
    EXPECT_STREQ(GetLumpPath(String("../Level"), String("Town")).GetText(), "");
    EXPECT_STREQ(GetLumpPath(String("Level\\x"), String("Town")).GetText(), "");
}

class LumpLoader : public LumpWorld
{
};

TEST_F(LumpLoader, SizesAndExistenceComeFromTheCacheDevice)
{
    // These 32 bytes are no valid lump, which shows that size and existence are answered without
    // parsing the content.
    SetLump("Level", "Town", std::string(32, 'x'));
    EXPECT_TRUE(LumpExists(String("Level"), String("Town")));
    EXPECT_EQ(GetLumpSize(String("Level"), String("Town")), 32);
    EXPECT_FALSE(LumpExists(String("Level"), String("Harbour")));
    EXPECT_LT(GetLumpSize(String("Level"), String("Harbour")), 0);
}

TEST_F(LumpLoader, ALoadedLumpHandsOverItsObjectsAndTheyEnterTheWorld)
{
    SetLump("GameMode", "Test", ScriptLump(1, "function IsFinished() return 1 end"));
    Array<Counted<CoreObject>> objects;
    // The list starts with a null entry. A count of 1 after the load shows that the old content
    // was replaced; appending would give 2.
    objects.Add(Counted<CoreObject>());
    LoadLumpObjects(String("GameMode"), String("Test"), false, 0, nullptr, &objects, nullptr, 0.0f, 0.0f);
    ASSERT_EQ(objects.GetCount(), 1);
    auto* script = RttiCast<DrovMarkScript>(objects[0].Get());
    ASSERT_NE(script, nullptr);
    EXPECT_NE(mDatabase->FindObject(&DrovMarkScript::StaticClassDescriptor, String("Script0"), String(), true),
              nullptr);
    bool finished = false;
    EXPECT_TRUE(script->GetContext().CallFunctionWithResult("IsFinished", 'b', &finished));
    EXPECT_TRUE(finished);
}

// A missing lump and a damaged one load nothing and leave the list empty; the level goes on without them.
TEST_F(LumpLoader, MissingAndDamagedLumpsLoadNothing)
{
    std::string damaged = ScriptLump(2, "x = 1");
    // Cutting 20 bytes off the end leaves a valid start, so the load fails partway and not at the
    // header.
    damaged.resize(damaged.size() - 20);
    SetLump("Entity", "Damaged", damaged);
    SetLump("Entity", "Noise", "Core<1.77><PSX2>\x01\x02\x03");
    for (const char* name : {"Missing", "Damaged", "Noise"})
    {
        SCOPED_TRACE(name);
        SystemReportCapture::Clear();
        Array<Counted<CoreObject>> objects;
        EXPECT_FALSE(LoadLumpObjects(String("Entity"), String(name), true, 0, nullptr, &objects, nullptr, 0.0f, 0.0f));
        EXPECT_EQ(objects.GetCount(), 0);
        EXPECT_FALSE(SystemReportCapture::Reports().empty());
    }
    // Checked after all three loads: a script read before the damage was met must not stay behind
    // in the world either.
    EXPECT_EQ(mDatabase->FindFirstObjectOfClass(&DrovMarkScript::StaticClassDescriptor), nullptr);
}

TEST_F(LumpLoader, ALumpWhoseNameHoldsASpaceLoads)
{
    SetLump("GameMode", "Team deathmatch", ScriptLump(1, "function IsFinished() return 1 end"));
    EXPECT_TRUE(LumpExists(String("GameMode"), String("Team deathmatch")));
    Array<Counted<CoreObject>> objects;
    EXPECT_TRUE(LoadLumpObjects(String("GameMode"), String("Team deathmatch"), false, 0, nullptr, &objects, nullptr,
                                0.0f, 0.0f));
    ASSERT_EQ(objects.GetCount(), 1);
    EXPECT_NE(RttiCast<DrovMarkScript>(objects[0].Get()), nullptr);
}

TEST_F(LumpLoader, TheEmptyLevelLumpLoadsNoObjects)
{
    // The 16 header characters are followed by zero bytes, so the string below is built with an
    // explicit length of 32; without it the copy would stop at the first zero.
    const char empty[] = "Core<1.77><PSX2>\0\0\0\0\x04\0\0\0\0\0\0\0\xFF\xFF\xFF\xFF";
    SetLump("Level", "Test", std::string(empty, 32));
    Array<Counted<CoreObject>> objects;
    // An empty lump is a success: the load returns true and reports nothing, unlike a missing or
    // damaged one.
    EXPECT_TRUE(LoadLumpObjects(String("Level"), String("Test"), false, 0, nullptr, &objects, nullptr, 0.0f, 0.0f));
    EXPECT_EQ(objects.GetCount(), 0);
    EXPECT_TRUE(SystemReportCapture::Reports().empty());
}
} // namespace
