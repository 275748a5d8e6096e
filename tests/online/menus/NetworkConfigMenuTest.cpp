/*
 * Takes a list of network configurations from a file on a fake memory card through the menu
 * interface to a Lua script, or to a message box when the listing fails. WriteList sets the file,
 * Answer scripts the pad, SetListNetworkConfigsState runs the operation to its end, and Log
 * returns what the script was told. Cards, application, input devices and region are process-wide,
 * so SetUp installs them before the interface is used and TearDown removes them.
 */
#include "online/menus/NetworkStateMachineToMenuInterface.h"

#include "base/files/FileSystem.h"
#include "base/system/ApplicationVersion.h"
#include "core/object/ClassRegistry.h"
#include "core/script/CoreScript.h"
#include "entity/control/PadKeys.h"
#include "game/system/GameSystem.h"
#include "game/text/QJLocalizer.h"
#include "host/memcard/HostFakeMemoryCards.h"
#include "host/net/HostNetConfigurationList.h"
#include "online/OnlineLibrary.h"
#include "online/lobby/NetworkStateMachine.h"
#include "online/menus/LobbyProgress.h"
#include "tests/online/menus/OnlineTexts.h"
#include "tests/online/session/NetworkStackFixture.h"
#include "tests/support/RecordingPadServices.h"
#include "tests/support/ScriptTestSupport.h"
#include "ui/menu/DialogBox.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

namespace
{

// The interface finds these functions by name. An entry holds the argument count and the arguments
// joined by a bar, so a configuration logs as Add/2(Home Cable|mc00:); and a call without
// arguments as Clear/0;.
const char* const kRecorderScript = R"(
log = ""
function ClearNetworkConfigs(...) log = log .. "Clear/" .. select("#", ...) .. ";" end
function AddNetworkConfig(...) log = log .. "Add/" .. select("#", ...) .. "(" .. table.concat({...}, "|") .. ");" end
function GetLog() return log end
)";

// A formatted card in port 0 and the lobby interface on a recorder menu script, its frames a thirty-second of a
// second, the pad answering the message boxes.
class NetworkConfigMenuTest : public NetworkStackFixture
{
public:
    void SetUp() override
    {
        NetworkStackFixture::SetUp();
        RegisterOnline();
        mRegion = gApplicationVersion.mRegion;
        // Region 1 makes cross confirm and triangle cancel; the keys given to Answer depend on it.
        gApplicationVersion.mRegion = 1;
        mCards = std::make_unique<HostFakeMemoryCards>();
        HostSetMemoryCards(mCards.get());
        ASSERT_TRUE(mCards->InsertCard(0, 0, true));
        mApplication = Counted<GameSystem>(CreateApplication());
        mApplication->CreateMemoryCardInterface();
        SetApplication(mApplication.Get());
        LoadOnlineTexts(*mApplication, mTexts);
        SendCreateInitCallback createAlone(nullptr);
        mInterface.Reset(RttiCast<NetworkStateMachineToMenuInterface>(
            ClassRegistry::CreateObject(&NetworkStateMachineToMenuInterface::StaticClassDescriptor, createAlone)));
        // A failed assertion in SetUp skips the test body but still runs TearDown, which therefore
        // has to cope with members that were never set.
        ASSERT_TRUE(mInterface);
        mInterface->mClock.mFrozen = true;
        mInterface->mClock.mDelta = 31;
        ASSERT_TRUE(LoadScriptSource(mScript.GetContext(), kRecorderScript));
        mInterface->mScript = &mScript;
        ZORMenu::SetInputDevices(&mPad, nullptr);
        LobbyProgress = LobbyCode::kIdle;
    }
    void TearDown() override
    {
        // Users go before what they use: the interface is released before the state machine shuts
        // down, and the global pointers to the application and the cards are cleared before their
        // owners let go of them.
        ZORMenu::SetInputDevices(nullptr, nullptr);
        mInterface = nullptr;
        NetworkStateMachine::GetInstance().Shutdown();
        SetApplication(nullptr);
        mApplication = nullptr;
        FileSystem::UnmountAll();
        HostSetMemoryCards(nullptr);
        mCards.reset();
        gApplicationVersion.mRegion = mRegion;
        LobbyProgress = LobbyCode::kIdle;
        NetworkStackFixture::TearDown();
    }

