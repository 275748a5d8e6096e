/*
 * Drives the lobby's request states frame by frame against a recording lobby, a recording session
 * and a scripted clock, and checks what they send and what their listener hears. A typical test
 * queues a state, runs a frame so that it sends its request, queues an answer, then runs two more
 * frames before it reads the log. An answer is queued after the frame that sent its request, and
 * Take() empties the log, so each check sees what came since the one before. A second fixture runs
 * the adaptor states over the host's network stack and moves the clock itself after each update.
 */
#include "online/lobby/AccountStates.h"
#include "online/lobby/ConnectionStates.h"
#include "online/lobby/LobbyStartUpStates.h"

#include "core/object/ClassRegistry.h"
#include "host/net/HostNet.h"
#include "host/talvex/TalvexSession.h"
#include "tests/online/lobby/LobbyTestSupport.h"
#include "tests/online/session/NetworkStackFixture.h"
#include "tests/online/session/QuietNetworkSystem.h"
#include "tests/support/RecordingTalvexLobby.h"
#include "tests/support/RecordingTalvexSession.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace
{

// Builds the settings through the class registry instead of a constructor. The class descriptor
// and the type in the cast must name the same class, since static_cast checks nothing at run time.
// If creation gives null, the handle is empty.
Counted<TalvexServerSettings> MakeSettings()
{
    SendCreateCallback callback(nullptr);
    return Counted<TalvexServerSettings>(static_cast<TalvexServerSettings*>(
        ClassRegistry::CreateObject(&TalvexServerSettings::StaticClassDescriptor, callback)));
}

// Reads from the offset up to the first zero byte, so the record must hold a terminator at or
// after that offset. A field that fills its whole width would run on into the next one, which the
// exact comparisons below would show.
std::string Text(const std::vector<uint8_t>& record, size_t offset)
{
    return std::string(reinterpret_cast<const char*>(record.data() + offset));
}

// Copies the four bytes because a record is plain bytes and the offset need not suit an int32_t's
// alignment. The value is in the host's byte order, and offset + 4 must not pass the record's end.
int32_t Word(const std::vector<uint8_t>& record, size_t offset)
{
    int32_t value = 0;
    std::memcpy(&value, record.data() + offset, sizeof value);
    return value;
}

// The request states against the recording fake: the records they send, the answers they take, what their listener
// hears.
class LobbyRequestStatesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        NetworkStateMachine::Init();
        mLobby.mSessionKey = "KEYKEYKEYKEYKEY1";
        // Gives the requests a connection to work with. The clock's destructor sets it back to -1
        // when the fixture goes, so no test inherits the number another one left.
        CurrentLobbyConnection = 1;
    }
    // Shuts the machine down while the listener, clock and lobby that its states use are still
    // alive.
    void TearDown() override { mMachine.Shutdown(); }

    // Hands the state to the machine and returns a plain pointer for reading its status. The
    // machine owns the state, so the pointer may be used only while the state is still in it.
    // Nothing runs until the next Frame().
    template <typename State, typename... Args>
    State* Queue(Args&&... args)
    {
        auto state = std::make_unique<State>(std::forward<Args>(args)...);
        State* raw = state.get();
        mMachine.AddState(std::move(state));
        return raw;
    }
    void Frame() { mMachine.Update(true, false); }

    // The machine is declared last and so destroyed first; the states it holds were given a
    // pointer to mListener, which must outlive them.
    RecordingTalvexLobby mLobby;
    ScriptedLobbyClock mClock;
    LoggingLobbyListener mListener;
    NetworkStateMachine mMachine;
};

