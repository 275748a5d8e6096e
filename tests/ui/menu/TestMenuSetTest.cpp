#include "base/files/FileSystem.h"
#include "base/system/ApplicationVersion.h"
#include "base/system/ScratchpadStack.h"
#include "core/script/CoreScript.h"
#include "core/world/RendererFrameCounter.h"
#include "entity/control/ControllerBindings.h"
#include "game/profile/PlayerProfile.h"
#include "game/system/GameSystem.h"
#include "game/text/QJLocalizer.h"
#include "host/adapters/HostFolderDevice.h"
#include "host/gs/GraphicsPath.h"
#include "level/cameras/Camera.h"
#include "mesh/skinned/SkinnedBlendShapeResource.h"
#include "mesh/skinned/SkinnedMeshResources.h"
#include "render/core/HwRenderer.h"
#include "render/core/LightingRecord.h"
#include "render/core/MicroprogramCache.h"
#include "sound/SoundInstance.h"
#include "sound/SoundResource.h"
#include "tests/game/LumpTestSupport.h"
#include "tests/support/GoldenPicture.h"
#include "tests/support/MemoryFileDevice.h"
#include "tests/ui/menu/MenuTestSupport.h"
#include "ui/UILibrary.h"
#include "ui/menu/MenuCharacterSelect.h"
#include "ui/menu/MenuCharacterSelectModel.h"
#include "ui/menu/MenuControllerConfig.h"
#include "ui/menu/MenuListBox.h"
#include "ui/menu/ZORMenu.h"
#include "ui/text/GameStyledTextParser.h"
#include "ui/widgets/MenuDrawObject.h"
#include "ui/widgets/MenuRectangle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

// The sample disc's "TestMenu" set (set 6) run as the game runs it, through RunMenu with both fades, headless through
// the whole graphics path, from a scripted pad: its two pages, its selection and its pictures.
namespace
{

PlayerProfile* gTester = nullptr;
PlayerProfile* Tester()
{
    return gTester;
}

// Keeps the frame time and takes the pictures of the frames asked for: the frame before the one whose pad reading has
// the given index, once it is shown. Also keeps each frame's page and brightness.
class FrameCapture : public FixedFrameTime
{
public:
    FrameCapture(ScriptedPad& pad, std::map<size_t, std::string> wanted)
        : FixedFrameTime(20), mPad(pad), mWanted(std::move(wanted))
    {
    }
    void OnBeforeFrame(int& /*updateMask*/) override
    {
        const auto wanted = mWanted.find(mPad.mFrame);
        if (wanted != mWanted.end() && mPictures.count(wanted->second) == 0 &&
            ZORMenu::Current->mState == ZORMenu::kStateRunning)
        {
            HwRenderer::Get()->WaitForFrameShown();
            GsPicture picture;
            EXPECT_TRUE(GraphicsPath::Get().GetOutput().Compose(picture));
            mPictures[wanted->second] = picture;
        }
    }
    void OnAfterFrame(int& updateMask) override
    {
        FixedFrameTime::OnAfterFrame(updateMask);
        mPages.push_back(ZORMenu::Current->mCurrentPage.mName.GetText());
        std::string streams;
        for (const ZORMenu::StreamFade& stream : ZORMenu::Current->mStreams)
        {
            char volume[16];
            std::snprintf(volume, sizeof(volume), " %.2f;", double(stream.mVolume));
            streams += stream.mInstance->GetResourceAttribute()->GetName().GetText() + std::string(volume);
        }
        mStreams.push_back(streams);
    }
    void OnMenuEnd(int& /*updateMask*/) override
    {
        const char* trace = nullptr;
        EXPECT_TRUE(ZORMenu::Current->mScript->GetContext().CallFunctionWithResult("GetTrace", 's', &trace));
        mTrace = trace != nullptr ? trace : "";
    }

