/*
 * Plays whole menu sets from first page to end and checks what they leave behind. The fixture
 * builds what the sets need in a fixed order and gives ZORMenu a pad and a keyboard; RunMenu then
 * works through these and the listener until the set ends. The pad picks its moment from the page
 * name, LobbyProgress and the lobby's dialog, and types by filling coming frames of the keyboard.
 * The listener passes menu events on to the lobby interface and gathers its results before it
 * passes on the end. Progress, clock, region and mounts are global, so TearDown resets them.
 */
#include "online/menus/NetworkStateMachineToMenuInterface.h"

#include "base/files/FileSystem.h"
#include "base/system/ApplicationVersion.h"
#include "core/object/ClassRegistry.h"
#include "core/object/ResourceLocator.h"
#include "core/script/CoreScript.h"
#include "entity/control/PadKeys.h"
#include "game/description/GamePlayInfo.h"
#include "game/system/GameSystem.h"
#include "game/text/QJLocalizer.h"
#include "host/talvex/TalvexLobbyClient.h"
#include "online/OnlineLibrary.h"
#include "online/lobby/NetworkStateMachine.h"
#include "online/menus/LobbyProgress.h"
#include "online/menus/MenuScriptFunctions.h"
#include "online/records/DrovmarkGameSettings.h"
#include "online/records/PersistentScriptGlobals.h"
#include "sound/UsbKeyboard.h"
#include "tests/online/menus/AnsweringPad.h"
#include "tests/online/menus/OnlineTexts.h"
#include "tests/online/session/QuietNetworkSystem.h"
#include "tests/support/MemoryFileDevice.h"
#include "tests/support/RecordingPadServices.h"
#include "tests/support/TalvexServerRig.h"
#include "ui/menu/DialogBox.h"
#include "ui/menu/ZORMenu.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// The sample disc's "Online" menu set run as the session loop runs it, through RunMenu with the lobby interface as its
// listener, from a scripted pad and keyboard against talvexd on a free loopback port: the account's name and password
// typed on the on-screen keyboard, the universes listed, the login creating the account, the games and players
// listed, a game created. The set's own transcript of the lobby's calls is checked against tests/data.
namespace
{

const char* const kPassword = "correct-horse-9";

// A keyboard whose key presses are given frame by frame.
class TypingKeyboard : public KeyboardDevice
{
public:
    void Reset() override {}
    // One call is one frame. Past the last scripted frame the list is empty, so the keyboard goes
    // quiet instead of reading beyond mFrames. Events that nobody read in the frame before are
    // lost here.
    void Update() override
    {
        mCurrent = mFrame < mFrames.size() ? mFrames[mFrame] : std::vector<KeyEvent>{};
        ++mFrame;
        mNext = 0;
    }
    bool AnyKeyDown() const override { return false; }
    bool IsKeyDown(int) const override { return false; }
    bool IsAltDown() const override { return false; }
    bool IsCtrlDown() const override { return false; }
    bool IsShiftDown() const override { return false; }
    // Starts the frame's events again from the first. The pointers given out lead into mCurrent
    // and hold only until the next Update.
    const KeyEvent* FirstEvent() override
    {
        mNext = 0;
        return NextEvent();
    }
    const KeyEvent* NextEvent() override { return mNext < mCurrent.size() ? &mCurrent[mNext++] : nullptr; }

    // Indexed by frame number: mFrames[mFrame] is what the next Update will deliver. The pad
    // extends this while the menu runs.
    std::vector<std::vector<KeyEvent>> mFrames;
    std::vector<KeyEvent> mCurrent;
    size_t mFrame = 0;
    size_t mNext = 0;
};

// One press of the scripted pad: on the page named, once it has run some frames with no panel open and the lobby's
// progress is the one awaited (any when negative), the key is pressed for a frame; a text is then typed on the
// keyboard that the press opened, and cross accepts it.
struct PadStep
{
    const char* page;
    int key;
    const char* text;
    int32_t progress;
};

// The set's pad: it answers the lobby's panels as AnsweringPad does, and otherwise plays its steps in order.
class OnlineMenuPad : public AnsweringPad
{
public:
    static constexpr int kQuietFrames = 8;

