/*
 * Drives the lobby's request queue with scripted requests, a hand-moved clock and a recording
 * lobby, and checks which operations run, in which order and when a request is deleted.
 * ScriptedState writes its operations into a log shared with the fixture, so a test compares one
 * list of strings instead of watching objects that the machine may already have deleted. A test
 * adds requests, calls Update, moves the clock or feeds answers between updates, and then reads
 * the log. The remaining tests check the code mappings, ids and request stamps on states that
 * never enter the queue, and the class names that Init registers.
 */
#include "online/lobby/NetworkStateMachine.h"

#include "core/object/ClassRegistry.h"
#include "online/records/PersistentScriptGlobals.h"
#include "tests/online/lobby/LobbyTestSupport.h"
#include "tests/support/RecordingTalvexLobby.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace
{

// A request whose Start and Poll a test writes, and whose result operations write their names into a shared log.
class ScriptedState : public NetworkState
{
public:
    ScriptedState(std::string name, std::vector<std::string>& log) : mName(std::move(name)), mLog(log) {}

    // Replaces the base Start when set. Left empty, the base Start runs and finishes the request
    // with success, which is why the plain requests in these tests reach OnDone in their first
    // update.
    std::function<void(ScriptedState&)> mOnStart;
    // Runs inside the result operation, while the request still exists, so a test can call back
    // into the machine from there.
    std::function<void(ScriptedState&)> mOnResult;

    void Start() override
    {
        mLog.push_back(mName + " Start");
        if (mOnStart)
        {
            mOnStart(*this);
        }
        else
        {
            NetworkState::Start();
        }
    }
    // Logs and leaves the status alone, so polling by itself does not end a pending request.
    void Poll() override { mLog.push_back(mName + " Poll"); }
    void OnDone() override { Result("OnDone"); }
    void OnDenied() override { Result("OnDenied"); }
    void OnFailed() override { Result("OnFailed"); }
    void OnError() override { Result("OnError"); }
    void OnTimedOut() override { Result("OnTimedOut"); }
    // The deletion is logged because the machine owns the request and a test has no other way to
    // see when it goes. The log must therefore outlive the state.
    ~ScriptedState() override { mLog.push_back(mName + " deleted"); }

    bool Match(int32_t connection, const char* messageId)
    {
        // Zero-filled and longer than the 20 bytes copied at most, so the id is followed by a NUL
        // even when strncpy stops at its limit.
        char answer[28] = {};
        std::strncpy(answer, messageId, 20);
        return MatchResponse(connection, sizeof answer, answer);
    }
    // An answer of size bytes holding only the first bytes of the id, with no NUL after them.
    bool MatchCut(int32_t connection, const char* messageId, int32_t size)
    {
        // Sized to exactly the bytes passed, so there is nothing after them that could serve as a
        // terminator. The caller keeps size within the literal: "m1" with size 2 gives 'm' and
        // '1'.
        std::vector<char> answer(messageId, messageId + size);
        return MatchResponse(connection, size, answer.data());
    }
    // As an answer callback does: a matched answer, then a status.
    void Answer(int32_t connection, const char* messageId, int32_t status)
    {
        if (Match(connection, messageId))
        {
            // Reached for a matched answer only; a refused one leaves the status as it was.
            MapServerStatus(status);
        }
    }
    using NetworkState::mMessageId;
    using NetworkState::mTimeOut;

private:
    void Result(const char* what)
    {
        // Logged before the script runs, so whatever the script causes stands after this entry in
        // the log.
        mLog.push_back(mName + " " + what);
        if (mOnResult)
        {
            mOnResult(*this);
        }
    }

    std::string mName;
    std::vector<std::string>& mLog;
};

class NetworkStateMachineTest : public ::testing::Test
{
protected:
    ScriptedState* Add(const std::string& name)
    {
        auto state = std::make_unique<ScriptedState>(name, mLog);
        // Taken before the move empties the unique_ptr. The pointer is good until the machine
        // deletes the request, so a test must not use it after the update that ends it.
        ScriptedState* raw = state.get();
        mMachine.AddState(std::move(state));
        return raw;
    }
    // A request that sends in Start and waits.
    ScriptedState* AddPending(const std::string& name)
    {
        ScriptedState* state = Add(name);
        // Nothing is sent here: the id is written by hand and the pending status keeps the request
        // in the queue, where later updates poll it until an answer, a cancel or the time-out ends
        // it.
        state->mOnStart = [](ScriptedState& s)
        {
            std::strcpy(s.mMessageId, "m1");
            s.SetStatus(RequestPending);
        };
        return state;
    }

    RecordingTalvexLobby mLobby;
    ScriptedLobbyClock mClock;
    // Declared before the machine and so destroyed after it: a request still queued at the end of
    // a test can log its deletion into a live vector.
    std::vector<std::string> mLog;
    NetworkStateMachine mMachine;
};

TEST_F(NetworkStateMachineTest, AStartThatFinishesGetsItsResultInTheSameUpdate)
{
    Add("A");
    Add("B");
    EXPECT_EQ(mMachine.GetStateCount(), 2);
    // One call takes A from Start through its result to its deletion before B is started, so two
    // finished requests need no second update.
    mMachine.Update(false, false);
    EXPECT_EQ(mLog, (std::vector<std::string>{"A Start", "A OnDone", "A deleted", "B Start", "B OnDone", "B deleted"}));
    EXPECT_EQ(mMachine.GetStateCount(), 0);
}

TEST_F(NetworkStateMachineTest, EachMatchedAnswerRestartsTheTimeOutAndSilenceEndsItOnce)
{
    // The connection that answers must carry; it is set before the first Update starts the
    // request.
    CurrentLobbyConnection = 4;
    ScriptedState* state = AddPending("A");
    mMachine.Update(false, false);
    // Answers match at 25 s and 50 s, so the request outlives 30 s in all, because the window is
    // counted from the last match. At 79.5 s the silence is 29.5 s and the request stays; at 81 s
    // it is 31 s and it times out.
    mClock.mNow += 25.0f;
    EXPECT_TRUE(state->Match(4, "m1"));
    mMachine.Update(false, false);
    mClock.mNow += 25.0f;
    EXPECT_TRUE(state->Match(4, "m1"));
    mMachine.Update(false, false);
    EXPECT_EQ(mMachine.GetStateCount(), 1);
    mClock.mNow += 29.5f;
    mMachine.Update(false, false);
    EXPECT_EQ(mMachine.GetStateCount(), 1) << "29.5 s is inside the window";
    mClock.mNow += 1.5f;
    mMachine.Update(false, false);
    // The request is already gone by now; this update shows that the time-out is not reported
    // twice.
    mMachine.Update(false, false);
    // The update that starts the request does not poll it, the next three poll once each, and the
    // one that finds the time run out reports without a poll.
    EXPECT_EQ(mLog, (std::vector<std::string>{"A Start", "A Poll", "A Poll", "A Poll", "A OnTimedOut", "A deleted"}));
}

TEST_F(NetworkStateMachineTest, AnswersOfAnotherRequestOrConnectionOrAfterTheEndChangeNothing)
{
    CurrentLobbyConnection = 4;
    ScriptedState* state = AddPending("A");
    mMachine.Update(false, false);
    const float started = state->GetStartTime();
    // Moved on so that a wrongly accepted answer would show as a changed start time as well as a
    // changed status.
    mClock.mNow += 5.0f;
    // Status 0 would finish the request as done if the wrong id, or the wrong connection in the
    // next line, were let through.
    state->Answer(4, "m2", 0);
    state->Answer(5, "m1", 0);
    EXPECT_FALSE(state->MatchCut(4, "m1", 2)) << "an answer too short for its id is nobody's";
    EXPECT_EQ(state->GetStatus(), RequestPending);
    EXPECT_EQ(state->GetStartTime(), started);
    // The right id on the right connection: -1000 maps to denied and ends the request, though no
    // update has run yet to report it.
    state->Answer(4, "m1", -1000);
    EXPECT_EQ(state->GetStatus(), RequestDenied);
    state->Answer(4, "m1", 0);
    EXPECT_EQ(state->GetStatus(), RequestDenied) << "a finished request takes no answer";
}

TEST_F(NetworkStateMachineTest, CancelStateSilencesARequestUnlessItsTimeRanOut)
{
    ScriptedState* quiet = AddPending("A");
    ScriptedState* late = AddPending("B");
    mMachine.Update(false, false);
    mLog.clear();
    // An id that neither request holds must change nothing; both are still there for the calls
    // below.
    mMachine.CancelState(12345);
    // A cancelled request goes without a poll or a result operation. The log was cleared before
    // the cancel, so the test leaves open whether the deletion falls in the cancel or in the
    // update.
    mMachine.CancelState(quiet->GetId());
    mMachine.Update(false, false);
    EXPECT_EQ(mLog, (std::vector<std::string>{"A deleted", "B Poll"}));
    mLog.clear();
    mMachine.CancelState(late->GetId());
    // The time runs out after the cancel but before the next update. The time-out wins, and the
    // listener side still hears of it through OnTimedOut.
    mClock.mNow += 31.0f;
    mMachine.Update(false, false);
    EXPECT_EQ(mLog, (std::vector<std::string>{"B OnTimedOut", "B deleted"}));
}

TEST_F(NetworkStateMachineTest, KitCodesMapToTheirStatuses)
{
    // Of the listed codes just 0 and -14 are accepted and leave the request idle. Codes with no
    // meaning of their own, such as 7 and -20, fall to invalid together with -9.
    const struct
    {
        int32_t mCode;
        bool mAccepted;
        int32_t mStatus;
    } cases[] = {
        {0, true, RequestIdle},      {-14, true, RequestIdle},     {-19, false, RequestFailed},
        {-18, false, RequestFailed}, {-15, false, RequestFailed},  {-4, false, RequestFailed},
        {-1, false, RequestFailed},  {-17, false, RequestDenied},  {-16, false, RequestDenied},
        {-11, false, RequestDenied}, {-3, false, RequestDenied},   {-2, false, RequestDenied},
        {-13, false, RequestError},  {-5, false, RequestError},    {-9, false, RequestInvalid},
        {7, false, RequestInvalid},  {-20, false, RequestInvalid},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mCode);
        // Expected back from the request for every code, accepted ones included, next to the raw
        // result code.
        mLobby.mTransportError = 61;
        // Lives on the stack outside the machine, so it is neither started nor polled, and each
        // code meets a new request.
        ScriptedState state("S", mLog);
        EXPECT_EQ(state.MapKitResult(c.mCode), c.mAccepted);
        EXPECT_EQ(state.GetStatus(), c.mStatus);
        EXPECT_EQ(state.GetResultCode(), c.mCode);
        EXPECT_EQ(state.GetTransportError(), 61);
    }
    // Success is not just 0: 1, 2, 4 and -997 are done too, while 3, between two of them, is an
    // error.
    const std::pair<int32_t, int32_t> servers[] = {
        {0, RequestDone},      {1, RequestDone},      {2, RequestDone},       {4, RequestDone},
        {-997, RequestDone},   {-987, RequestFailed}, {-1000, RequestDenied}, {-996, RequestDenied},
        {-979, RequestDenied}, {-969, RequestDenied}, {3, RequestError},      {-998, RequestError},
    };
    for (const auto& [code, status] : servers)
    {
        SCOPED_TRACE(code);
        EXPECT_EQ(NetworkState::ServerStatus(code), status);
    }
}