    ScriptedPad& mPad;
    std::map<size_t, std::string> mWanted;
    std::map<std::string, GsPicture> mPictures;
    std::vector<std::string> mPages;
    // Each frame's streams: the sound's name and its volume, in their order.
    std::vector<std::string> mStreams;
    std::string mTrace;
};

class TestMenuSetTest : public LumpWorld
{
protected:
    TestMenuSetTest()
    {
        EXPECT_TRUE(mScreen.mStarted);
        RegisterUI();
        ZORMenu::SetInputDevices(&mPad, &mKeyboard);
        mProfile = Counted<PlayerProfile>(new PlayerProfile());
        mProfile->Initialize(String("Tester"), 1);
        gTester = mProfile.Get();
        GameStyledTextParser::PlayerSource source;
        source.mProfile = &Tester;
        mSource = GameStyledTextParser::SetPlayerSource(source);
        // The sample disc's region: cross confirms, triangle cancels.
        gApplicationVersion.mRegion = 1;
        // The set's lumps and the files they name, as the data build left them under the cache's root.
        const std::filesystem::path cache(DROVMARK_SAMPLE_CACHE);
        for (const char* file :
             {"Lumps/MenuScript.TestMenu.core", "Lumps/Menu.TestMenu.core", "Fonts/sans16.ctx", "Fonts/buttons.ctx",
              "Menus/gradient.ctx", "Menus/arrows.ctx", "Menus/burn.ctx", "Menus/controller.ctx", "Menus/stripe.ctx",
              "Menus/selected.ctx", "chars/menuhead/head.Core", "chars/menuhead/head_mesh.Core",
              "chars/menuhead/head_parts.Core", "chars/menuhead/cloth.ctx"})
        {
            std::ifstream in(cache / file, std::ios::binary);
            EXPECT_TRUE(in.good()) << file;
            std::stringstream bytes;
            bytes << in.rdbuf();
            mDevice->SetFile(file, bytes.str());
        }
    }
    ~TestMenuSetTest() override
    {
        (void)GameStyledTextParser::SetPlayerSource(mSource);
        gApplicationVersion.mRegion = mRegion;
        gTester = nullptr;
        mProfile = Counted<PlayerProfile>();
        ZORMenu::SetInputDevices(nullptr, nullptr);
    }

    TimeGuard mTime;
    HostSettingsGuard mSettings;
    SystemObjectGuard mSystem;
    // Started after the guards and stopped before them.
    HeadlessMenuScreen mScreen;
    ScriptedPad mPad;
    ScriptedKeyboard mKeyboard;
    Counted<PlayerProfile> mProfile;
    GameStyledTextParser::PlayerSource mSource;
    int32_t mRegion = gApplicationVersion.mRegion;

