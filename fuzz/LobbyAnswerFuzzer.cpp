// A fuzzed answer handed to a live request state: the first byte chooses the state (every request kind that takes an
// answer), the state is queued and started against the recording lobby client, and the rest of the input arrives as
// its answer, unchecked, with the request's message id written in so that it matches; the same bytes go to the buddy
// callback. A state must never read past the answer, whatever its size, and must end or wait.

#include "online/OnlineLibrary.h"
#include "online/lobby/AccountStates.h"
#include "online/lobby/BuddyListManager.h"
#include "online/lobby/BuddyStates.h"
#include "online/lobby/ChatStates.h"
#include "online/lobby/ConnectionStates.h"
#include "online/lobby/GameStates.h"
#include "online/lobby/NetworkStateMachine.h"
#include "online/lobby/NewsStates.h"
#include "online/lobby/PlayerStates.h"
#include "tests/support/RecordingTalvexLobby.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace
{

// Listeners that take whatever they are told.
struct Quiet : CreateSessionListener,
               EndSessionListener,
               SetLocalizationListener,
               LobbyOptionsListener,
               AccountRegisterListener,
               AccountDeleteListener,
               AccountLoginListener,
               GetPolicyListener,
               GetNewsListener,
               GetUniverseListListener,
               GetChannelListListener,
               JoinChannelListener,
               SetGameListFilterListener,
               GetGameListListener,
               CreateGameListener,
               JoinGameListener,
               GetGameInfoListener,
               PlayerListListener,
               GetPlayerInfoListener,
               FindPlayerByNameListener,
               GetBuddyStatusListener,
               GetBuddyRequestsListener,
               RemoveBuddyListener,
               BuddyListListener
{
    // Each callback is empty, so nothing a state reports can change the run. What is tested is how
    // the states read the answer before they call these.
    void OnSessionCreated() override {}
    void OnCreateSessionFailed() override {}
    void OnSessionEnded() override {}
    void OnEndSessionFailed() override {}
    void OnLocalizationSet() override {}
    void OnSetLocalizationFailed() override {}
    void OnLobbyOptionsSet() override {}
    void OnLobbyOptionsFailed() override {}
    void OnAccountRegistered() override {}
    void OnAccountRegisterFailed() override {}
    void OnAccountDeleted() override {}
    void OnAccountDeleteFailed() override {}
    // The counted records passed to these callbacks are not kept, so the listener does not prolong
    // the life of anything an answer produced.
    void OnLoggedIn(const Counted<TalvexServerSettings>&, int32_t) override {}
    void OnLoginFailed(int32_t) override {}
    void OnPolicy(const String&) override {}
    void OnPolicyFailed() override {}
    void OnNewsItem(int32_t, const String&, int32_t) override {}
    void OnNewsDone() override {}
    void OnNewsFailed() override {}
    void OnUniverse(const String&, const String&, const String&, int32_t, int32_t, int32_t, int32_t, bool) override {}
    void OnUniverseNews(const String&) override {}
    void OnUniverseListDone() override {}
    void OnUniverseListFailed() override {}
    void OnChannel(int32_t, const String&, uint16_t, uint16_t) override {}
    void OnChannelListDone() override {}
    void OnChannelListFailed() override {}
    void OnChannelJoined(const Counted<TalvexServerSettings>&) override {}
    void OnJoinChannelFailed() override {}
    void OnGameListFilterSet() override {}
    void OnGameListFilterFailed() override {}
    void OnGameListDone() override {}
    void OnGameListFailed() override {}
    void OnGame(const Counted<GameSettings>&) override {}
    void OnGameCreated() override {}
    void OnCreateGameFailed(int32_t) override {}
    void OnGameJoined() override {}
    void OnJoinGameFailed(int32_t) override {}
    void OnGameInfo(const Counted<GameSettings>&) override {}
    void OnGameInfoFailed(const Counted<GameSettings>&) override {}
    void OnPlayerListDone() override {}
    void OnPlayerListFailed() override {}
    void OnPlayer(const Counted<OnlinePlayerStats>&) override {}
    void OnPlayerInfo(const Counted<OnlinePlayerStats>&) override {}
    void OnPlayerInfoFailed(const Counted<OnlinePlayerStats>&) override {}
    void OnPlayerFound(const Counted<OnlinePlayerStats>&) override {}
    void OnPlayerNotFound(const String&) override {}
    void OnBuddyStatusDone() override {}
    void OnBuddyStatusFailed() override {}
    void OnBuddyStatus(const Counted<OnlinePlayerStats>&) override {}
    void OnBuddyRequest(const Counted<OnlinePlayerStats>&) override {}
    void OnBuddyRemoved(const Counted<OnlinePlayerStats>&) override {}
    void OnRemoveBuddyFailed(const Counted<OnlinePlayerStats>&) override {}
    void OnBuddyRequestReceived(const Counted<OnlinePlayerStats>&) override {}
    void OnBuddyAdded(const Counted<OnlinePlayerStats>&) override {}
    void OnBuddyChanged(const Counted<OnlinePlayerStats>&) override {}
    void OnBuddyListRefreshed() override {}
    void OnBuddyRemoveFailed(const Counted<OnlinePlayerStats>&) override {}
    void OnBuddyOnline(const Counted<OnlinePlayerStats>&) override {}
    void OnBuddyOffline(const Counted<OnlinePlayerStats>&) override {}
    void OnBuddyNotice(const Counted<OnlinePlayerStats>&, const String&) override {}
    void OnGameInvitation(const Counted<OnlinePlayerStats>&) override {}
    void OnBuddyChat(const Counted<OnlinePlayerStats>&, const String&) override {}
};

// Pairs a way to make a state with the type under which its answer is queued.
struct Kind
{
    // Types from 0x800 up mark an answer whose request was recorded under the type less 0x800; the
    // others use one number for both.
    int32_t mAnswerType;
    // Takes the listener as an argument because the table outlives it: the table is static, while
    // a Quiet exists for one input only.
    std::function<std::unique_ptr<NetworkState>(Quiet&)> mMake;
};

// Builds the table that the first input byte indexes. Adding, removing or moving an entry changes
// which state a saved input selects.
std::vector<Kind> Kinds()
{
    // Called when a state is made and not while the table is built, so no game is held in the
    // static table.
    auto game = [] { return NewLobbyGame(); };
    // Of the 28 entries, two pairs share a state class: GetUniverseListState is answered under 122
    // and under 0x800 + 122, and PlayerListState differs in its last argument, 0 for type 32 and 1
    // for type 126.
    return {
        {56, [](Quiet& q) { return std::make_unique<CreateSessionState>(&q); }},
        {57, [](Quiet& q) { return std::make_unique<EndSessionState>(&q); }},
        {106, [](Quiet& q) { return std::make_unique<SetLocalizationState>(1, 1, &q); }},
        {141, [](Quiet& q) { return std::make_unique<LobbyOptionsState>(&q); }},
        {5, [](Quiet& q) { return std::make_unique<AccountRegisterState>(String("a"), String("b"), &q); }},
        {0, [](Quiet& q) { return std::make_unique<AccountDeleteState>(String("b"), &q); }},
        {3, [](Quiet& q) { return std::make_unique<AccountLoginState>(String("a"), String("b"), &q); }},
        {38, [](Quiet& q) { return std::make_unique<GetPolicyState>(&q); }},
        {25, [](Quiet& q) { return std::make_unique<GetNewsState>(false, &q); }},
        {107, [](Quiet&) { return std::make_unique<MarkNewsReadState>(3); }},
        {122, [](Quiet& q) { return std::make_unique<GetUniverseListState>(1, 1, &q); }},
        {0x800 + 122, [](Quiet& q) { return std::make_unique<GetUniverseListState>(1, 1, &q); }},
        {130, [](Quiet& q) { return std::make_unique<GetChannelListState>(0, 255, &q); }},
        {45, [](Quiet& q) { return std::make_unique<JoinChannelState>(1, String(""), &q); }},
        {95, [](Quiet&) { return std::make_unique<ChannelChatState>(String("gg")); }},
        {58, [](Quiet& q) { return std::make_unique<SetGameListFilterState>(1, &q); }},
        {33, [](Quiet& q) { return std::make_unique<GetGameListState>(0, 20, &q); }},
        {17, [game](Quiet& q) { return std::make_unique<CreateGameState>(game(), &q); }},
        {44, [game](Quiet& q) { return std::make_unique<JoinGameState>(game(), &q); }},
        {29, [game](Quiet& q) { return std::make_unique<GetGameInfoState>(game(), &q); }},
        {32, [](Quiet& q) { return std::make_unique<PlayerListState>(&q, 1, 0); }},
        {126, [](Quiet& q) { return std::make_unique<PlayerListState>(&q, 1, 1); }},
        {37, [](Quiet& q) { return std::make_unique<GetPlayerInfoState>(NewLobbyPlayer(), &q); }},
        {23, [](Quiet& q) { return std::make_unique<FindPlayerByNameState>(String("a"), &q); }},
        {125, [](Quiet& q) { return std::make_unique<GetBuddyStatusState>(&q); }},
        {137, [](Quiet& q) { return std::make_unique<GetBuddyRequestsState>(&q); }},
        {12, [](Quiet&) { return std::make_unique<AddBuddyState>(NewLobbyPlayer()); }},
        {50, [](Quiet& q) { return std::make_unique<RemoveBuddyState>(NewLobbyPlayer(), &q); }},
    };
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Built once and kept between inputs. It holds only factories, so no state, game or player is
    // made until an entry is called, which happens after RegisterOnline.
    static const std::vector<Kind> kinds = Kinds();
    if (size < 1)
    {
        return 0;
    }
    RegisterOnline();
    float now = 100.0f;
    // The clock reads now by reference, so time moves only where this function changes it, and the
    // clock has to be taken away before now goes out of scope.
    NetworkStateMachine::SetClock([&now] { return now; });
    {
        // The order of declaration matters here: locals are destroyed in reverse, so the buddy
        // manager goes before the machine it refers to, and the listener and the lobby client
        // outlive both.
        RecordingTalvexLobby lobby;
        lobby.mSessionKey = "KEYKEYKEYKEYKEY1";
        CurrentLobbyConnection = 1;
        Quiet quiet;
        NetworkStateMachine machine;
        BuddyListManager buddies(machine);
        buddies.SetListener(&quiet);
        // The byte does two jobs: its remainder picks the entry and its top bit decides below
        // whether the header is copied. Byte 16 and byte 0x80 (128 = 4 * 28 + 16) both pick
        // GetGameListState, the first with the header copied and the second without. Each entry
        // can be reached both ways.
        const Kind& kind = kinds[data[0] % kinds.size()];
        machine.AddState(kind.mMake(quiet));
        // The request must go out in this round, because its record is looked up below to make the
        // answer match.
        machine.Update(true, false);
        // The answer is handed over at its own size: a copy the exact length, so that any read past it is caught.
        std::vector<uint8_t> answer(data + 1, data + size);
        // For the entry 0x800 + 122 = 2170 this gives 122, the type its request is looked up by.
        const int32_t requestType = kind.mAnswerType >= 0x800 ? kind.mAnswerType - 0x800 : kind.mAnswerType;
        const std::vector<uint8_t> request = lobby.LastRecord(requestType);
        // Both buffers must hold the 21 bytes that are copied. A missing or short request, or an
        // answer of 20 bytes or fewer, leaves the input bytes as they are, as does a set top bit.
        if (request.size() >= 21 && answer.size() >= 21 && (data[0] & 0x80) == 0)
        {
            // Replaces the whole start of the answer and not just the id, so input bytes 1 to 21
            // have no effect on this path.
            std::memcpy(answer.data(), request.data(), 21);
        }
        // Queued under the table's own type, with 0x800 still in it where the entry has it, and
        // not under requestType.
        lobby.QueueRawAnswer(kind.mAnswerType, answer);
        // The clock still reads 100 in both rounds, so the answer is handled before any time
        // passes.
        machine.Update(true, false);
        machine.Update(true, false);
        // Index 63 is the last byte touched below, so shorter answers send no buddy event. With
        // the selector byte in front, the input needs at least 65 bytes.
        if (answer.size() >= 64)
        {
            answer[63] = 0; // the buddy event's name field ends inside the record the client checked
            // The type comes from one byte and so lies between 0 and 255. The text starts at 28
            // and the NUL at 63 ends it after 35 characters at most. The header copy stops at byte
            // 20, so both are still raw input.
            lobby.QueueBuddyEvent(static_cast<int32_t>(answer[24]), reinterpret_cast<const char*>(answer.data() + 28));
        }
        // The manager was built on this machine, so it is updated first and the machine's next
        // round can run whatever it has queued.
        buddies.Update(false);
        machine.Update(true, false);
        // Moves the clock from 100 to 131 in one step, so a state that is still waiting meets the
        // passage of time without a real delay.
        now += 31.0f;
        machine.Update(true, false);
        // Runs while the listener and the lobby client still exist, since states left in the
        // machine may refer to them.
        machine.Shutdown();
        // The chat queues are shared by the whole process; messages left in them would make the
        // next input's result depend on this one.
        ClearLobbyChatQueues();
    }
    // The installed clock refers to a local of this function and must not stay behind after the
    // return.
    NetworkStateMachine::SetClock(nullptr);
    CurrentLobbyConnection = -1;
    return 0;
}