// Invalid is the one refusal without an operation of its own: the request is deleted in the same
// update and nobody is told.
TEST_F(NetworkStateMachineTest, AnInvalidKitCodeEndsTheRequestWithNoResultOperation)
{
    for (int32_t code : {-9, 7})
    {
        SCOPED_TRACE(code);
        ScriptedState* state = Add("A");
        // The code is captured by value, because the script belongs to the request and must not
        // depend on the loop's variable.
        state->mOnStart = [code](ScriptedState& s) { s.MapKitResult(code); };
        mMachine.Update(false, false);
        EXPECT_EQ(mLog, (std::vector<std::string>{"A Start", "A deleted"}));
        mLog.clear();
    }
}

TEST_F(NetworkStateMachineTest, OnlyAFullUpdateReportsSessionErrorsAndAnUpdateErrorGoesToEveryListener)
{
    LoggingLobbyListener first;
    LoggingLobbyListener second;
    mMachine.AddListener(&first);
    mMachine.AddListener(&second);
    // The second argument of Update picks the lobby call: false leads to UpdateIdle, true to
    // Update. An error from either reaches the listeners.
    mLobby.Script("UpdateIdle", {-10});
    mMachine.Update(true, false);
    EXPECT_EQ(first.Take(), (std::vector<std::string>{"OnLobbyError -10"}));
    EXPECT_EQ(second.Take(), (std::vector<std::string>{"OnLobbyError -10"}));
    mMachine.RemoveListener(&second);
    // Removing a listener that is no longer registered is allowed and does nothing.
    mMachine.RemoveListener(&second);
    mLobby.Script("Update", {-12});
    mMachine.Update(true, true);
    EXPECT_EQ(first.Take(), (std::vector<std::string>{"OnLobbyError -12"}));
    EXPECT_TRUE(second.Take().empty());
    EXPECT_EQ(mLobby.TakeCalls(), (std::vector<std::string>{"UpdateIdle", "Update"}));
    // The listeners are locals and die before the fixture's machine, which still holds the
    // pointer, so it is taken out first.
    mMachine.RemoveListener(&first);
}