// The fields follow one another in the 102-byte record: the key's 16 characters and terminator
// take 21 to 37, the name's 32 bytes start at 38, and the password's 32 bytes at 70 end the
// record.
TEST_F(LobbyRequestStatesTest, LoginSendsItsRecordAndHandsOverTheLobbyServer)
{
    Queue<AccountLoginState>(String("Zed"), String("pw-secret"), &mListener);
    Frame();
    EXPECT_EQ(mLobby.TakeCalls(), (std::vector<std::string>{"MakeMessageId 3", "Request 3 102 bytes", "UpdateIdle"}));
    const std::vector<uint8_t> record = mLobby.LastRecord(3);
    EXPECT_EQ(Text(record, 0), "m1");
    EXPECT_EQ(Text(record, 21), "KEYKEYKEYKEYKEY1");
    EXPECT_EQ(Text(record, 38), "Zed");
    EXPECT_EQ(Text(record, 70), "pw-secret");
    // The answer carries the account number at 28 and the server block from 40. With 196 bytes in
    // all, the block has 156, so the ticket at block offset 120 lies inside it.
    mLobby.QueueAnswer(3, 196, 0,
                       [](std::vector<uint8_t>& answer)
                       {
                           const int32_t account = 42;
                           std::memcpy(answer.data() + 28, &account, 4);
                           std::strcpy(reinterpret_cast<char*>(answer.data() + 40 + 8), "127.0.0.1");
                           const int32_t port = 4321;
                           std::memcpy(answer.data() + 40 + 24, &port, 4);
                           std::strcpy(reinterpret_cast<char*>(answer.data() + 40 + 120), "TICKET");
                           answer[40 + 200 - 60] = 0x77; // past the block: never copied
                       });
    // One frame takes the answer and a second one passes before the log is read; a finished
    // request stays in the machine after the frame that completes it.
    Frame();
    Frame();
    EXPECT_EQ(mListener.Take(), (std::vector<std::string>{"OnLoggedIn 42"}));
    ASSERT_TRUE(mListener.mLobbyServer);
    EXPECT_STREQ(mListener.mLobbyServer->GetHostName().GetText(), "127.0.0.1");
    EXPECT_EQ(mListener.mLobbyServer->GetPort(), 4321);
    const uint8_t* bytes = mListener.mLobbyServer->GetRecord();
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes + 120), "TICKET");
    // The block fills the first 156 of the settings record's 256 bytes. The rest must be zero
    // except for the four bytes at 240, which hold the record's own size and are checked after the
    // loop.
    for (size_t i = 156; i < 256; ++i)
    {
        if (i < 240 || i >= 244)
        {
            ASSERT_EQ(bytes[i], 0) << i;
        }
    }
    int32_t size = 0;
    std::memcpy(&size, bytes + 240, 4);
    EXPECT_EQ(size, 256);
    // Drops the listener's reference here, because Take() clears the log and leaves the kept
    // settings alone.
    mListener.mLobbyServer = nullptr;
}

// Six statuses have a reason of their own. Others fall back to 0, shown by a negative one (-1000)
// and a positive one (3), so a status must be exactly 0 to count as success.
TEST_F(LobbyRequestStatesTest, LoginFailuresGiveTheirReasons)
{
    const std::pair<int32_t, int32_t> cases[] = {{-998, 1}, {-978, 2}, {-953, 3},  {-952, 4},
                                                 {-997, 5}, {-995, 6}, {-1000, 0}, {3, 0}};
    for (const auto& [status, reason] : cases)
    {
        SCOPED_TRACE(status);
        Queue<AccountLoginState>(String("Zed"), String("pw"), &mListener);
        Frame();
        // The status is the only thing that varies: the answer has its full 196 bytes, so its
        // length cannot be what fails the login.
        mLobby.QueueAnswer(3, 196, status);
        Frame();
        Frame();
        EXPECT_EQ(mListener.Take(), (std::vector<std::string>{"OnLoginFailed " + std::to_string(reason)}));
    }
    Queue<AccountLoginState>(String("Zed"), String("pw"), &mListener);
    Frame();
    // No answer is queued this time. The clock jumps 31 seconds past the moment of the request,
    // and one frame is then enough for the listener to hear the failure.
    mClock.mNow += 31.0f;
    Frame();
    EXPECT_EQ(mListener.Take(), (std::vector<std::string>{"OnLoginFailed 0"})) << "a time-out";
}