    // Each frame takes one of four ways, in this order: a panel of the lobby, a text being typed,
    // a step whose conditions do not hold, a step counting down to its press. Apart from the
    // panel's way, the reading is cleared first, so a key is down for one frame and released in
    // the next.
    bool Update(PadReading* out) override
    {
        // Checked before the phase, so that a panel is answered even in the middle of typing. The
        // count starts again at 0, and the frames before the next press are counted from the
        // panel's closing.
        if (mLobby->IsDialogShown())
        {
            mQuiet = 0;
            return AnsweringPad::Update(out);
        }
        *out = PadReading{};
        if (mPhase == kTyping)
        {
            // Counts from the press that opened the keyboard. Cross goes out in the eighth frame,
            // while the text is delivered in the keyboard's third, so with both devices updated
            // once a frame the text is in before it is accepted.
            if (++mQuiet == kQuietFrames)
            {
                *out = ScriptedPad::Make(0, 0, 0, 0, {PadKeys::kCross});
                mPhase = kWaiting;
                // Starting from -8 instead of 0 makes the next press wait for sixteen matching
                // frames rather than eight, which leaves time after the on-screen keyboard has
                // been accepted. A frame that does not match sets the count to 0 and ends this
                // longer wait.
                mQuiet = -kQuietFrames;
                ++mStep;
            }
            return true;
        }
        // The order of the tests matters: the end of the steps comes first, so mSteps[mStep] is
        // not read past its end, and the current menu is checked before its page name is read.
        // Once the steps are used up the pad gives empty readings, so a set has to end through its
        // last press.
        if (mStep >= mSteps.size() || ZORMenu::Current == nullptr ||
            mSteps[mStep].page != std::string(ZORMenu::Current->mCurrentPage.mName.GetText()) ||
            (mSteps[mStep].progress >= 0 && LobbyProgress != mSteps[mStep].progress))
        {
            mQuiet = 0;
            return true;
        }
        // The frames must follow each other without a break: counting from 0, seven pass with an
        // empty reading and the eighth presses the key. One frame on another page, or with another
        // progress, starts the count over.
        if (++mQuiet < kQuietFrames)
        {
            return true;
        }
        const PadStep& step = mSteps[mStep];
        *out = ScriptedPad::Make(0, 0, 0, 0, {step.key});
        mQuiet = 0;
        if (step.text != nullptr)
        {
            // mStep stays where it is until cross is sent, so a typed step counts as done only
            // when its text has been accepted. Page and progress are not looked at in between.
            mPhase = kTyping;
            // Two empty frames come before the text, and all its characters share one frame. With
            // mFrame at 40 the list grows to 43 entries: 40 and 41 stay empty and 42 holds the
            // text.
            mKeyboard->mFrames.resize(mKeyboard->mFrame + 3);
            for (const char* c = step.text; *c != 0; ++c)
            {
                mKeyboard->mFrames.back().push_back(KeyEvent{0, int8_t(*c), 1, 0, 0});
            }
        }
        else
        {
            ++mStep;
        }
        return true;
    }

