#include "game/system/GameSystem.h"

#include "collision/world/CollisionWorld.h"
#include "core/object/AttributeRecord.h"
#include "core/object/ClassDescriptor.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "entity/actor/Actor.h"
#include "entity/core/EntityManager.h"
#include "game/description/GamePlayInfo.h"
#include "game/description/PlayerEntry.h"
#include "game/profile/MemoryCardInterface.h"
#include "game/script/ScriptInterface.h"
#include "game/system/DeadObject.h"
#include "game/system/NetworkGameManagerService.h"
#include "game/system/SettingTypes.h"
#include "render/core/HwRenderer.h"
#include "render/text/Font.h"
#include "render/text/Typeface.h"
#include "render/texture/Texture.h"
#include "tests/game/LumpTestSupport.h"

#include <gtest/gtest.h>

namespace
{

class GameSystemTest : public LumpWorld
{
protected:
    GameSystemTest() : mApplication(CreateApplication()) {}

    Counted<GameSystem> mApplication;
};

// A network game manager whose answers the test sets.
class FakeNetworkGameManager : public NetworkGameManagerService
{
public:
    explicit FakeNetworkGameManager(bool host, int state = kLoopStatePlaying) : mHost(host), mState(state)
    {
        mPrevious = Install(this);
    }
    ~FakeNetworkGameManager() override { Install(mPrevious); }
    bool IsHost() override { return mHost; }
    int GetGameLoopState() override { return mState; }

private:
    bool mHost;
    int mState;
    NetworkGameManagerService* mPrevious = nullptr;
};

} // namespace