// Each text field is 32 bytes wide and keeps its last byte for the terminator, so 40 characters
// are cut to 31. In the registration the name runs from 44 to 75 and the password from 76 to 107,
// which gives the 108 bytes. A register and a login request can both go out in the same frame.
TEST_F(LobbyRequestStatesTest, LongNamesAndPasswordsAreCutToTheirFields)
{
    const String name(std::string(40, 'n').c_str());
    const String password(std::string(40, 'p').c_str());
    Queue<AccountRegisterState>(name, password, &mListener);
    Queue<AccountLoginState>(name, password, &mListener);
    Frame();
    const std::vector<uint8_t> registration = mLobby.LastRecord(5);
    ASSERT_EQ(registration.size(), 108u);
    EXPECT_EQ(Word(registration, 40), 1);
    EXPECT_EQ(Text(registration, 44), std::string(31, 'n'));
    EXPECT_EQ(Text(registration, 76), std::string(31, 'p'));
    const std::vector<uint8_t> login = mLobby.LastRecord(3);
    EXPECT_EQ(Text(login, 38), std::string(31, 'n'));
    EXPECT_EQ(Text(login, 70), std::string(31, 'p'));
}

// The settings travel as one 256-byte record. The number the lobby answers with becomes
// CurrentLobbyConnection, so 9 is both the success and the connection that later requests use.
TEST_F(LobbyRequestStatesTest, ConnectSendsTheSettingsRecordAndTakesTheConnection)
{
    Counted<TalvexServerSettings> settings = MakeSettings();
    ASSERT_TRUE(settings);
    EXPECT_STREQ(settings->GetHostName().GetText(), "");
    EXPECT_EQ(settings->GetPort(), 0);
    settings->SetHostName(String("10.1.2.3"));
    settings->SetPort(3658);

    mLobby.mSessionKey.clear();
    Queue<ConnectState>(settings, &mListener);
    Frame();
    EXPECT_EQ(mLobby.TakeCalls(), (std::vector<std::string>{"Connect 10.1.2.3:3658 key \"\"", "UpdateIdle"}));
    EXPECT_EQ(mLobby.mConnect.mSize, 256);
    mLobby.QueueConnect(9);
    Frame();
    Frame();
    EXPECT_EQ(CurrentLobbyConnection, 9);
    EXPECT_EQ(mListener.Take(), (std::vector<std::string>{"OnConnected"}));

    Queue<ConnectState>(settings, &mListener);
    Frame();
    // A refused connect overwrites the current connection too: it goes from 9 to -1 and does not
    // keep the earlier number.
    mLobby.QueueConnect(-1);
    Frame();
    Frame();
    EXPECT_EQ(CurrentLobbyConnection, -1);
    EXPECT_EQ(mListener.Take(), (std::vector<std::string>{"OnConnectFailed"}));
}

// Both connects go out in the same frame, but one answer completes only the state queued last. The
// first stays pending until its own time runs out.
TEST_F(LobbyRequestStatesTest, OfTwoConnectsTheLaterHearsTheAnswerAndTheEarlierTimesOut)
{
    Counted<TalvexServerSettings> settings = MakeSettings();
    ConnectState* first = Queue<ConnectState>(settings, &mListener);
    ConnectState* second = Queue<ConnectState>(settings, &mListener);
    Frame();
    mLobby.QueueConnect(3);
    Frame();
    // The statuses are read between the two frames, while the machine still holds both states.
    EXPECT_EQ(first->GetStatus(), RequestPending);
    EXPECT_EQ(second->GetStatus(), RequestDone);
    Frame();
    EXPECT_EQ(mListener.Take(), (std::vector<std::string>{"OnConnected"}));
    // 61 seconds without an answer end the first connect, and its listener hears the same call as
    // for a refused one.
    mClock.mNow += 61.0f;
    Frame();
    EXPECT_EQ(mListener.Take(), (std::vector<std::string>{"OnConnectFailed"}));
}