    std::vector<PadStep> mSteps;
    // Counts the finished steps. The tests compare it with the number of steps to see that the set
    // did not end early.
    size_t mStep = 0;
    // The pad owns neither pointer. mLobby is read in every Update and must be set before the menu
    // runs; mKeyboard is needed only for steps with a text.
    TypingKeyboard* mKeyboard = nullptr;
    const NetworkStateMachineToMenuInterface* mLobby = nullptr;

private:
    enum Phase
    {
        kWaiting,
        kTyping
    };
    Phase mPhase = kWaiting;
    int mQuiet = 0;
};

// Hands the menu's events to the lobby interface, and keeps the set's transcript when the set ends.
class TranscriptListener : public MenuListener
{
public:
    explicit TranscriptListener(NetworkStateMachineToMenuInterface& lobby) : mLobby(lobby) {}
    // The menu's clock gets the same frozen state and delta of 31 that SetUp gives the interface's
    // own clock, so neither follows the real time.
    void OnMenuBegin(int& updateMask, Array<Counted<CoreObject>>& objects) override
    {
        ZORMenu::Current->mClock.mFrozen = true;
        ZORMenu::Current->mClock.mDelta = 31;
        // The lobby interface calls functions of the set's script, so it gets the script before
        // its own OnMenuBegin runs.
        mLobby.mScript = mScript;
        mLobby.OnMenuBegin(updateMask, objects);
    }
    void OnMenuInitialized(int& updateMask, Array<Counted<CoreObject>>& objects) override
    {
        mLobby.OnMenuInitialized(updateMask, objects);
    }
    void OnBeforeFrame(int& updateMask) override { mLobby.OnBeforeFrame(updateMask); }
    void OnAfterFrame(int& updateMask) override { mLobby.OnAfterFrame(updateMask); }
    // All questions to the script are asked before the end is passed on to the lobby interface.
    // Each way out still calls its OnMenuEnd once.
    void OnMenuEnd(int& updateMask) override
    {
        if (mScript == nullptr)
        {
            // The tests expect mMissing to be empty, so this text makes a set without a script
            // fail there instead of passing with nothing checked.
            mMissing = "the set's script";
            mLobby.OnMenuEnd(updateMask);
            return;
        }
        for (const char* function : kLobbyFunctions)
        {
            if (!mScript->GetContext().HasFunction(function))
            {
                mMissing += std::string(function) + " ";
            }
        }
        const char* transcript = nullptr;
        EXPECT_TRUE(mScript->GetContext().CallFunctionWithResult("GetTranscript", 's', &transcript));
        // Copied into a std::string, because the listener is read after RunMenu has returned, when
        // the script's own text need not exist any more.
        mTranscript = transcript != nullptr ? transcript : "";
        mLobby.OnMenuEnd(updateMask);
    }

