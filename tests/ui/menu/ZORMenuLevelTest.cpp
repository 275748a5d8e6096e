#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "game/description/GamePlayInfo.h"
#include "game/script/ScriptInterface.h"
#include "game/system/GameSystem.h"
#include "game/system/LumpLoader.h"
#include "render/text/Typeface.h"
#include "tests/game/LumpTestSupport.h"
#include "tests/ui/menu/MenuTestSupport.h"
#include "tools/corefile/CoreFileText.h"
#include "tools/corefile/CoreFileWriter.h"
#include "ui/UILibrary.h"
#include "ui/menu/ZORMenu.h"

#include <gtest/gtest.h>

#include <string>

// A menu set run while a level runs: the in-game sets take the objects the level preloaded for them.
namespace
{

// An object file of one typeface of that name.
std::string TypefaceLump(const std::string& name)
{
    CoreFileWriter writer;
    std::string error;
    EXPECT_TRUE(ParseCoreFileText(
        "record \"Typeface\"\nentry \"General.Name\" string\nobject 1\nset \"General.Name\" \"" + name + "\"\n", writer,
        error, "."))
        << error;
    std::string bytes;
    EXPECT_TRUE(writer.Build(bytes, error)) << error;
    return bytes;
}

class ZORMenuLevelTest : public LumpWorld
{
protected:
    ZORMenuLevelTest() : mApplication(RttiCast<ScriptInterface>(CreateApplication()))
    {
        RegisterUI();
        ZORMenu::SetInputDevices(&mPad, nullptr);
        SetApplication(mApplication.Get());
        mApplication->Start();
        EXPECT_TRUE(mApplication->ReadUserSettings());
        GamePlayInfo* game = mApplication->GetGamePlayInfo();
        (void)game->SetLevelFile(String("T"));
        (void)game->SetModeScript(String("T"));
        (void)game->SetMissionScript(String("T"));
        SetLump(kLumpCategoryGameMode, "T", ScriptLump(1, "function OnUpdate() end"));
        SetLump(kLumpCategoryMission, "T", ScriptLump(1, "function OnUpdate() end"));
    }
    ~ZORMenuLevelTest() override
    {
        ZORMenu::SetInputDevices(nullptr, nullptr);
        SetApplication(nullptr);
        mApplication = nullptr;
    }

    ScriptedPad mPad;
    Counted<ScriptInterface> mApplication;
};

// Set 3 ("PauseOnline") during a level finds the typeface the level preloaded from its "Menu" lump, and reads no
// "Menu" lump from the disc (the one there now holds another typeface); at the end the preloaded objects are the
// level's again, and the level's database is current with its objects.
TEST_F(ZORMenuLevelTest, ThePauseMenuTakesTheLevelsPreloadedObjects)
{
    SetLump(kLumpCategoryMenu, "PauseOnline", TypefaceLump("Preloaded"));
    SetLump(kLumpCategoryMenuScript, "PauseOnline", ScriptLump(1, R"(
found = ""
function OnInit()
  local menu = ceFindObject("ZORMenu")
  if menu:FindTypeface("Preloaded") then found = found .. "Preloaded;" end
  if menu:FindTypeface("OnTheDisc") then found = found .. "OnTheDisc;" end
  gGameInterface:SetResultText(found)
end
function IsFinished() return true end
)"));
    mApplication->StartLevel();
    ASSERT_EQ(mApplication->GetLumpGroups().GetCount(), 1);
    const GameSystem::LumpGroup& group = mApplication->GetLumpGroups()[0];
    EXPECT_EQ(std::string(group.mName.GetText()), "PauseOnline");
    ASSERT_EQ(group.mObjects.GetCount(), 1);
    Typeface* preloaded = RttiCast<Typeface>(group.mObjects[0].Get());
    ASSERT_NE(preloaded, nullptr);
    SetLump(kLumpCategoryMenu, "PauseOnline", TypefaceLump("OnTheDisc"));
    ObjectDatabase* const world = gGlobalContext.mDatabase;
    const auto inWorld = [world](const char* name)
    { return world->FindObject(&Typeface::StaticClassDescriptor, String(name), String(), true); };
    CoreObject* const before = inWorld("Preloaded");
    EXPECT_EQ(before, preloaded);

    RunMenu(3, nullptr, false, false);
    EXPECT_EQ(std::string(mApplication->GetResultText().GetText()), "Preloaded;");
    EXPECT_EQ(gGlobalContext.mDatabase, world);
    EXPECT_EQ(inWorld("Preloaded"), before);
    ASSERT_EQ(mApplication->GetLumpGroups().GetCount(), 1);
    EXPECT_EQ(mApplication->GetLumpGroups()[0].mObjects[0].Get(), preloaded);
    EXPECT_EQ(std::string(preloaded->GetName().GetText()), "Preloaded");
    // Taken again by a second run, as the level keeps them.
    mApplication->SetResultText(String());
    RunMenu(3, nullptr, false, false);
    EXPECT_EQ(std::string(mApplication->GetResultText().GetText()), "Preloaded;");
}

} // namespace