// An error returned by the request call itself ends the state within the frame that made the call;
// no answer is queued for these cases.
TEST_F(LobbyRequestStatesTest, CreateSessionMapsTheKitsReturnItself)
{
    const std::pair<int32_t, std::string> cases[] = {
        {-16, "OnCreateSessionFailed"}, {-2, "OnCreateSessionFailed"}, {-5, "OnCreateSessionFailed"}};
    for (const auto& [code, heard] : cases)
    {
        SCOPED_TRACE(code);
        // Each scripted code serves one call. That is why the request after the loop goes through
        // without another script.
        mLobby.Script("Request", {code});
        Queue<CreateSessionState>(&mListener);
        Frame();
        EXPECT_EQ(mListener.Take(), (std::vector<std::string>{heard}));
    }
    Queue<CreateSessionState>(&mListener);
    Frame();
    const std::vector<uint8_t> record = mLobby.LastRecord(56);
    ASSERT_EQ(record.size(), 28u);
    // The word at 24 is the last of the 28 bytes.
    EXPECT_EQ(Word(record, 24), 1);
    mLobby.QueueAnswer(56, 48, 0);
    Frame();
    Frame();
    EXPECT_EQ(mListener.Take(), (std::vector<std::string>{"OnSessionCreated"}));
}

// The two arguments land in the record in reverse order: for (3, 7) the word at 40 is 7 and the
// word at 44 is 3. Keep this in mind when changing either the constructor or the record.
TEST_F(LobbyRequestStatesTest, LocalizationAndOptionsSendTheirWords)
{
    Queue<SetLocalizationState>(3, 7, &mListener);
    Queue<LobbyOptionsState>(&mListener);
    Frame();
    const std::vector<uint8_t> localization = mLobby.LastRecord(106);
    EXPECT_EQ(Word(localization, 40), 7);
    EXPECT_EQ(Word(localization, 44), 3);
    EXPECT_EQ(Text(localization, 21), "KEYKEYKEYKEYKEY1");
    const std::vector<uint8_t> options = mLobby.LastRecord(141);
    // Six words follow one another from offset 24; for i = 4 the offset is 40 and the expected
    // word is 1.
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ(Word(options, 24 + 4 * i), (std::vector<int32_t>{1, 0, 0, 0, 1, 1})[i]);
    }
    mLobby.QueueAnswer(106, 28, 1); // anything but 0 fails these two
    mLobby.QueueAnswer(141, 28, 0);
    Frame();
    Frame();
    EXPECT_EQ(mListener.Take(), (std::vector<std::string>{"OnSetLocalizationFailed", "OnLobbyOptionsSet"}));
}

// Two requests of this kind may not be open together. The second stays idle, with nothing sent,
// until the first has been answered and has left the machine.
TEST_F(LobbyRequestStatesTest, ASecondLocalizationWaitsIdleForTheFirst)
{
    Queue<SetLocalizationState>(1, 1, &mListener);
    SetLocalizationState* second = Queue<SetLocalizationState>(2, 2, &mListener);
    Frame();
    EXPECT_EQ(second->GetStatus(), RequestIdle);
    EXPECT_EQ(mLobby.mRequests.size(), 1u);
    mLobby.QueueAnswer(106, 28, 0);
    // Three frames leave room for the first request to take its answer, for it to finish, and for
    // the second one to send its own record.
    Frame();
    Frame();
    Frame();
    EXPECT_EQ(mLobby.mRequests.size(), 2u);
    // The last record of this kind is now the second request's, as its first argument, 2, at
    // offset 44 shows.
    EXPECT_EQ(Word(mLobby.LastRecord(106), 44), 2);
}

// The length is checked as well as the status. An answer of 28 bytes stops just before the account
// number at 28 and far before the server block at 40, so it must not be read as a login.
TEST_F(LobbyRequestStatesTest, AShortAnswerEndsTheRequestInError)
{
    Queue<AccountLoginState>(String("Zed"), String("pw"), &mListener);
    Frame();
    mLobby.QueueAnswer(3, 28, 0); // status 0, but no server block behind it
    Frame();
    Frame();
    EXPECT_EQ(mListener.Take(), (std::vector<std::string>{"OnLoginFailed 0"}));
}