    NetworkStateMachineToMenuInterface& mLobby;
    std::string mTranscript;
    std::string mMissing;
    // OnMenuEnd checks just the names in this list. A function that the lobby newly calls has to
    // be added here, or a set that lacks it goes unnoticed.
    static constexpr const char* kLobbyFunctions[] = {MenuScriptFunction::kClearNetworkConfigs,
                                                      MenuScriptFunction::kAddNetworkConfig,
                                                      MenuScriptFunction::kSwitchToNetworkInit,
                                                      MenuScriptFunction::kSetPolicy,
                                                      MenuScriptFunction::kClearInvitationList,
                                                      MenuScriptFunction::kClearUniverses,
                                                      MenuScriptFunction::kAddUniverse,
                                                      MenuScriptFunction::kSetUniverseListNews,
                                                      MenuScriptFunction::kClearAllNews,
                                                      MenuScriptFunction::kAddDrovmarkNews,
                                                      MenuScriptFunction::kAddUniverseNews,
                                                      MenuScriptFunction::kNewsReceived,
                                                      MenuScriptFunction::kAddChatChannel,
                                                      MenuScriptFunction::kUpdateChatChannel,
                                                      MenuScriptFunction::kRemoveChatChannel,
                                                      MenuScriptFunction::kChannelsRetrieved,
                                                      MenuScriptFunction::kChatMessageCount,
                                                      MenuScriptFunction::kChatMessageReceived,
                                                      MenuScriptFunction::kSetGame,
                                                      MenuScriptFunction::kGamesFiltered,
                                                      MenuScriptFunction::kUpdateGameInfoSucceeded,
                                                      MenuScriptFunction::kUpdateGameInfoFailed,
                                                      MenuScriptFunction::kGetModeScript,
                                                      MenuScriptFunction::kGetLevelFile,
                                                      MenuScriptFunction::kGetMissionScript,
                                                      MenuScriptFunction::kSetGamePlayer,
                                                      MenuScriptFunction::kRetrieveGamePlayersSucceeded,
                                                      MenuScriptFunction::kRetrieveGamePlayersFailed,
                                                      MenuScriptFunction::kAddLobbyPlayer,
                                                      MenuScriptFunction::kUpdateLobbyPlayer,
                                                      MenuScriptFunction::kRemoveLobbyPlayer,
                                                      MenuScriptFunction::kRetrievePlayersSucceeded,
                                                      MenuScriptFunction::kAddToBuddyListRequest,
                                                      MenuScriptFunction::kAddBuddy,
                                                      MenuScriptFunction::kUpdateBuddy,
                                                      MenuScriptFunction::kRemoveBuddy,
                                                      MenuScriptFunction::kOnlineBuddy,
                                                      MenuScriptFunction::kOfflineBuddy,
                                                      MenuScriptFunction::kGameInvitationReceived};
};

// Read as binary, so that line ends are not translated and the transcript is compared byte for
// byte. EXPECT is used since ASSERT cannot return from a function with a result: a file that does
// not open marks the test failed and gives an empty string.
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// GoogleTest makes a new fixture for each test, but much of what SetUp changes is global and would
// reach the next test. TearDown also runs after an ASSERT has ended SetUp early, so its steps must
// bear members that are still null.
class OnlineMenuSetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        NetworkStateMachine::Init();
        RegisterOnline();
        const auto start = std::chrono::steady_clock::now();
        // The time begins near 100 seconds and runs on with the steady clock, which a change of
        // the system's time does not move. start is captured by value because the function is used
        // long after SetUp has returned.
        NetworkStateMachine::SetClock(
            [start]
            { return 100.0f + std::chrono::duration<float>(std::chrono::steady_clock::now() - start).count(); });
        mRegion = gApplicationVersion.mRegion;
        gApplicationVersion.mRegion = 1;
        // The set's lumps and fonts as the data build left them, and the lumps a game's options name.
        mCacheRoot = ResourceLocator::GetGlobal().GetCacheRoot();
        mDevice = new MemoryFileDevice("cache:");
        ASSERT_TRUE(FileSystem::Mount("cache:", mDevice, false));
        ResourceLocator::GetGlobal().SetCacheRoot("cache:");
        const std::filesystem::path cache(DROVMARK_SAMPLE_CACHE);
        for (const char* file :
             {"Lumps/MenuScript.Online.core", "Lumps/Menu.Online.core", "Lumps/MenuScript.IngameLobby.core",
              "Lumps/Menu.IngameLobby.core", "Lumps/MenuScript.InGameNetworkError.core",
              "Lumps/Menu.InGameNetworkError.core", "Fonts/sans16.ctx", "Fonts/buttons.ctx"})
        {
            mDevice->SetFile(file, ReadFile(cache / file));
        }
        for (const char* file :
             {"Lumps/Level.Sample.core", "Lumps/GameMode.Domination.core", "Lumps/Mission.Sample.core"})
        {
            mDevice->SetFile(file, "x");
        }
        mApplication = Counted<GameSystem>(CreateApplication());
        SetApplication(mApplication.Get());
        mApplication->Start();
        (void)mApplication->ReadUserSettings();
        ASSERT_NE(mApplication->GetGamePlayInfo(), nullptr);
        // mTexts is set only if "appdir:" was not mounted yet and the helper mounted a device of
        // its own. TearDown takes that as the sign that it has to unmount it.
        LoadOnlineTexts(*mApplication, mTexts);
        mApplication->GetGamePlayInfo()->SetNrOfPlayers(1);
        TalvexLobbyContent content;
        content.mPolicy[0] = {"Be kind."};
        content.mPolicy[1] = {"Play fair."};
        content.mChannels = {{11, "Main"}};
        content.mUniverses = {{"Loop", "first", "one", 1, 2, 3, 4}};
        content.mUniverseNews = {"One universe"};
        mRig = std::make_unique<TalvexServerRig>(std::set<uint32_t>{7}, nullptr, ":memory:", content);
        ASSERT_TRUE(mRig->Started());
        mPrevious = TalvexSetLobbyLibrary(&mClient);
        SendCreateInitCallback createAlone(nullptr);
        mInterface.Reset(RttiCast<NetworkStateMachineToMenuInterface>(
            ClassRegistry::CreateObject(&NetworkStateMachineToMenuInterface::StaticClassDescriptor, createAlone)));
        ASSERT_TRUE(mInterface);
        mInterface->mClock.mFrozen = true;
        mInterface->mClock.mDelta = 31;
        // The pad, the keyboard and the interface are tied together before ZORMenu gets the
        // devices, since the pad's Update follows these pointers without a check.
        mPad.mDialog = &mInterface->GetDialog();
        mPad.mKeyboard = &mKeyboard;
        mPad.mLobby = mInterface.Get();
        ZORMenu::SetInputDevices(&mPad, &mKeyboard);
        // The session loop brought the adaptor and the lobby client up before the menus.
        LobbyProgress = LobbyCode::kLobbyStartPending;
        // Progress was set to pending first, so that the wait below has something to wait for. If
        // the start fails, the ASSERT on the final progress stops the test before a menu runs.
        NetworkStateMachine::GetInstance().AddState(std::make_unique<LobbyStartUpState>(mInterface.Get()));
        mInterface->WaitWhilePending(LobbyCode::kLobbyStartPending);
        ASSERT_EQ(LobbyProgress, LobbyCode::kLobbyStarted);
        PersistentScriptGlobals* globals = mInterface->GetGlobals();
        ASSERT_NE(globals, nullptr);
        globals->SetInt(String("NETWORK_READY"), 1);
        // The rig's port is known only once it has started, so it reaches the set's scripts
        // through a global, written as text.
        globals->SetString(String("LOBBY_PORT"), String(std::to_string(mRig->Port()).c_str()));
    }
    void TearDown() override
    {
        // The devices are members of the fixture and are destroyed with it, so ZORMenu must drop
        // its pointers to them.
        ZORMenu::SetInputDevices(nullptr, nullptr);
        // What uses a thing goes before the thing itself: the interface before the state machine,
        // the client before the library pointer is put back, and the server last.
        mInterface = nullptr;
        NetworkStateMachine::GetInstance().Shutdown();
        mClient.Close();
        TalvexSetLobbyLibrary(mPrevious);
        mRig.reset();
        NetworkStateMachine::SetClock(nullptr);
        CurrentLobbyConnection = -1;
        SetApplication(nullptr);
        mApplication = nullptr;
        FileSystem::Unmount("cache:");
        if (mTexts != nullptr)
        {
            FileSystem::Unmount("appdir:");
        }
        ResourceLocator::GetGlobal().SetCacheRoot(mCacheRoot);
        gApplicationVersion.mRegion = mRegion;
        LobbyProgress = LobbyCode::kIdle;
    }

    int mRegion = 0;
    PathString mCacheRoot;
    MemoryFileDevice* mDevice = nullptr;
    MemoryFileDevice* mTexts = nullptr;
    Counted<GameSystem> mApplication;
    std::unique_ptr<TalvexServerRig> mRig;
    TalvexLobbyClient mClient;
    TalvexLobbyLibrary* mPrevious = nullptr;
    QuietNetworkSystem mSystem;
    Counted<NetworkStateMachineToMenuInterface> mInterface;
    OnlineMenuPad mPad;
    TypingKeyboard mKeyboard;
};