    // The pad's script: frames holding nothing, and a press (held one frame, then let go).
    void Idle(int frames) { mPad.mReadings.insert(mPad.mReadings.end(), size_t(frames), PadReading{}); }
    void Press(std::initializer_list<int> keys)
    {
        mPad.mReadings.push_back(ScriptedPad::Holding(keys));
        mPad.mReadings.push_back(PadReading{});
    }
};

TEST_F(TestMenuSetTest, RunsBothPagesFromTheScriptedPad)
{
    const PadReading none = {};
    // One reading a frame that reads the pad (the fades read none): the opening switch's transition; three frames of
    // "Main"; down (past the disabled "Options" to "Other page"); cross opens "Other", whose transition reads on;
    // three frames of "Other"; circle goes back; start ends the set.
    std::vector<PadReading>& pad = mPad.mReadings;
    pad.assign(8, none);
    pad.insert(pad.end(), 3, none);
    pad.push_back(ScriptedPad::Holding({3}));
    pad.push_back(none);
    pad.push_back(ScriptedPad::Holding({6}));
    pad.insert(pad.end(), 11, none);
    pad.push_back(ScriptedPad::Holding({5}));
    pad.insert(pad.end(), 10, none);
    pad.push_back(ScriptedPad::Holding({13}));
    FrameCapture capture(mPad, {{11, "main"}, {13, "main_moved"}, {24, "other"}});
    RunMenu(6, &capture, true, true);
    EXPECT_EQ(ZORMenu::Current, nullptr);
    EXPECT_EQ(capture.mTrace, "MainInit;MainEntry;OtherInit;OtherEntry;MainEntry;");
    EXPECT_EQ(mPad.mFrame, pad.size());
    // The set faded in from black and out to it; the opening page's switch, in the script's "OnInit" before the fade,
    // is drawn black too (the first eight frames), not shown once at full brightness before the fade starts.
    ASSERT_GT(capture.mBrightness.size(), 9u);
    for (size_t frame = 0; frame < 9; ++frame)
    {
        EXPECT_EQ(capture.mBrightness[frame], 0.0f) << frame;
    }
    EXPECT_EQ(capture.mStates[8], ZORMenu::kStateFadingIn);
    EXPECT_EQ(capture.mStates.back(), ZORMenu::kStateFadingOut);
    EXPECT_NEAR(capture.mBrightness.back(), 0.04f, 1e-5f);
    EXPECT_EQ(capture.mPages.back(), "Main");
    for (const char* name : {"main", "main_moved", "other"})
    {
        SCOPED_TRACE(name);
        ASSERT_EQ(capture.mPictures.count(name), 1u);
        ExpectGolden((std::string("ui/testmenu_") + name).c_str(), capture.mPictures[name]);
    }
    // Nothing of the set was refused: its pictures, fonts and markup all loaded and laid out.
    for (const std::string& report : SystemReportCapture::Reports())
    {
        ADD_FAILURE() << report;
    }
}

// The widget page from the scripted pad: a list row chosen, a map moved to, a name typed on the keyboard, a dialog
// answered, and back.
TEST_F(TestMenuSetTest, TheWidgetPageRunsFromTheScriptedPad)
{
    std::vector<PadReading>& pad = mPad.mReadings;
    std::map<size_t, std::string> wanted;
    Idle(12);
    Press({12});
    Idle(20);
    Press({3});
    Idle(4);
    Press({6});
    Idle(4);
    Press({0});
    Idle(20);
    wanted[pad.size()] = "widgets";
    Idle(2);
    // Square opens the keyboard: up and triangle type "a", cross in the centre accepts on its release.
    pad.push_back(ScriptedPad::Holding({7}));
    Idle(3);
    pad.push_back(ScriptedPad::Holding({2, 4}));
    Idle(3);
    wanted[pad.size()] = "keyboard";
    Idle(1);
    Press({6});
    Idle(6);
    // Triangle asks; the box opens before cross answers it.
    Press({4});
    Idle(30);
    Press({6});
    Idle(30);
    Press({5});
    Idle(20);
    pad.push_back(ScriptedPad::Holding({13}));
    FrameCapture capture(mPad, wanted);
    RunMenu(6, &capture, true, true);
    EXPECT_EQ(mPad.mFrame, pad.size());
    EXPECT_EQ(capture.mTrace,
              "MainInit;MainEntry;WidgetsInit;WidgetsEntry;Chose Dace;Typed a;Answered 4;Map ToggleArrows;MainEntry;");
    for (const char* name : {"widgets", "keyboard"})
    {
        SCOPED_TRACE(name);
        ASSERT_EQ(capture.mPictures.count(name), 1u);
        ExpectGolden((std::string("ui/testmenu_") + name).c_str(), capture.mPictures[name]);
    }
}

// The character page from the scripted pad, over the disc's background movie: down twice while the first character
// fades in, past Dace, whom the page disabled (greyed in the list), to Yrsel, taken as Yrsel fades in (the movie still
// showing through on the right); cross chooses, the choice plays its second and the page goes back.
TEST_F(TestMenuSetTest, TheCharacterPageRunsFromTheScriptedPad)
{
    ASSERT_TRUE(FileSystem::Mount("cdrom0:", new HostFolderDevice(DROVMARK_DISC_DIR, "cdrom0:"), false));
    std::vector<PadReading>& pad = mPad.mReadings;
    std::map<size_t, std::string> wanted;
    Idle(12);
    Press({12});
    Idle(20);
    pad.push_back(ScriptedPad::Holding({13}));
    Idle(20);
    Press({3});
    Idle(2);
    Press({3});
    // The first character's fade back out from where its fade-in had come (0.6 a second), then Yrsel's in.
    Idle(90);
    wanted[pad.size()] = "characters";
    Idle(2);
    Press({6});
    // The accept's second, then back on "Widgets" and on to "Main".
    Idle(60);
    Press({5});
    Idle(20);
    pad.push_back(ScriptedPad::Holding({13}));
    FrameCapture capture(mPad, wanted);
    RunMenu(6, &capture, true, true);
    EXPECT_EQ(mPad.mFrame, pad.size());
    EXPECT_EQ(capture.mTrace, "MainInit;MainEntry;WidgetsInit;WidgetsEntry;CharactersInit;CharactersEntry;Character "
                              "Yrsel valid;WidgetsEntry;MainEntry;");
    ASSERT_EQ(capture.mPictures.count("characters"), 1u);
    ExpectGolden("ui/testmenu_characters", capture.mPictures["characters"]);
    // The first music from the page's entry, then, from cross, the cross-fade to the second over half a second (both
    // at half a quarter second in), which plays on to the end.
    const std::vector<std::string>& streams = capture.mStreams;
    const auto first = std::find(streams.begin(), streams.end(), "MenuMusicA 1.00;");
    ASSERT_NE(first, streams.end());
    const auto fading =
        std::find_if(first, streams.end(), [](const std::string& s) { return s != "MenuMusicA 1.00;"; });
    ASSERT_GT(streams.end() - fading, 30);
    EXPECT_EQ(fading[0], "MenuMusicA 0.96;MenuMusicB 0.04;");
    EXPECT_EQ(fading[12], "MenuMusicA 0.48;MenuMusicB 0.52;");
    EXPECT_EQ(fading[24], "MenuMusicB 1.00;");
    EXPECT_EQ(streams.back(), "MenuMusicB 1.00;");
}

// The page's frame at full brightness, half and none: none is black all over (within the blend's rounding), half
// darkens every pixel to about half of its full-brightness value.
TEST_F(TestMenuSetTest, BrightnessDarkensTheWholePicture)
{
    FixedFrameTime listener(20);
    Counted<ZORMenu> menu(new ZORMenu);
    ASSERT_TRUE(menu->Begin(&listener, String("TestMenu")));
    const auto frameAt = [&](float brightness)
    {
        menu->mBrightness = brightness;
        (void)menu->RunFrame();
        HwRenderer::Get()->WaitForFrameShown();
        GsPicture picture;
        EXPECT_TRUE(GraphicsPath::Get().GetOutput().Compose(picture));
        return picture;
    };
    const GsPicture full = frameAt(1.0f);
    const GsPicture half = frameAt(0.5f);
    const GsPicture none = frameAt(0.0f);
    ASSERT_EQ(full.mRgba.size(), none.mRgba.size());
    ASSERT_EQ(full.mRgba.size(), half.mRgba.size());
    size_t lit = 0;
    for (size_t i = 0; i < full.mRgba.size(); i += 4)
    {
        for (size_t c = 0; c < 3; ++c)
        {
            // The blend of a fully opaque quad may round what was below to 1.
            EXPECT_LE(none.mRgba[i + c], full.mRgba[i + c] > 0 ? 1 : 0) << i / 4;
            EXPECT_NEAR(int(half.mRgba[i + c]), int(full.mRgba[i + c]) / 2, 2) << i / 4;
            lit += full.mRgba[i + c] > 0 ? 1 : 0;
        }
        if (HasFailure())
        {
            break;
        }
    }
    EXPECT_GT(lit, 1000u);
    menu->End();
}

// The character select of the set's level over a list of the four characters, on the set begun.
class TestMenuCharacters : public TestMenuSetTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mMenu->Begin(&mListener, String("TestMenu")));
        mList = mMenu->AddListBox(40, 120, 160, 100);
        mList->SetTextItems(String("Corwell;Kovra;Dace;Yrsel"), String(";"));
        mSelect = mMenu->AddCharacterSelect(mList);
        ASSERT_NE(mSelect, nullptr);
        ASSERT_EQ(mSelect->mEntries.GetCount(), 4);
    }
    void TearDown() override { mMenu->End(); }

    FixedFrameTime mListener{20};
    Counted<ZORMenu> mMenu{new ZORMenu};
    MenuListBox* mList = nullptr;
    MenuCharacterSelect* mSelect = nullptr;
};