// The log is read once at the end, so it also proves the order of the four outcomes.
TEST_F(LobbyRequestStatesTest, LobbyStartUpAndShutDownTellTheirListener)
{
    RecordingTalvexSession session;
    QuietNetworkSystem system;
    Queue<LobbyStartUpState>(&mListener);
    Frame();
    // Scripted after the first start-up has run its frame; set any earlier, the code would be
    // taken by that start-up instead.
    mLobby.Script("Initialize", {-19});
    Queue<LobbyStartUpState>(&mListener);
    Frame();
    Queue<LobbyShutDownState>(&mListener);
    Frame();
    Frame();
    mLobby.Script("Close", {-15});
    Queue<LobbyShutDownState>(&mListener);
    Frame();
    EXPECT_EQ(mListener.Take(), (std::vector<std::string>{"OnLobbyStarted", "OnLobbyStartFailed", "OnLobbyClosed",
                                                          "OnLobbyCloseFailed"}));
}

// Lookups run one at a time. When the first is answered, the frame that tells the listener also
// starts the waiting one.
TEST_F(LobbyRequestStatesTest, AHostLookupAsksTheFirstNameServerAndOneWaitsForTheOther)
{
    RecordingTalvexSession session;
    QuietNetworkSystem system;
    Queue<ResolveHostState>(String("lobby.example"), &mListener);
    // The clock reads 120 only while the second state is built and queued, and 100 again before
    // the first frame, so any time that state notes at that point lies 20 seconds after the first
    // one's.
    mClock.mNow += 20.0f;
    ResolveHostState* second = Queue<ResolveHostState>(String("other.example"), &mListener);
    mClock.mNow -= 20.0f;
    Frame();
    EXPECT_EQ(session.TakeCalls(), (std::vector<std::string>{"ResolveHost lobby.example via 127.0.0.1"}));
    EXPECT_EQ(second->GetStatus(), RequestIdle);
    session.AnswerLookup("10.9.8.7", 1, 0);
    // The answer reaches the state through the session's update, so this call has to come before
    // the frame.
    TalvexSessionUpdate();
    Frame();
    EXPECT_EQ(mListener.Take(), (std::vector<std::string>{"OnHostResolved 10.9.8.7"}));
    EXPECT_EQ(session.TakeCalls(), (std::vector<std::string>{"Update", "ResolveHost other.example via 127.0.0.1"}));
    // A lookup succeeds with found 1 and error 0, as above. Here either half is wrong in turn:
    // nothing found without an error, then something found with error -2.
    for (const auto& [found, error] : {std::pair{0, 0}, std::pair{1, -2}})
    {
        SCOPED_TRACE(error);
        // The lookup of other.example is still unanswered when the loop begins, so the first
        // answer may end that one and not the state queued here. Both fail alike, hence the check
        // of the last entry alone.
        Queue<ResolveHostState>(String("x.example"), &mListener);
        Frame();
        Frame();
        session.AnswerLookup("", found, error);
        TalvexSessionUpdate();
        Frame();
        std::vector<std::string> log = mListener.Take();
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back(), "OnResolveHostFailed");
    }
}

// Without a name server the state fails in its first frame and never asks the session to resolve
// anything.
TEST_F(LobbyRequestStatesTest, AHostLookupWithoutANameServerFails)
{
    RecordingTalvexSession session;
    QuietNetworkSystem system;
    HostNetScript script;
    script.mNameServerCount = 0;
    HostNetReset(script);
    Queue<ResolveHostState>(String("lobby.example"), &mListener);
    Frame();
    // Puts the default script back before the checks, so that the empty name server list does not
    // outlive the test.
    HostNetReset();
    EXPECT_EQ(mListener.Take(), (std::vector<std::string>{"OnResolveHostFailed"}));
    EXPECT_TRUE(session.TakeCalls().empty());
}

} // namespace