// A listener's script pumps the machine from inside a result operation: the nested Update runs no walk of its own,
// and the outer walk carries on with the requests behind, including one added inside.
TEST_F(NetworkStateMachineTest, ANestedUpdateDoesNotWalkTheQueueAgain)
{
    ScriptedState* first = Add("A");
    Add("B");
    first->mOnResult = [this](ScriptedState&)
    {
        // Added while the outer walk is inside A's result, so the queue grows under the walk and C
        // must still be reached after B.
        Add("C");
        mMachine.Update(true, true);
    };
    mMachine.Update(false, false);
    // A nested walk would have put "B Start" before "A deleted".
    EXPECT_EQ(mLog, (std::vector<std::string>{"A Start", "A OnDone", "A deleted", "B Start", "B OnDone", "B deleted",
                                              "C Start", "C OnDone", "C deleted"}));
    // The nested call still updates the lobby, once; only its walk is skipped. The outer
    // Update(false, false) makes no lobby call.
    EXPECT_EQ(mLobby.TakeCalls(), (std::vector<std::string>{"Update"}));
}

TEST_F(NetworkStateMachineTest, ShutdownDeletesEveryRequestWithoutItsResult)
{
    // No update runs before the shutdown, so neither request was started, and the log holds
    // nothing but deletions in queue order.
    AddPending("A");
    Add("B");
    mMachine.Shutdown();
    EXPECT_EQ(mLog, (std::vector<std::string>{"A deleted", "B deleted"}));
    EXPECT_EQ(mMachine.GetStateCount(), 0);
}