// Every character wears the disc's head: one blend-shape part of four shapes (the lids, the smile, the frown), so one
// weight array of four, which each mood's animation fills by its time (looping over its length); Kovra, with exactly
// one array, can blink.
TEST_F(TestMenuCharacters, EachMoodWeightsTheHeadsShapes)
{
    for (int entry = 0; entry < 4; ++entry)
    {
        SCOPED_TRACE(entry);
        MenuCharacterSelectModel* model = mSelect->mEntries[entry].mModel.Get();
        const auto* mesh = RttiCast<MultiSkinnedMeshResource>(model->GetMesh());
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(mesh->GetParts().GetCount(), 1);
        const auto* shapes = RttiCast<SkinnedBlendShapeResource>(mesh->GetParts()[0]);
        ASSERT_NE(shapes, nullptr);
        EXPECT_EQ(shapes->GetShapes().GetCount(), 4);
        ASSERT_EQ(model->mBlendWeights.size(), 1u);
        EXPECT_EQ(model->mBlendWeights[0].size(), 4u);
    }
    struct Case
    {
        const char* mName;
        int mMood;
        float mSeconds;
        float mWeights[4];
    };
    using Mood = MenuCharacterSelectResource::Mood;
    const Case cases[] = {
        {"entering, half way", Mood::kEnter, 0.5f, {0.0f, 0.0f, 0.25f, 0.0f}},
        {"entering again after its second", Mood::kEnter, 1.5f, {0.0f, 0.0f, 0.25f, 0.0f}},
        {"idle, lids open", Mood::kIdle, 1.0f, {0.0f, 0.0f, 0.5f, 0.0f}},
        {"idle, lids shut", Mood::kIdle, 2.125f, {1.0f, 1.0f, 0.5f, 0.0f}},
        {"accepted", Mood::kAccept, 0.75f, {0.0f, 0.0f, 1.0f, 0.0f}},
        {"rejected, half way", Mood::kReject, 0.25f, {0.0f, 0.0f, 0.25f, 0.5f}},
        {"rejected", Mood::kReject, 0.75f, {0.0f, 0.0f, 0.0f, 1.0f}},
    };
    MenuCharacterSelectModel* corwell = mSelect->mEntries[0].mModel.Get();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        corwell->SetAnimState(c.mMood == Mood::kIdle ? Mood::kEnter : Mood::kIdle);
        corwell->SetAnimState(c.mMood);
        corwell->Update(c.mSeconds);
        for (int shape = 0; shape < 4; ++shape)
        {
            // The keys hold 256 steps.
            EXPECT_NEAR(corwell->mBlendWeights[0][size_t(shape)], c.mWeights[shape], 0.005f) << shape;
        }
    }
}