namespace
{

// Serves as both the start and the stop listener, so one log shows the order of the two. It has no
// Take(), and a test that runs several cases must clear mLog itself.
class AdapterListener : public NetworkAdapterStartListener, public NetworkAdapterStopListener
{
public:
    std::vector<std::string> mLog;
    void OnAdapterStarted() override { mLog.push_back("OnAdapterStarted"); }
    void OnAdapterStartFailed(int32_t code) override { mLog.push_back("OnAdapterStartFailed " + std::to_string(code)); }
    void OnAdapterStopped() override { mLog.push_back("OnAdapterStopped"); }
};

// The adaptor states over the host's network stack, its modules loaded from the sample disc.
class LobbyAdapterStatesTest : public NetworkStackFixture
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so the machine is shut down while
        // the network stack still stands.
        NetworkStackFixture::SetUp();
        MountBinaries();
    }
    void TearDown() override
    {
        mMachine.Shutdown();
        NetworkStackFixture::TearDown();
    }
    // Runs until the machine is empty or the frames are used up, and moves the clock after each
    // update. The defaults cover 70 seconds, enough for a start that gives up after more than 60.
    // A state that never ends shows up as a missing log entry, not as a hang.
    void Run(std::unique_ptr<NetworkState> state, float step = 1.0f, int frames = 70)
    {
        mMachine.AddState(std::move(state));
        for (int i = 0; i < frames && mMachine.GetStateCount() > 0; ++i)
        {
            mMachine.Update(false, false);
            mClock.mNow += step;
        }
    }

    RecordingTalvexLobby mLobby;
    ScriptedLobbyClock mClock;
    AdapterListener mListener;
    NetworkStateMachine mMachine;
};

// The failure code tells the cases apart: 0 without the adaptor's driver, 2 for the forced state
// -302, and 3 when the adaptor has not come up in time.
TEST_F(LobbyAdapterStatesTest, TheAdaptorStartsOrFailsWithItsCode)
{
    const struct
    {
        const char* mName;
        std::function<void(HostNetScript&)> mScript;
        std::string mHeard;
    } cases[] = {
        {"comes up", [](HostNetScript&) {}, "OnAdapterStarted"},
        {"never up", [](HostNetScript& s) { s.mNeverUp = true; }, "OnAdapterStartFailed 3"},
        {"no adaptor", [](HostNetScript& s) { s.mAdaptorDriverResident = false; }, "OnAdapterStartFailed 0"},
        {"link down", [](HostNetScript& s) { s.mForcedState = -302; }, "OnAdapterStartFailed 2"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mName);
        HostNetScript script;
        c.mScript(script);
        HostNetReset(script);
        // Forgets the modules an earlier case loaded, so that each start has to load them under
        // its own script.
        IopModule::Reset();
        // The clock runs on from case to case, so the waiting time is measured from here.
        const float started = mClock.mNow;
        Run(std::make_unique<NetworkAdapterStartState>(String("mc00:"), String("Home"), &mListener));
        EXPECT_EQ(mListener.mLog, (std::vector<std::string>{c.mHeard}));
        if (c.mHeard == "OnAdapterStartFailed 3")
        {
            EXPECT_GT(mClock.mNow - started, 60.0f);
        }
        mListener.mLog.clear();
    }
}

// The second stop runs with the stack forced into state 7, and the listener hears the same call as
// after an ordinary stop.
TEST_F(LobbyAdapterStatesTest, TheStopListenerIsToldInEveryOutcome)
{
    HostNetReset();
    Run(std::make_unique<NetworkAdapterStartState>(String("mc00:"), String("Home"), &mListener));
    Run(std::make_unique<NetworkAdapterStopState>(&mListener));
    HostNetScript script;
    script.mForcedState = 7;
    HostNetReset(script);
    Run(std::make_unique<NetworkAdapterStopState>(&mListener));
    EXPECT_EQ(mListener.mLog, (std::vector<std::string>{"OnAdapterStarted", "OnAdapterStopped", "OnAdapterStopped"}));
}

} // namespace