// The application object is the script interface, with the attributes' defaults in force: the constructor's
// subtitles-on is replaced by the default, and the setters of the video mode and aspect have run (the name they
// make is set, which the constructor leaves empty).
TEST_F(GameSystemTest, ANewApplicationObjectHasTheSettingsDefaults)
{
    ASSERT_NE(mApplication, nullptr);
    EXPECT_NE(RttiCast<ScriptInterface>(mApplication.Get()), nullptr);
    struct Case
    {
        const char* mName;
        const char* mText;
    };
    const Case cases[] = {
        {"Audio settings.SubTitles", "False"},
        {"Controller settings.Rumble enable", "True"},
        {"Audio settings.Music volume", "1"},
        {"Audio settings.Effects volume", "1"},
        {"Audio settings.Speech volume", "1"},
        {"Overrides.Friendly fire", "True"},
        {"Overrides.God mode", "False"},
        {"Overrides.Quit Game", "False"},
        {"Video settings.Video mode", "NTSC"},
        {"Video settings.Aspect", "4:3"},
        {"Audio settings.Speaker setup", "Stereo"},
        {"Damage modifiers.Player to enemy", "1000"},
        {"Damage modifiers.Enemy to enemy", "0.1"},
        {"Damage modifiers.Enemy to friendly", "1"},
        {"Damage modifiers.Friendly to friendly", "0.1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        String text;
        ASSERT_TRUE(mApplication->GetAttributeText(c.mName, text));
        EXPECT_EQ(std::string(text.GetText()).substr(0, std::string(c.mText).size()), c.mText);
    }
    EXPECT_EQ(std::string(mApplication->GetVideoModeName().GetText()), "NTSC");
    EXPECT_EQ(mApplication->GetClock().mStepCount, 1);
    EXPECT_EQ(mApplication->GetUpdateMask(), kUpdateEverything);
    // The display settings keep their defaults until the rasterizer starts.
    EXPECT_EQ(mApplication->GetDisplaySettings()->mWidth, 640);
    EXPECT_EQ(mApplication->GetDisplaySettings()->mHeight, 480);
}

// The application holds one reference to the default font however often it is asked, and gives it back when it
// goes.
TEST_F(GameSystemTest, TheDefaultFontIsHeldOnceAndGivenBack)
{
    Counted<Font> observer = Font::GetDefaultFont(gGlobalContext.mDatabase);
    ASSERT_NE(observer.Get(), nullptr);
    const int32_t before = observer->GetReferenceCount();
    EXPECT_EQ(mApplication->GetDefaultFont(), observer.Get());
    EXPECT_EQ(mApplication->GetDefaultFont(), observer.Get());
    EXPECT_EQ(observer->GetReferenceCount(), before + 1);
    mApplication.Reset();
    EXPECT_EQ(observer->GetReferenceCount(), before);
}

// The video mode and aspect are set by name; their setters keep the video mode's name and the menus' text scales,
// and the display itself changes only when the video mode is applied.
TEST_F(GameSystemTest, TheVideoModeAndAspectMakeTheNameAndOnlyApplyingChangesTheDisplay)
{
    ASSERT_TRUE(mApplication->SetAttributeText("Video settings.Video mode", String("pal")));
    EXPECT_EQ(mApplication->GetVideoMode(), kVideoModePal);
    EXPECT_EQ(std::string(mApplication->GetVideoModeName().GetText()), "PAL");
    ASSERT_TRUE(mApplication->SetAttributeText("Video settings.Aspect", String("16:9")));
    EXPECT_EQ(std::string(mApplication->GetVideoModeName().GetText()), "PAL_Wide");
    EXPECT_FLOAT_EQ(mApplication->GetMenuTextScaleY(), 1.1428571f);
    EXPECT_FLOAT_EQ(mApplication->GetMenuTextScaleX(), 1.1428571f * 1.3333334f);
    EXPECT_EQ(mApplication->GetDisplaySettings()->mHeight, 480);

    // A text that names no aspect changes nothing.
    EXPECT_FALSE(mApplication->SetAttributeText("Video settings.Aspect", String("21:9")));
    EXPECT_EQ(mApplication->GetAspect(), kAspect16By9);

    mApplication->ApplyVideoMode();
    EXPECT_EQ(mApplication->GetDisplaySettings()->mHeight, 512);
    EXPECT_EQ(mApplication->GetDisplaySettings()->mVideoMode, 0);
    ASSERT_TRUE(mApplication->SetAttributeText("Video settings.Video mode", String("NTSC")));
    EXPECT_EQ(std::string(mApplication->GetVideoModeName().GetText()), "NTSC_Wide");
    mApplication->ApplyVideoMode();
    EXPECT_EQ(mApplication->GetDisplaySettings()->mHeight, 448);
    EXPECT_EQ(mApplication->GetDisplaySettings()->mVideoMode, 1);
}

// The three enumerated settings read any letter case, write one form, and refuse anything else without writing.
TEST(SettingTypes, TextsConvertBothWaysAndOthersAreRefused)
{
    struct Case
    {
        bool (*mParse)(const String&, int32_t&);
        bool (*mPrint)(int32_t, String&);
        const char* mText;
        bool mParses;
        int32_t mValue;
        const char* mPrinted;
    };
    const Case cases[] = {
        {ParseVideoMode, VideoModeToText, "PAL", true, 1, "PAL"},
        {ParseVideoMode, VideoModeToText, "ntsc", true, 0, "NTSC"},
        {ParseVideoMode, VideoModeToText, "SECAM", false, 7, nullptr},
        {ParseAspect, AspectToText, "4:3", true, 0, "4:3"},
        {ParseAspect, AspectToText, "16:9", true, 1, "16:9"},
        {ParseAspect, AspectToText, "16:10", false, 7, nullptr},
        {ParseSpeakerSetup, SpeakerSetupToText, "MONO", true, 1, "Mono"},
        {ParseSpeakerSetup, SpeakerSetupToText, "stereo", true, 0, "Stereo"},
        {ParseSpeakerSetup, SpeakerSetupToText, "", false, 7, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mText);
        int32_t value = 7;
        EXPECT_EQ(c.mParse(String(c.mText), value), c.mParses);
        EXPECT_EQ(value, c.mValue);
        String text("unchanged");
        EXPECT_EQ(c.mPrint(value, text), c.mParses);
        EXPECT_EQ(std::string(text.GetText()), c.mParses ? c.mPrinted : "unchanged");
    }
}

// The speaker setup of no object is its default, written as a word; the three types have their own codes.
TEST_F(GameSystemTest, TheEnumeratedAttributesHaveTheirCodesAndDefaults)
{
    struct Case
    {
        const char* mName;
        const char (&mCode)[5];
        const char* mDefault;
    };
    const Case cases[] = {
        {"Video settings.Video mode", "VMDE", "NTSC"},
        {"Video settings.Aspect", "VSPT", "4:3"},
        {"Audio settings.Speaker setup", "SSTP", "Stereo"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        AttributeRecord* record = mApplication->FindAttribute(c.mName);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->GetTypeCode(), MakeTypeCode(c.mCode));
        String text;
        EXPECT_TRUE(record->ToText(nullptr, text));
        EXPECT_EQ(std::string(text.GetText()), c.mDefault);
    }
}

TEST_F(GameSystemTest, TheScreenOffsetsFollowTheVideoMode)
{
    EXPECT_FLOAT_EQ(mApplication->GetDefaultScreenOffsets().mX, 15.0f);
    EXPECT_FLOAT_EQ(mApplication->GetDefaultScreenOffsets().mY, 2.0f);
    ASSERT_TRUE(mApplication->SetAttributeText("Video settings.Video mode", String("PAL")));
    EXPECT_FLOAT_EQ(mApplication->GetDefaultScreenOffsets().mX, 50.0f);
    EXPECT_FLOAT_EQ(mApplication->GetDefaultScreenOffsets().mY, 25.0f);
    EXPECT_FLOAT_EQ(mApplication->GetScreenOffset(1).mX, 50.0f);
    EXPECT_FLOAT_EQ(mApplication->GetScreenOffset(0).mY, 2.0f);
}

// Start builds the world and looks its managers up; Reset takes it down and forgets every manager, the reverb-zone,
// ambient-zone and render-zone managers too, which would otherwise point into the deleted database.
TEST_F(GameSystemTest, StartBuildsTheWorldAndResetForgetsEveryManager)
{
    mApplication->Start();
    ObjectDatabase* world = mApplication->GetWorldDatabase();
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(gGlobalContext.mDatabase, world);
    EXPECT_NE(gGlobalContext.mVisibilitySystem, nullptr);
    EXPECT_NE(gGlobalContext.mRenderQueue, nullptr);
    EXPECT_NE(gGlobalContext.mStreamingManager, nullptr);
    EXPECT_NE(mApplication->GetCollisionWorld(), nullptr);
    EXPECT_EQ(gGlobalContext.mCollisionInterface, static_cast<CollisionInterface*>(mApplication->GetCollisionWorld()));
    EXPECT_NE(mApplication->GetEntityManager(), nullptr);
    EXPECT_NE(mApplication->GetSoundManager(), nullptr);
    EXPECT_NE(mApplication->GetReverbZoneManager(), nullptr);
    EXPECT_NE(mApplication->GetTextureManager(), nullptr);
    EXPECT_NE(mApplication->GetRenderZoneManager(), nullptr);
    int32_t size = 0;
    EXPECT_TRUE(
        mApplication->GetTextureManager()->GetAttributeValue("General.Maximum texture size", &size, kTypeCodeInt));
    EXPECT_EQ(size, 2048);

    mApplication->Reset();
    EXPECT_EQ(mApplication->GetWorldDatabase(), nullptr);
    EXPECT_EQ(gGlobalContext.mDatabase, nullptr);
    EXPECT_EQ(gGlobalContext.mVisibilitySystem, nullptr);
    EXPECT_EQ(gGlobalContext.mRenderQueue, nullptr);
    EXPECT_EQ(gGlobalContext.mStreamingManager, nullptr);
    EXPECT_EQ(gGlobalContext.mCollisionInterface, nullptr);
    EXPECT_EQ(mApplication->GetCollisionWorld(), nullptr);
    EXPECT_EQ(mApplication->GetEntityManager(), nullptr);
    EXPECT_EQ(mApplication->GetSoundManager(), nullptr);
    EXPECT_EQ(mApplication->GetTextureManager(), nullptr);
    EXPECT_EQ(mApplication->GetReverbZoneManager(), nullptr);
    EXPECT_EQ(mApplication->GetRenderZoneManager(), nullptr);
}

// What ReadUserSettings makes outlives the world: the game description is in no database and survives a Reset;
// the dead object is made once per call and is the world's.
TEST_F(GameSystemTest, TheGameDescriptionOutlivesTheWorld)
{
    mApplication->Start();
    ASSERT_TRUE(mApplication->ReadUserSettings());
    GamePlayInfo* game = mApplication->GetGamePlayInfo();
    ASSERT_NE(game, nullptr);
    ASSERT_NE(mApplication->GetDeadObject(), nullptr);
    EXPECT_TRUE(mApplication->GetWorldDatabase()->Contains(mApplication->GetDeadObject()));
    ASSERT_NE(mApplication->GetScriptMessageQueue(), nullptr);
    mApplication->Start();
    EXPECT_EQ(mApplication->GetGamePlayInfo(), game);
    ASSERT_TRUE(mApplication->ReadUserSettings());
    EXPECT_EQ(mApplication->GetGamePlayInfo(), game);
}

// The entries outlive the world but its actors do not: between games a player at a pad keeps its entry without actor
// and view, and a bot's entry goes (the next game makes its bots afresh), last to first.
TEST_F(GameSystemTest, ResetKeepsThePadPlayersWithoutTheirActorsAndRemovesTheBots)
{
    for (int game = 0; game < 2; ++game)
    {
        SCOPED_TRACE(game);
        mApplication->Start();
        ASSERT_TRUE(mApplication->ReadUserSettings());
        GamePlayInfo* info = mApplication->GetGamePlayInfo();
        info->SetNrOfPlayers(0);
        struct Entry
        {
            const char* mControl;
            int32_t mJoystick;
        };
        const Entry entries[] = {{"AI", -1}, {"Human", 0}, {"AI", -1}, {"Human", 1}, {"AI", -1}};
        for (const Entry& e : entries)
        {
            AddToDatabaseInitCallback callback(mApplication->GetWorldDatabase());
            auto* actor = RttiCast<Actor>(ClassRegistry::CreateObject(&Actor::StaticClassDescriptor, callback));
            ASSERT_NE(actor, nullptr);
            (void)info->AddPlayer(String("Character"), String("UCF"), String(e.mControl), actor, nullptr, e.mJoystick);
        }
        mApplication->Reset();
        ASSERT_EQ(info->GetNrOfPlayers(), 2);
        for (int32_t index = 0; index < 2; ++index)
        {
            const PlayerEntry* entry = info->GetPlayer(index);
            EXPECT_EQ(entry->mControlType, String("Human"));
            EXPECT_EQ(entry->mActor.Get(), nullptr);
            EXPECT_EQ(entry->mView.Get(), nullptr);
        }
        EXPECT_EQ(info->GetPlayer(0)->mJoystick + info->GetPlayer(1)->mJoystick, 1);
    }
}

// The scripts' memory-card interface is made with the game description and, like it, lives through every Reset.
TEST_F(GameSystemTest, TheMemoryCardInterfaceIsMadeOnceAndOutlivesTheWorld)
{
    mApplication->Start();
    ASSERT_TRUE(mApplication->ReadUserSettings());
    CoreObject* cards = mApplication->GetMemoryCardInterface();
    ASSERT_NE(RttiCast<MemoryCardInterface>(cards), nullptr);
    EXPECT_FALSE(mApplication->GetWorldDatabase()->Contains(cards));
    mApplication->Start();
    ASSERT_TRUE(mApplication->ReadUserSettings());
    EXPECT_EQ(mApplication->GetMemoryCardInterface(), cards);
}

// The authority: a game played alone, or one without a network game manager, is always this console's; only a
// network game asks the manager. (It read the manager's first byte: a crash without one, never true alone.)
TEST_F(GameSystemTest, AuthorityIsTheConsolesAloneOrWithoutAManager)
{
    SetApplication(mApplication.Get());
    mApplication->Start();
    ASSERT_TRUE(mApplication->ReadUserSettings());
    GamePlayInfo* game = mApplication->GetGamePlayInfo();
    EXPECT_TRUE(IsAuthoritative());
    {
        FakeNetworkGameManager network(false);
        EXPECT_TRUE(IsAuthoritative());
        game->SetGameType(kGameTypeJoined);
        EXPECT_FALSE(IsAuthoritative());
    }
    {
        FakeNetworkGameManager network(true);
        EXPECT_TRUE(IsAuthoritative());
    }
    EXPECT_TRUE(IsAuthoritative());
    SetApplication(nullptr);
    EXPECT_TRUE(IsAuthoritative());
}

// The share of the loading bar each lump fills follows the lumps' sizes; with nothing to load the bar stays put
// instead of dividing 0 by 0.
TEST(GameSystemBar, EachLumpFillsItsShareOfTheBarAndNothingToLoadLeavesItAlone)
{
    struct Case
    {
        int64_t mBefore;
        int64_t mSize;
        int64_t mTotal;
        float mStart;
        float mEnd;
    };
    const Case cases[] = {
        {0, 100, 400, 0.0f, 0.075f},
        {100, 300, 400, 0.075f, 0.3f},
        {0, 0, 0, 0.0f, 0.0f},
        {0, 0, -1, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mTotal);
        const GameSystem::LoadingBarRange range = GameSystem::GetLumpBarRange(c.mBefore, c.mSize, c.mTotal);
        EXPECT_FLOAT_EQ(range.mStart, c.mStart);
        EXPECT_FLOAT_EQ(range.mEnd, c.mEnd);
    }
}

// The resource pool gets the free memory less 4 MB, but never less than 1 MB: with little free memory the size would
// be negative (and wrap as a size). The clamp is reported.
TEST_F(GameSystemTest, TheResourcePoolIsNeverGivenLessThanItsMinimum)
{
    EXPECT_EQ(GameSystem::GetResourcePoolBytes(24 << 20), int64_t(20) << 20);
    EXPECT_TRUE(mReports.Reports().empty());
    EXPECT_EQ(GameSystem::GetResourcePoolBytes(3 << 20), int64_t(1) << 20);
    EXPECT_TRUE(SystemReportCapture::Contains("the resource pool is given 1048576 bytes"));
}

// The first Start takes the dialogs' typefaces and textures from the system lump, the dialog typeface's "normal"
// style becoming the default text style; once it is set, later Starts leave the lump alone. What the lump lacks stays
// null.
TEST_F(GameSystemTest, TheSystemLumpIsReadUntilItGaveTheDefaultStyle)
{
    using namespace CoreFileType;
    CoreFileWriter writer;
    writer.AddRecord("TypefaceStyle")
        .AddEntry("General.Name", Code("STR "), kText)
        .AddObject(1)
        .Set("General.Name", CoreFileValue::Text("normal"));
    writer.AddRecord("Typeface")
        .AddEntry("General.Name", Code("STR "), kText)
        .AddEntry("General.Styles", kResourceReferenceList, SizeWord(4, 4))
        .AddObject(2)
        .Set("General.Name", CoreFileValue::Text("DialogBox"))
        .Set("General.Styles", CoreFileValue::References({CoreFileReference::Local(1)}));
    writer.AddRecord("Texture")
        .AddEntry("General.Name", Code("STR "), kText)
        .AddObject(3)
        .Set("General.Name", CoreFileValue::Text("headseticon"));
    std::string lump;
    std::string error;
    ASSERT_TRUE(writer.Build(lump, error)) << error;
    SetLump("Custom", "SystemOnline", lump);

    mApplication->Start();
    ASSERT_NE(mApplication->GetDefaultTextStyle(), nullptr);
    EXPECT_EQ(std::string(mApplication->GetDefaultTextStyle()->GetName().GetText()), "normal");
    ASSERT_NE(mApplication->GetHeadsetIcon(), nullptr);
    EXPECT_EQ(mApplication->GetKeyboardTexture(), nullptr);
    TypefaceStyle* style = mApplication->GetDefaultTextStyle();
    Texture* icon = mApplication->GetHeadsetIcon();

    // Another system lump is not read: the objects of the first stay.
    SetLump("Custom", "SystemOnline", std::string("not an object file"));
    mApplication->Start();
    EXPECT_EQ(mApplication->GetDefaultTextStyle(), style);
    EXPECT_EQ(mApplication->GetHeadsetIcon(), icon);
}

// The two memory-card devices are mounted for the scripts (each replacing a mount of its name) and unmounted again.
TEST_F(GameSystemTest, TheMemoryCardDevicesComeAndGo)
{
    mApplication->RegisterMemoryCardDevices();
    mApplication->RegisterMemoryCardDevices();
    EXPECT_NE(FileSystem::FindDevice(String("mc00:")), nullptr);
    EXPECT_NE(FileSystem::FindDevice(String("mc10:")), nullptr);
    mApplication->UnregisterMemoryCardDevices();
    EXPECT_EQ(FileSystem::FindDevice(String("mc00:")), nullptr);
    EXPECT_EQ(FileSystem::FindDevice(String("mc10:")), nullptr);
}