// The view draws the character without a walk of the world, which is where drawables take their lights: the shown
// character takes the view's lights itself (the widget's own light and its grey second colour), the hidden ones none.
TEST_F(TestMenuCharacters, TheShownCharacterTakesTheViewsLights)
{
    mSelect->Show();
    mSelect->Appear(0.0f);
    for (int frame = 0; frame < 3; ++frame)
    {
        (void)mMenu->RunFrame();
    }
    ASSERT_NE(mSelect->mLight.Get(), nullptr);
    for (int entry = 0; entry < 4; ++entry)
    {
        SCOPED_TRACE(entry);
        const LightingRecord& lights = mSelect->mEntries[entry].mModel->GetLightInfo();
        const bool lit = std::any_of(std::begin(lights.mAmbient), std::end(lights.mAmbient),
                                     [](uint32_t colour) { return (colour & 0xFFFFFFu) != 0; });
        EXPECT_EQ(lit, entry == mSelect->mCurrent);
    }
}

// The head's "Upper_Back" stands on the vertical axis under the head, and the view turns about it: the camera keeps its
// height and its distance from the axis, goes round it by the angle, and sees the pivot where it saw it unturned.
TEST_F(TestMenuCharacters, TheViewOrbitsAboutTheHeadsUpperBack)
{
    MenuCharacterSelectModel* model = mSelect->mEntries[mSelect->mCurrent].mModel.Get();
    model->Update(0.02f);
    Vector3 pivot;
    ASSERT_TRUE(model->FindBonePosition(String("Upper_Back"), pivot));
    EXPECT_NEAR(pivot.x, 0.0f, 1e-4f);
    EXPECT_NEAR(pivot.y, 0.0f, 1e-4f);
    EXPECT_NEAR(pivot.z, 1.25f, 1e-4f);
    // The head is in front of the default camera.
    const Matrix4x4 camera = mSelect->mDefaultCamera->GetLocalTransform();
    const Box& bounds = *model->GetLocalBounds();
    EXPECT_GT(bounds.mMax.z, 1.7f);
    const auto inView = [](const Matrix4x4& m, const Vector3& p)
    {
        const Vector3 d = p - m.GetTranslation();
        return Vector3(Vector3::Dot(d, m.GetRow3(0)), Vector3::Dot(d, m.GetRow3(1)), Vector3::Dot(d, m.GetRow3(2)));
    };
    const Vector3 seen = inView(camera, pivot);
    const Vector3 start = camera.GetTranslation() - pivot;
    const float radius = std::hypot(start.x, start.y);
    const float angles[] = {0.0f, MenuCharacterSelect::kMinTurn, MenuCharacterSelect::kMaxTurn, 0.5f};
    for (float angle : angles)
    {
        SCOPED_TRACE(angle);
        const Matrix4x4 turned = MenuCharacterSelect::OrbitAbout(camera, pivot, angle);
        const Vector3 at = turned.GetTranslation() - pivot;
        EXPECT_NEAR(at.z, start.z, 1e-4f);
        EXPECT_NEAR(std::hypot(at.x, at.y), radius, 1e-4f);
        float turn = std::atan2(at.y, at.x) - std::atan2(start.y, start.x);
        turn = std::remainder(turn, 6.2831853f);
        EXPECT_NEAR(std::fabs(turn), std::fabs(angle), 1e-4f);
        const Vector3 now = inView(turned, pivot);
        EXPECT_NEAR(now.x, seen.x, 1e-4f);
        EXPECT_NEAR(now.y, seen.y, 1e-4f);
        EXPECT_NEAR(now.z, seen.z, 1e-4f);
    }
}