TEST_F(NetworkStateMachineTest, IdsCountUpFromTheLastOne)
{
    ScriptedState a("A", mLog);
    ScriptedState b("B", mLog);
    // The counter is shared by the requests and moves on at construction, without any machine.
    EXPECT_EQ(b.GetId(), a.GetId() + 1);
    EXPECT_GT(a.GetId(), 0);
}

TEST_F(NetworkStateMachineTest, StampRequestKeepsTheKitsIdOrOne)
{
    ScriptedState state("A", mLog);
    uint8_t record[28];
    // A fill pattern, so bytes that the stamp leaves alone can be told from written ones.
    std::memset(record, 0x55, sizeof record);
    state.StampRequest(56, record);
    EXPECT_STREQ(state.GetMessageId(), reinterpret_cast<const char*>(record));
    EXPECT_EQ(state.GetMessageId()[0], 'm');
    // With 1 scripted as the result of the id call, the request carries the text "1" in place of
    // an id from the kit.
    mLobby.Script("MakeMessageId", {1});
    state.StampRequest(56, record);
    EXPECT_STREQ(state.GetMessageId(), "1");
    // The id takes bytes 0 to 20, so byte 24 must still hold the fill after both stamps.
    EXPECT_EQ(record[24], 0x55) << "the id writes only its 21 bytes";
}

} // namespace

namespace
{

TEST(NetworkStateMachineInit, RegistersTheLobbysClassesByName)
{
    NetworkStateMachine::Init();
    const std::pair<const char*, const ClassDescriptor*> expected[] = {
        {"TalvexServerSettings", &TalvexServerSettings::StaticClassDescriptor},
        {"GameSettings", &GameSettings::StaticClassDescriptor},
        {"DrovmarkGameSettings", &DrovmarkGameSettings::StaticClassDescriptor},
        {"PersistentScriptGlobals", &PersistentScriptGlobals::StaticClassDescriptor},
        {"OnlinePlayerStats", &OnlinePlayerStats::StaticClassDescriptor},
    };
    for (const auto& [name, descriptor] : expected)
    {
        SCOPED_TRACE(name);
        // Compares addresses: the name has to lead to the class's own static descriptor, not
        // merely to some descriptor.
        EXPECT_EQ(ClassRegistry::FindClass(String(name)), descriptor);
    }
}

} // namespace