TEST_F(OnlineMenuSetTest, LogsInCreatingTheAccountListsAndCreatesAGame)
{
    mPad.mAnswers = {LobbyModal::kKeyConfirm};
    // The lobby page asks for the channels as it opens, and the players without waiting: each answer is awaited
    // before the next press, so that the transcript keeps one order.
    mPad.mSteps = {{"Showfloor_ORVO_PRESENTS", PadKeys::kSquare, "Ada", -1},
                   {"Showfloor_ORVO_PRESENTS", PadKeys::kTriangle, kPassword, -1},
                   {"Showfloor_ORVO_PRESENTS", PadKeys::kCross, nullptr, -1},
                   {"SM_CHAT_CHANNEL", PadKeys::kCross, nullptr, LobbyCode::kChannelListDone},
                   {"SM_CHAT_CHANNEL", PadKeys::kTriangle, nullptr, -1},
                   {"SM_CHAT_CHANNEL", PadKeys::kSquare, nullptr, LobbyCode::kLobbyPlayersComplete}};
    TranscriptListener listener(*mInterface);
    // Returns when the set has ended. The expectations below then read the state that the whole
    // run left in the pad, the listener, the interface and the application.
    RunMenu(2, &listener, false, false);
    EXPECT_EQ(ZORMenu::Current, nullptr);
    EXPECT_EQ(mPad.mStep, mPad.mSteps.size());
    EXPECT_EQ(mPad.TakeAnswered().size(), 1u) << "only the account's creation was asked";
    // The creation's yes/no panel shows its answers in the disc's texts, not their references.
    ASSERT_EQ(mPad.mAnsweredControls.size(), 1u);
    const std::vector<std::string>& controls = mPad.mAnsweredControls[0];
    ASSERT_EQ(controls.size(), 2u);
    // An unresolved reference would show its topic name, the localizer's not-found text or a "$",
    // so each of the three is looked for.
    for (const std::string& control : controls)
    {
        SCOPED_TRACE(control);
        EXPECT_EQ(control.find("Conditions"), std::string::npos);
        EXPECT_EQ(control.find(QJLocalizer::kTopicNotFound), std::string::npos);
        EXPECT_EQ(control.find('$'), std::string::npos);
    }
    EXPECT_TRUE(controls[0].ends_with("  Yes")) << controls[0];
    EXPECT_TRUE(controls[1].ends_with("  No")) << controls[1];
    EXPECT_EQ(LobbyProgress, LobbyCode::kJoined);
    ASSERT_NE(mInterface->GetCurrentGame(), nullptr);
    EXPECT_EQ(mApplication->GetGamePlayInfo()->GetNumberOfBots(), 2);
    EXPECT_STREQ(mApplication->GetGamePlayInfo()->GetLevelFile().GetText(), "Sample");
    const std::string expected =
        ReadFile(std::filesystem::path(DROVMARK_TEST_DATA) / "online" / "online_menu_login.txt");
    EXPECT_EQ(listener.mTranscript, expected);
    EXPECT_EQ(listener.mMissing, "");
    // The typed password went to the login's request and nowhere the menus keep.
    EXPECT_EQ(listener.mTranscript.find(kPassword), std::string::npos);
    // Logging out is asked here, while client and server are still up; TearDown closes both.
    EXPECT_TRUE(mInterface->SetLogoutAccountState(false));
}

// Each online set runs from its first page, holds every function the lobby calls, and ends from the pad.
TEST_F(OnlineMenuSetTest, EachOnlineSetHoldsTheLobbysFunctionsAndEndsFromThePad)
{
    struct Case
    {
        int set;
        PadStep end;
    };
    const Case cases[] = {{2, {"Showfloor_ORVO_PRESENTS", PadKeys::kStart, nullptr, -1}},
                          {7, {"Lobby", PadKeys::kStart, nullptr, -1}},
                          {8, {"NetworkError", PadKeys::kCross, nullptr, -1}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.set);
        mPad.mSteps = {c.end};
        // The steps are replaced by a single one, so the count must go back too: left at 1 it
        // would equal their number, the pad would press nothing and the set would not be ended.
        mPad.mStep = 0;
        // A new listener for each set keeps missing names from being carried over to the next one.
        TranscriptListener listener(*mInterface);
        RunMenu(c.set, &listener, false, false);
        EXPECT_EQ(mPad.mStep, 1u);
        EXPECT_EQ(listener.mMissing, "");
    }
    EXPECT_TRUE(mPad.TakeAnswered().empty());
}

} // namespace