// The view draws the head alone after the menu's own drawing composed its unlit programs: the head's lit pass still
// gets its lights, so the head stands out of the black the view was cleared to (it drew all black when its batches
// carried only the unlit constants, without the ambient cube).
TEST_F(TestMenuCharacters, TheShownHeadDrawsLit)
{
    mSelect->Show();
    mSelect->Appear(0.0f);
    for (int frame = 0; frame < 20; ++frame)
    {
        (void)mMenu->RunFrame();
    }
    HwRenderer::Get()->WaitForFrameShown();
    GsPicture picture;
    ASSERT_TRUE(GraphicsPath::Get().GetOutput().Compose(picture));
    // Right of the list, where only the head is drawn.
    size_t lit = 0;
    for (size_t i = 0; i < picture.mRgba.size(); i += 4)
    {
        const bool right = int(i / 4) % picture.mWidth >= 220;
        lit += right && picture.mRgba[i] + picture.mRgba[i + 1] + picture.mRgba[i + 2] > 60 ? 1 : 0;
    }
    EXPECT_GT(lit, 5000u);
}

} // namespace

namespace
{

// The strip's row: still at speed 0, through the strip in 10 s at speed 1 and round again; the added colour clamps.
TEST(ZORMenuBurn, TheStripRowRunsWithTheSpeedAndWraps)
{
    struct Case
    {
        double mSeconds;
        float mSpeed;
        float mRow;
    };
    const Case cases[] = {{0.0, 1.0f, 0.0f},   {5.0, 1.0f, 32.0f}, {10.0, 1.0f, 0.0f},
                          {12.5, 1.0f, 16.0f}, {7.0, 0.0f, 0.0f},  {2.5, 2.0f, 32.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mSeconds << " s at " << c.mSpeed);
        EXPECT_NEAR(ZORMenu::GetBurnRow(c.mSeconds, c.mSpeed, 64.0f), c.mRow, 1e-3f);
    }
    EXPECT_EQ(ZORMenu::GetBurnColour(0.0f).GetValue(), Colour(0, 0, 0, 255).GetValue());
    EXPECT_EQ(ZORMenu::GetBurnColour(-2.0f).GetValue(), Colour(0, 0, 0, 255).GetValue());
    EXPECT_EQ(ZORMenu::GetBurnColour(3.0f).GetValue(), Colour(255, 255, 255, 255).GetValue());
}

// The glow goes over the burning widgets only: with intensity 0 the frame is as without the pass, with 1 it lights
// around the burning rectangle and leaves the plain one's area as it was.
TEST_F(TestMenuSetTest, TheBurnGlowsOverTheBurningWidgetsOnly)
{
    FixedFrameTime listener(20);
    Counted<ZORMenu> menu(new ZORMenu);
    ASSERT_TRUE(menu->Begin(&listener, String("TestMenu")));
    menu->GetShownWidgets().Clear(true);
    menu->SetTypeface(menu->FindTypeface(String("TestMenu")));
    menu->SetStyleBurn(true);
    menu->mBrightness = 1.0f;
    for (const bool burn : {true, false})
    {
        menu->SetStyleBurn(burn);
        MenuRectangle* rectangle = menu->AddRectangle(200, burn ? 80 : 320, 112, 60);
        rectangle->SetVisibility(1.0f);
        rectangle->Show();
    }
    Texture* const strip = menu->mBurnTexture;
    ASSERT_NE(strip, nullptr);
    const auto frameWith = [&](Texture* texture, float intensity)
    {
        menu->mBurnTexture = texture;
        menu->SetBurnIntensity(intensity);
        // The picture shown is the frame before the last.
        (void)menu->RunFrame();
        (void)menu->RunFrame();
        HwRenderer::Get()->WaitForFrameShown();
        GsPicture picture;
        EXPECT_TRUE(GraphicsPath::Get().GetOutput().Compose(picture));
        return picture;
    };
    const GsPicture without = frameWith(nullptr, 1.0f);
    const int passes = menu->mBurnPasses;
    const GsPicture dark = frameWith(strip, 0.0f);
    const GsPicture lit = frameWith(strip, 1.0f);
    EXPECT_EQ(menu->mBurnPasses, passes + 4);
    ASSERT_EQ(without.mRgba.size(), lit.mRgba.size());
    ASSERT_EQ(without.mRgba.size(), dark.mRgba.size());
    size_t changedDark = 0;
    size_t changedNearBurning = 0;
    size_t changedNearPlain = 0;
    for (size_t i = 0; i < without.mRgba.size(); ++i)
    {
        changedDark += dark.mRgba[i] != without.mRgba[i] ? 1 : 0;
        const size_t y = i / 4 / size_t(without.mWidth);
        if (lit.mRgba[i] != without.mRgba[i])
        {
            (y < 200 ? changedNearBurning : changedNearPlain) += 1;
        }
    }
    EXPECT_EQ(changedDark, 0u);
    EXPECT_GT(changedNearBurning, 100u);
    EXPECT_EQ(changedNearPlain, 0u);
    menu->End();
}

} // namespace

