#include "ui/menu/ZORMenu.h"

#include "base/system/ConsoleSystem.h"
#include "base/system/PadDevice.h"
#include "core/script/CoreScript.h"
#include "game/script/ScriptInterface.h"
#include "game/system/LumpLoader.h"
#include "render/text/Typeface.h"
#include "sound/UsbKeyboard.h"
#include "tests/game/LumpTestSupport.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/ui/menu/MenuTestSupport.h"
#include "ui/UILibrary.h"
#include "ui/widgets/MenuDrawObject.h"
#include "ui/widgets/MenuText.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace
{

// A widget that records where it was drawn.
class DrawnWidget : public MenuDrawObject
{
public:
    DrawnWidget(std::string* trace, const char* name) : mTrace(trace), mName(name) {}
    void Draw() override { *mTrace += mName + ";"; }

    std::string* mTrace;
    std::string mName;
};

// Two pages; every callback traces itself. Cross on "Main" goes to "Other" with history, circle on "Other" back.
const char* const kTwoPages = R"(
trace = ""
frames = 0
function T(text) trace = trace .. text .. ";" end
function GetTrace() return trace end
function OnInit() T("OnInit") menu = ceFindObject("ZORMenu") menu:SwitchToMenu("Main", false) end
function MainInit() T("MainInit") end
function MainEntry() T("MainEntry") end
function MainUpdate()
  T("MainUpdate")
  if menu:IsPressed(8) then T("cross") menu:SwitchToMenu("Other", true) end
end
function OtherInit() T("OtherInit") end
function OtherEntry() T("OtherEntry") if menu:IsPressed(8) then T("seen") end end
function OtherUpdate()
  T("OtherUpdate")
  if menu:IsPressed(8) then T("cross") end
  if menu:IsPressed(10) then menu:ReturnToPreviousMenu() end
end
function IsFinished() frames = frames + 1 return frames >= 8 end
)";

class ZORMenuTest : public LumpWorld
{
protected:
    ZORMenuTest()
    {
        RegisterUI();
        ZORMenu::SetInputDevices(&mPad, &mKeyboard);
    }
    ~ZORMenuTest() override { ZORMenu::SetInputDevices(nullptr, nullptr); }

    void WriteSet(const std::string& script) { SetLump(kLumpCategoryMenuScript, "T", ScriptLump(1, script)); }

    static std::string Trace(ZORMenu& menu)
    {
        const char* trace = nullptr;
        EXPECT_TRUE(menu.mScript->GetContext().CallFunctionWithResult("GetTrace", 's', &trace));
        return trace != nullptr ? trace : "";
    }

    SystemObjectGuard mSystem;
    ScriptedPad mPad;
    ScriptedKeyboard mKeyboard;
};

// Pages are built once and entered each time; a key pressed in the frame that switches pages is not seen on the new
// page until it is pressed again.
TEST_F(ZORMenuTest, PagesAreBuiltOnceAndAPressIsNotSeenAcrossASwitch)
{
    WriteSet(kTwoPages);
    const PadReading none = {};
    const PadReading cross = ScriptedPad::Holding({6});
    const PadReading circle = ScriptedPad::Holding({5});
    // One reading a frame, transition frames included: OnInit's switch to "Main"; cross switches to "Other" (and its
    // transition reads cross still held), held on, let go, pressed again; circle goes back (its transition reads it
    // held); cross switches again.
    mPad.mReadings = {none, cross, cross, cross, none, cross, circle, circle, cross};
    FixedFrameTime listener(20);
    Counted<ZORMenu> menu(new ZORMenu);
    ASSERT_TRUE(menu->Begin(&listener, String("T")));
    EXPECT_EQ(ZORMenu::Current, menu.Get());
    int frames = 0;
    while (!menu->RunFrame() && frames < 20)
    {
        ++frames;
    }
    EXPECT_EQ(Trace(*menu), "OnInit;MainInit;MainEntry;"
                            "MainUpdate;cross;OtherInit;OtherEntry;"
                            "OtherUpdate;"
                            "OtherUpdate;"
                            "OtherUpdate;cross;"
                            "OtherUpdate;MainEntry;"
                            "MainUpdate;cross;OtherEntry;"
                            "OtherUpdate;"
                            "OtherUpdate;");
    EXPECT_EQ(menu->mCurrentPage.mName, "Other");
    EXPECT_EQ(menu->mPages.size(), 2u);
    menu->End();
    EXPECT_EQ(ZORMenu::Current, nullptr);
}