    void WriteList(const std::string& text)
    {
        // The temporary stream is destroyed at the end of the statement, so the file is flushed
        // and closed before a listing reads it. Opening it also truncates it, so each call
        // replaces the earlier list.
        std::ofstream(mCards->GetCardFolder(0, 0) + "/" + kHostNetConfigurationFile, std::ios::binary) << text;
    }
    // Each message box is answered once it has had time to open.
    void Answer(std::initializer_list<int> keys)
    {
        // For two keys the script is 64 empty readings, the first key, 64 empty readings, the
        // second key and one empty reading. The gaps release the previous key and give the next
        // box time to open; the last reading keeps the final key from being held on.
        mPad.mReadings.clear();
        for (int key : keys)
        {
            mPad.mReadings.insert(mPad.mReadings.end(), 64, PadReading{});
            mPad.mReadings.push_back(ScriptedPad::Make(0, 0, 0, 0, {key}));
        }
        mPad.mReadings.push_back(PadReading{});
        mPad.mNext = 0;
    }
    std::string Log()
    {
        const char* text = nullptr;
        EXPECT_TRUE(mScript.GetContext().CallFunctionWithResult("GetLog", 's', &text));
        return text != nullptr ? text : "";
    }

    int mRegion = 0;
    std::unique_ptr<HostFakeMemoryCards> mCards;
    Counted<GameSystem> mApplication;
    MemoryFileDevice* mTexts = nullptr;
    Counted<NetworkStateMachineToMenuInterface> mInterface;
    CoreScript mScript;
    ScriptedPad mPad;
};

TEST_F(NetworkConfigMenuTest, ListedConfigurationsReachTheScriptAfterTheLoadingPanelsFourSeconds)
{
    WriteList(std::string(kHostNetConfigurationHeader) + "\nmc00:\tHome\tCable\nusb0:\tWork\tDial\n");
    const uint64_t start = mInterface->mClock.mTime;
    EXPECT_TRUE(mInterface->SetListNetworkConfigsState());
    // An entry line is split at its tabs: the two names are joined with a space as the first
    // argument, and the device in front becomes the second. The script's list is cleared before
    // the first entry is added.
    EXPECT_EQ(Log(), "Clear/0;Add/2(Home Cable|mc00:);Add/2(Work Dial|usb0:);");
    // Measured on the frozen clock, so the panel's four seconds cost no real time: at 31 ms a
    // frame, 130 frames make 4030 ms.
    EXPECT_GE(mInterface->mClock.mTime - start, 4000u);
    EXPECT_LT(mInterface->mClock.mTime - start, 5000u);
    EXPECT_EQ(LobbyProgress, LobbyCode::kConfigsListed);
    EXPECT_FALSE(mInterface->IsDialogShown());
}

TEST_F(NetworkConfigMenuTest, NoCardAsksAndRetryListsAgainUntilCancelled)
{
    mCards->RemoveCard(0, 0);
    // Cross asks for a retry, which clears the script's list again and fails again as the card is
    // still out; triangle then gives up. That is why the log holds two clears and the call returns
    // false.
    Answer({PadKeys::kCross, PadKeys::kTriangle});
    EXPECT_FALSE(mInterface->SetListNetworkConfigsState());
    EXPECT_EQ(Log(), "Clear/0;Clear/0;");
    EXPECT_EQ(LobbyProgress, LobbyCode::kConfigNoMemoryCard);
    EXPECT_EQ(std::string(mInterface->GetDialog().mBody.GetText().GetText()),
              std::string(ExpandLocalizedText(String("$Online.ListNetworkConfigsErrorNoMemCard")).GetText()));
}

} // namespace

namespace
{

TEST_F(NetworkConfigMenuTest, ABadListShowsTheTextOfItsFault)
{
    // The first line decides whether the file is a configuration list at all, and an entry with
    // two fields instead of three spoils it. A header without entries counts as a failure too, not
    // as an empty success.
    const struct
    {
        const char* mName;
        std::string mList;
        const char* mText;
    } cases[] = {
        {"another file", "some other file\nmc00:\tA\tB\n", "$Online.ListNetworkConfigsErrorWrongConfigFile"},
        {"a spoilt entry", std::string(kHostNetConfigurationHeader) + "\nmc00:\tOnly two\n",
         "$Online.ListNetworkConfigsErrorCorruptedConfigFile"},
        {"no entries", std::string(kHostNetConfigurationHeader) + "\n", "$Online.ListNetworkConfigsErrorNoConfigFile"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mName);
        WriteList(c.mList);
        Answer({PadKeys::kTriangle});
        EXPECT_FALSE(mInterface->SetListNetworkConfigsState());
        EXPECT_EQ(std::string(mInterface->GetDialog().mBody.GetText().GetText()),
                  std::string(ExpandLocalizedText(String(c.mText)).GetText()));
    }
}

} // namespace