// The controller page from the scripted pad, in the texts of the disc's "ControllerConfig" topic: the pad's picture
// with each button's function once the labels have faded in; circle goes back with the configuration sane; cross
// remaps, circle is captured and the drawer opens on it; start in the drawer keeps every binding and goes back.
TEST_F(TestMenuSetTest, TheControllerPageRemapsFromTheScriptedPadAndKeeps)
{
    const std::filesystem::path topic =
        std::filesystem::path(DROVMARK_SAMPLE_CACHE) / "../Localized/English/ControllerConfig/SimpleText.dat";
    std::ifstream in(topic, std::ios::binary);
    ASSERT_TRUE(in.good()) << topic;
    std::stringstream bytes;
    bytes << in.rdbuf();
    auto* appdir = new MemoryFileDevice("appdir:");
    ASSERT_TRUE(FileSystem::Mount("appdir:", appdir, false));
    appdir->SetFile("Localized/English/ControllerConfig/SimpleText.dat", bytes.str());
    Counted<GameSystem> application(RttiCast<GameSystem>(CreateApplication()));
    ASSERT_TRUE(application);
    SetApplication(application.Get());
    application->CreateLocalizer();
    QJLocalizer* localizer = application->GetLocalizer();
    EXPECT_NE(localizer, nullptr);
    if (localizer != nullptr)
    {
        localizer->SetLanguageName(String("English"));
        EXPECT_TRUE(localizer->LoadStrings(String("ControllerConfig")));
    }
    const MenuControllerConfig::ProfileSource previous = MenuControllerConfig::SetProfileSource(&Tester);
    std::vector<int32_t> before;
    for (int i = 0; i < ControllerBindings::kCount; ++i)
    {
        before.push_back(mProfile->GetBinding(i));
    }
    std::vector<PadReading>& pad = mPad.mReadings;
    std::map<size_t, std::string> wanted;
    // Down to "Other page", cross opens it, square the controller page, circle goes back from it and square opens it
    // again, its labels fading in over two seconds.
    Idle(11);
    Press({3});
    Press({6});
    Idle(11);
    Press({7});
    Idle(20);
    Press({5});
    Idle(20);
    Press({7});
    Idle(120);
    wanted[pad.size()] = "controller";
    Idle(2);
    // Cross starts the remap; circle pressed and let go opens the drawer on it; start keeps and the page goes back.
    Press({6});
    Idle(2);
    Press({5});
    Idle(30);
    wanted[pad.size()] = "controller_drawer";
    Idle(2);
    Press({13});
    Idle(50);
    Press({5});
    Idle(20);
    pad.push_back(ScriptedPad::Holding({13}));
    FrameCapture capture(mPad, wanted);
    RunMenu(6, &capture, true, true);
    (void)MenuControllerConfig::SetProfileSource(previous);
    SetApplication(nullptr);
    EXPECT_EQ(mPad.mFrame, pad.size());
    EXPECT_EQ(capture.mTrace,
              "MainInit;MainEntry;OtherInit;OtherEntry;ControllerInit;ControllerEntry;Sane;OtherEntry;ControllerEntry;"
              "OtherEntry;MainEntry;");
    for (int i = 0; i < ControllerBindings::kCount; ++i)
    {
        EXPECT_EQ(mProfile->GetBinding(i), before[size_t(i)]) << ControllerBindings::FunctionName(i).GetText();
    }
    for (const char* name : {"controller", "controller_drawer"})
    {
        SCOPED_TRACE(name);
        ASSERT_EQ(capture.mPictures.count(name), 1u);
        ExpectGolden((std::string("ui/testmenu_") + name).c_str(), capture.mPictures[name]);
    }
    for (const std::string& report : SystemReportCapture::Reports())
    {
        ADD_FAILURE() << report;
    }
}