// Begin replaces the world context with the set's own and End puts the game's back, its objects untouched.
TEST_F(ZORMenuTest, TheWorldContextIsTheSetsOwnWhileItRuns)
{
    WriteSet("function IsFinished() return true end");
    const GlobalContext game = gGlobalContext;
    ObjectDatabase* const world = gGlobalContext.mDatabase;
    Counted<ZORMenu> menu(new ZORMenu);
    ASSERT_TRUE(menu->Begin(nullptr, String("T")));
    EXPECT_NE(gGlobalContext.mDatabase, world);
    EXPECT_EQ(gGlobalContext.mStreamingManager, game.mStreamingManager);
    EXPECT_TRUE(menu->RunFrame());
    menu->End();
    EXPECT_EQ(gGlobalContext.mDatabase, world);
    EXPECT_EQ(gGlobalContext.mTime, game.mTime);
}

TEST_F(ZORMenuTest, AFadeInReachesFullBrightnessAfterAQuarterSecond)
{
    WriteSet("function IsFinished() return true end");
    FixedFrameTime listener(50);
    RunMenuSet(String("T"), &listener, true, true);
    // Each frame is drawn at the brightness it found: five frames fade in, the set's one frame, five fade out.
    const std::vector<float> brightness = {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 1.0f, 0.8f, 0.6f, 0.4f, 0.2f};
    ASSERT_EQ(listener.mBrightness.size(), brightness.size());
    for (size_t frame = 0; frame < brightness.size(); ++frame)
    {
        SCOPED_TRACE(frame);
        EXPECT_NEAR(listener.mBrightness[frame], brightness[frame], 1e-5f);
    }
    EXPECT_EQ(listener.mStates.front(), ZORMenu::kStateFadingIn);
    EXPECT_EQ(listener.mStates[5], ZORMenu::kStateRunning);
    EXPECT_EQ(listener.mStates.back(), ZORMenu::kStateFadingOut);
}

// A set that never says it is finished ends with the host (here its frame limit), and the missing function is
// reported once; a script that fails ends its set at that frame.
TEST_F(ZORMenuTest, ASetWithoutIsFinishedEndsWithTheHost)
{
    WriteSet("function OnInit() end");
    gSystem->SetFrameLimit(30);
    SystemReportCapture capture;
    FixedFrameTime listener(20);
    RunMenuSet(String("T"), &listener, false, false);
    EXPECT_EQ(listener.mBrightness.size(), 30u);
    int reports = 0;
    for (const std::string& report : SystemReportCapture::Reports())
    {
        reports += report.find("defines no \"IsFinished\"") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(reports, 1);
    gSystem->SetFrameLimit(0);
    gSystem->mRunning = 1;
}

TEST_F(ZORMenuTest, AFailingOrMissingScriptEndsTheSetWithAReport)
{
    SystemReportCapture capture;
    WriteSet("function TUpdate() error('broken') end\nfunction OnInit() ceFindObject('ZORMenu'):SwitchToMenu('T', "
             "false) end");
    FixedFrameTime listener(20);
    RunMenuSet(String("T"), &listener, false, false);
    // OnInit's switch to the page draws its transition frame, then the page's first frame fails.
    EXPECT_EQ(listener.mBrightness.size(), 2u);
    EXPECT_TRUE(SystemReportCapture::Contains("The menu script failed in \"TUpdate\""));
    // A set whose script lump is missing, or holds no script, does not run.
    FixedFrameTime none(20);
    RunMenuSet(String("Missing"), &none, true, true);
    EXPECT_TRUE(none.mBrightness.empty());
    EXPECT_TRUE(SystemReportCapture::Contains("The menu set \"Missing\" cannot run"));
    EXPECT_EQ(ZORMenu::Current, nullptr);
}

// Keyboard keys press their slots; typed text keeps letters, digits, spaces and tabs. The debug keys are off unless
// asked for: "s" (usage 22) types an "s", and '*' is no more than an ignored character.
TEST_F(ZORMenuTest, TheKeyboardPressesSlotsAndTypesText)
{
    WriteSet("function IsFinished() return false end");
    Counted<ZORMenu> menu(new ZORMenu);
    ASSERT_TRUE(menu->Begin(nullptr, String("T")));
    mKeyboard.mFrames = {
        {{40, 0, 1, 0, 0}, {4, 'a', 1, 0, 0}, {22, 's', 1, 0, 0}, {0, '*', 1, 0, 0}, {5, 'b', 0, 0, 0}},
        {{41, 0, 1, 0, 0}, {30, '1', 1, 0, 0}}};
    menu->ReadKeyboard();
    EXPECT_TRUE(menu->IsPressed(4));
    EXPECT_FALSE(menu->IsPressed(5));
    EXPECT_EQ(std::string(menu->GetPressedKey().GetText()), "as");
    EXPECT_FALSE(ZORMenu::sDebugText);
    menu->ReadKeyboard();
    EXPECT_TRUE(menu->IsPressed(5));
    EXPECT_FALSE(menu->IsPressed(4));
    EXPECT_EQ(menu->mLastKeyCode, 30);
    EXPECT_EQ(std::string(menu->GetPressedKey().GetText()), "1");
    // Slots outside the twelve are never pressed or held.
    EXPECT_FALSE(menu->IsPressed(12));
    EXPECT_FALSE(menu->IsHeld(-1));
    menu->End();
}

TEST_F(ZORMenuTest, TheDebugKeysWorkOnlyWhenAskedFor)
{
    WriteSet("function IsFinished() return false end");
    Counted<ZORMenu> menu(new ZORMenu);
    ASSERT_TRUE(menu->Begin(nullptr, String("T")));
    ZORMenu::sDebugKeys = true;
    mKeyboard.mFrames = {{{4, 'a', 1, 0, 0}, {22, 's', 1, 0, 0}, {0, '*', 1, 0, 0}}};
    menu->ReadKeyboard();
    EXPECT_TRUE(ZORMenu::sDebugText);
    EXPECT_EQ(std::string(menu->GetPressedKey().GetText()), "<");
    ZORMenu::sDebugKeys = false;
    ZORMenu::sDebugText = false;
    menu->End();
}

// The shown widgets are drawn in ascending draw order, those with the burn flag before the others.
TEST_F(ZORMenuTest, BurningWidgetsDrawBeforeTheOthers)
{
    WriteSet("function IsFinished() return false end");
    Counted<ZORMenu> menu(new ZORMenu);
    ASSERT_TRUE(menu->Begin(nullptr, String("T")));
    std::string trace;
    DrawnWidget a(&trace, "a");
    DrawnWidget b(&trace, "b");
    DrawnWidget c(&trace, "c");
    a.mBurn = false;
    a.mDrawOrder = 1;
    b.mDrawOrder = 600;
    c.mDrawOrder = 400;
    for (MenuDrawObject* widget :
         {static_cast<MenuDrawObject*>(&a), static_cast<MenuDrawObject*>(&b), static_cast<MenuDrawObject*>(&c)})
    {
        widget->Show();
    }
    menu->SortShownWidgets();
    menu->DrawWidgets();
    EXPECT_EQ(trace, "c;b;a;");
    menu->End();
}

// A page's widgets come from its "Init"; entering the page makes them appear over 0.15 s, and the switch waits for
// them; the style they were made with lasts until the next switch. An image of a texture the set lacks is not made.
TEST_F(ZORMenuTest, APagesWidgetsAppearAsItIsEntered)
{
    SystemReportCapture capture;
    WriteSet(R"(
function OnInit() menu = ceFindObject("ZORMenu") menu:SwitchToMenu("Main", false) end
function MainInit()
  menu:SetColor("FF000080")
  menu:SetBurn(false)
  box = menu:AddRectangle(10, 20, 100, 50)
  image = menu:AddImage(0, 0, 16, 16, 0, 0, "Nowhere")
  label = menu:AddText(10, 80, 100, 20, "$$5")
  labelText = label:GetText()
end
function GetLabel() return labelText end
function IsFinished() return true end
)");
    FixedFrameTime listener(20);
    Counted<ZORMenu> menu(new ZORMenu);
    ASSERT_TRUE(menu->Begin(&listener, String("T")));
    // 0.15 s at 20 ms a frame: the eighth transition frame finds the rectangle appeared.
    EXPECT_EQ(listener.mBrightness.size(), 8u);
    ASSERT_EQ(menu->GetShownWidgets().GetCount(), 2);
    MenuDrawObject* box = menu->GetShownWidgets()[0];
    // A text keeps what the script gave it, references unexpanded.
    const char* label = nullptr;
    EXPECT_TRUE(menu->mScript->GetContext().CallFunctionWithResult("GetLabel", 's', &label));
    EXPECT_STREQ(label, "$$5");
    EXPECT_NE(RttiCast<MenuText>(menu->GetShownWidgets()[1]), nullptr);
    EXPECT_EQ(box->mVisibility, 1.0f);
    EXPECT_EQ(box->GetLeft(), 10.0f);
    EXPECT_EQ(box->GetBottom(), 70.0f);
    EXPECT_EQ(box->mColour.GetValue(), 0x80FF0000u);
    EXPECT_FALSE(box->mBurn);
    EXPECT_TRUE(SystemReportCapture::Contains("No image of the texture \"Nowhere\""));
    // The style lasts until the next switch, which puts back its defaults but for the target page.
    EXPECT_FALSE(menu->mStyle.mBurn);
    menu->SwitchToMenu(String("Main"), false);
    EXPECT_EQ(menu->mStyle.mColour.GetValue(), 0xFFFFFFFFu);
    EXPECT_TRUE(menu->mStyle.mBurn);
    EXPECT_EQ(menu->mStyle.mAdjust, 1);
    EXPECT_EQ(menu->mStyle.mTargetPage, menu->FindPage(String("Main")));
    menu->End();
}

// A page's selection from its script: down skips the disabled item, cross opens the chosen item's page, and the
// widgets of the page left disappear during the switch.
TEST_F(ZORMenuTest, AScriptsSelectionMovesAndOpensItsSubMenu)
{
    WriteSet(R"(
function OnInit() menu = ceFindObject("ZORMenu") menu:SwitchToMenu("Main", false) end
function MainInit()
  selection = menu:CreateSelection()
  a = menu:AddRectangle(0, 0, 10, 10)
  b = menu:AddRectangle(0, 20, 10, 10)
  c = menu:AddRectangle(0, 40, 10, 10)
  b:SetEnabled(false)
  selection:AddItem(a)
  selection:AddItem(b)
  selection:AddSubMenu(c, "Other")
end
function MainUpdate()
  selection:Update(2, 3)
  if menu:IsPressed(8) then selection:Activate() end
end
function OtherEntry() reached = selection:GetSelectionIndex() end
function IsFinished() return reached == 2 end
)");
    // The opening switch's transition reads eight frames; then down, nothing, cross.
    mPad.mReadings.assign(8, PadReading{});
    mPad.mReadings.push_back(ScriptedPad::Holding({3}));
    mPad.mReadings.push_back(PadReading{});
    mPad.mReadings.push_back(ScriptedPad::Holding({6}));
    FixedFrameTime listener(20);
    Counted<ZORMenu> menu(new ZORMenu);
    ASSERT_TRUE(menu->Begin(&listener, String("T")));
    int frames = 0;
    while (!menu->RunFrame() && frames < 20)
    {
        ++frames;
    }
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(std::string(menu->mCurrentPage.mName.GetText()), "Other");
    EXPECT_EQ(menu->mMoveSoundRequests, 1);
    ASSERT_EQ(menu->mHistory.GetCount(), 1);
    EXPECT_EQ(std::string(menu->mHistory[0].GetText()), "Main");
    // The page left: its widgets faded out while the switch ran, and the new page shows none.
    EXPECT_TRUE(menu->GetShownWidgets().IsEmpty());
    const MenuPage* main = menu->FindPage(String("Main"));
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(main->mWidgets.GetCount(), 3);
    EXPECT_EQ(main->mWidgets[0]->mVisibility, 0.0f);
    EXPECT_TRUE(main->mWidgets[2]->mSelected);
    menu->End();
}

// The style's typeface comes from the set's database by name; an unknown name gives none, which clears it.
TEST_F(ZORMenuTest, TheStylesTypefaceAndAlignmentsAreTheScripts)
{
    WriteSet("function IsFinished() return true end");
    Counted<ZORMenu> menu(new ZORMenu);
    ASSERT_TRUE(menu->Begin(nullptr, String("T")));
    Counted<Typeface> typeface(new Typeface);
    typeface->SetName(String("Body"));
    gGlobalContext.mDatabase->AddObject(typeface.Get());
    EXPECT_EQ(menu->FindTypeface(String("Body")), typeface.Get());
    menu->SetTextFormat(menu->FindTypeface(String("Body")), 1, -1);
    EXPECT_EQ(menu->mStyle.mTypeface.Get(), typeface.Get());
    EXPECT_EQ(menu->mStyle.mHorizontalAlign, 1);
    EXPECT_EQ(menu->mStyle.mVerticalAlign, -1);
    menu->SetTypeface(menu->FindTypeface(String("Nothing")));
    EXPECT_EQ(menu->mStyle.mTypeface.Get(), nullptr);
    EXPECT_EQ(menu->mStyle.mHorizontalAlign, 1);
    gGlobalContext.mDatabase->RemoveObject(typeface.Get());
    menu->End();
}

std::vector<std::string> gPlayedMovies;
bool RecordMovie(const String& movie, const String& subtitles)
{
    gPlayedMovies.push_back(std::string(movie.GetText()) + "|" + subtitles.GetText());
    return true;
}

// A script's movie plays through the game's movie player, under its own name and without subtitles.
TEST_F(ZORMenuTest, AScriptsMoviePlaysThroughTheGamesPlayer)
{
    WriteSet("function OnInit() ceFindObject('ZORMenu'):PlayMovie('Intro') end\nfunction IsFinished() return true end");
    gPlayedMovies.clear();
    const ScriptInterface::MoviePlayFunction previous = ScriptInterface::SetMoviePlayFunction(&RecordMovie);
    RunMenuSet(String("T"), nullptr, false, false);
    EXPECT_EQ(gPlayedMovies, std::vector<std::string>{"Intro|"});
    // Without a player the movie is reported and the set goes on.
    (void)ScriptInterface::SetMoviePlayFunction(nullptr);
    RunMenuSet(String("T"), nullptr, false, false);
    EXPECT_TRUE(SystemReportCapture::Contains("No movie player to play \"Intro\""));
    (void)ScriptInterface::SetMoviePlayFunction(previous);
}

// The script methods of the manager with their signatures; those of the parts not built yet (the backgrounds, the
// other widgets) are named and not registered. The class keeps its methods sorted
// by name for the lookup, so the order they were registered in leaves no trace to compare.
TEST(ZORMenuScriptMethods, TheTableIsRegisteredWithItsSignatures)
{
    struct Method
    {
        const char* mName;
        const char* mArguments;
        const char* mResult;
        bool mBuilt;
    };
    const Method table[] = {
        {"SetBackgroundMovie", "s", "", true},
        {"SetBackgroundFromCurrent", "s", "", true},
        {"SetBurnSpeed", "f", "", true},
        {"SetBurnIntensity", "f", "", true},
        {"SwitchToMenu", "sb", "", true},
        {"ReturnToPreviousMenu", "", "", true},
        {"IsPressed", "i", "b", true},
        {"IsAnyButtonPressed", "", "b", true},
        {"GetTime", "", "f", true},
        {"IsKeyPressed", "", "b", true},
        {"GetPressedKey", "", "s", true},
        {"BeginDialogBoxScope", "", "", true},
        {"EndDialogBoxScope", "", "", true},
        {"DialogBox", "sss", "i", true},
        {"DialogBoxOnTimer", "ssf", "", true},
        {"DialogBoxOnHold", "sss", "", true},
        {"ChangeCurrentDialogBox", "sss", "", true},
        {"FindTypeface", "s", "o", true},
        {"CreateTypeface", "s", "o", true},
        {"CreateSelection", "", "o", true},
        {"PlayMovie", "s", "", true},
        {"SetCurrentPlayerIndex", "i", "", true},
        {"SetMoveSound", "s", "", true},
        {"PlaySound", "s", "", true},
        {"StartStream", "sb", "", true},
        {"StopStream", "", "", true},
        {"FadeStreamTo", "sbf", "", true},
        {"SetTextFormat", "o{Typeface}ii", "", true},
        {"SetTypeface", "o{Typeface}", "", true},
        {"SetColor", "s", "", true},
        {"SetSelectSize", "i", "", true},
        {"SetSelectionIndent", "i", "", true},
        {"SetBurn", "b", "", true},
        {"SetAdjust", "i", "", true},
        {"AddText", "iiiis", "o", true},
        {"AddControllerOption", "iiiis", "o", true},
        {"AddAttributeEdit", "iiiioss", "o", true},
        {"AddAttributeSlider", "iiiiffoss", "o", true},
        {"AddImage", "iiiiiis", "o", true},
        {"AddListBox", "iiii", "o", true},
        {"AddRectangle", "iiii", "o", true},
        {"AddCenterScreen", "iiiis", "o", true},
        {"AddHeaderFooter", "so{Typeface}", "o", true},
        {"AddTextField", "iiiis", "o", true},
        {"AddMapSelect", "iiii", "o", true},
        {"AddCharacterSelect", "o{MenuListBox}", "o", true},
        {"AddControllerConfig", "", "o", true},
        {"AddChatControl", "iiiib", "o", true},
        {"EscapeText", "s", "s", true},
    };
    ASSERT_EQ(std::size(table), 49u);
    // A class registers its members when it is first needed.
    ZORMenu::EnsureClassRegistered();
    std::vector<std::string> expected;
    for (const Method& method : table)
    {
        if (method.mBuilt)
        {
            expected.push_back(std::string(method.mName) + "(" + method.mArguments + ")" + method.mResult);
        }
    }
    std::vector<std::string> registered;
    const Array<ScriptMethodRecord>& methods = ZORMenu::StaticClassDescriptor.GetScriptMethods();
    for (const ScriptMethodRecord& record : methods)
    {
        if (std::any_of(std::begin(table), std::end(table),
                        [&](const Method& method) { return std::string(method.mName) == record.mName; }))
        {
            registered.push_back(std::string(record.mName) + "(" + record.mArgumentSignature + ")" +
                                 record.mResultSignature);
        }
    }
    std::sort(expected.begin(), expected.end());
    std::sort(registered.begin(), registered.end());
    EXPECT_EQ(registered, expected);
}

TEST(ZORMenuSetNames, SetsAreNamedByNumber)
{
    const char* const names[] = {"Intro",   "FrontEnd", "Online",      "PauseOnline",       "Status",
                                 "EndGame", "TestMenu", "IngameLobby", "InGameNetworkError"};
    for (int set = 0; set < 9; ++set)
    {
        EXPECT_EQ(std::string(GetMenuSetName(set).GetText()), names[set]);
    }
    EXPECT_EQ(GetMenuSetName(9).GetLength(), 0);
    EXPECT_EQ(GetMenuSetName(-1).GetLength(), 0);
}

} // namespace
