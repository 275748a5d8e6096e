// The menus' modal lobby machinery and the script-facing interface driven by random operations: request results
// written over random progress codes, lobby and session errors, menu frames with their error check, message boxes
// with any buttons, notices of any text with popups switched on and off, waits that end by a result or the player's
// cancel; games of any options listed, filtered by any attribute values, fetched and refreshed by any index, their
// refreshes answered, and buddy events and notices of any text; then the interface's script methods with any
// arguments over the recording lobby fake, whose requests get answers of any status and bytes while they wait, and
// the listener operations called with any values between them. The player is a pad that
// plays the input's bytes as readings, then keeps pressing confirm and cancel in turn, so every panel is answered.
// Nothing may crash or read out of range, no wait may run for ever, and the error counter stays within 0 to 5.

#include "base/system/ApplicationVersion.h"
#include "base/system/PadDevice.h"
#include "base/system/PadReading.h"
#include "core/object/ClassRegistry.h"
#include "entity/control/PadKeys.h"
#include "fuzz/FuzzQuietSystem.h"
#include "online/OnlineLibrary.h"
#include "online/lobby/NetworkState.h"
#include "online/lobby/NetworkStateMachine.h"
#include "online/menus/LobbyModal.h"
#include "online/menus/LobbyProgress.h"
#include "online/menus/NetworkStateMachineToMenuInterface.h"
#include "online/records/DrovmarkGameSettings.h"
#include "online/records/OnlinePlayerStats.h"
#include "tests/support/RecordingTalvexLobby.h"
#include "ui/menu/DialogBox.h"
#include "ui/menu/ZORMenu.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{

class FuzzPad : public ControllerDevice
{
public:
    bool Open(int) override { return true; }
    void Close() override {}
    bool IsConnected() override { return true; }
    void SetDeadZones(float, float, float, float) override {}
    bool Update(PadReading* out) override
    {
        *out = PadReading{};
        ++mFrames;
        if (mAt < mSize)
        {
            const uint8_t byte = mData[mAt++];
            out->mPressure[byte % 12] = 255;
            return (byte & 0x80) == 0;
        }
        // Two seconds of frames with nothing held lets any box open; then confirm and cancel in turn.
        const uint32_t phase = (mFrames / 70) % 4;
        if (phase == 1)
        {
            out->mPressure[PadKeys::kCross] = 255;
        }
        else if (phase == 3)
        {
            out->mPressure[PadKeys::kTriangle] = 255;
        }
        return true;
    }

    const uint8_t* mData = nullptr;
    size_t mSize = 0;
    size_t mAt = 0;
    uint32_t mFrames = 0;
};

struct Input
{
    const uint8_t* mData;
    size_t mSize;
    size_t mAt = 0;
    uint8_t Byte() { return mAt < mSize ? mData[mAt++] : 0; }
    int32_t Int() { return int32_t(uint32_t(Byte()) | uint32_t(Byte()) << 8) - 0x8000; }
    std::string Text()
    {
        std::string text;
        for (uint8_t n = Byte() % 40; n > 0 && mAt < mSize; --n)
        {
            text += char(Byte());
        }
        return text;
    }
};

// A frame limit far above any answer the pad gives or any request's time-out: a wait beyond it ran for ever.
constexpr uint32_t kFrameLimit = 400000;

// Answers the fake's newest request while the interface waits: each of its steps may queue an answer of any status,
// size and bytes (the request's message id echoed, so that it is heard) or a connection's outcome.
class FuzzAnswerer : public NetworkState
{
public:
    FuzzAnswerer(RecordingTalvexLobby& lobby, Input& in) : mLobby(lobby), mIn(in) {}
    void Start() override { SetStatus(RequestPending); }
    void Poll() override
    {
        const uint8_t choice = mIn.Byte();
        if ((choice & 3) == 0 && !mLobby.mRequests.empty())
        {
            const int32_t type = mLobby.mRequests.back().first;
            const size_t size = 24 + mIn.Byte() * 2;
            const int32_t status = (choice & 4) != 0 ? 0 : -int32_t(mIn.Byte());
            std::string bytes = mIn.Text();
            mLobby.QueueAnswer(type, size, status,
                               [bytes](std::vector<uint8_t>& answer)
                               {
                                   for (size_t i = 0; i < bytes.size() && 28 + i < answer.size(); ++i)
                                   {
                                       answer[28 + i] = uint8_t(bytes[i]);
                                   }
                               });
        }
        else if ((choice & 3) == 1)
        {
            mLobby.QueueConnect((choice & 8) != 0 ? 1 : -1);
        }
    }

private:
    RecordingTalvexLobby& mLobby;
    Input& mIn;
};

Counted<OnlinePlayerStats> MakePlayer(Input& in)
{
    SendCreateInitCallback createAlone(nullptr);
    Counted<OnlinePlayerStats> player(RttiCast<OnlinePlayerStats>(
        ClassRegistry::CreateObject(&OnlinePlayerStats::StaticClassDescriptor, createAlone)));
    player->mPlayerId = in.Int() % 8;
    player->mName = String(in.Text().c_str());
    player->mStatus = in.Byte() % 5;
    player->mChannelId = in.Int() % 4;
    player->mGameId = in.Int();
    return player;
}

Counted<DrovmarkGameSettings> MakeGame(Input& in)
{
    Counted<DrovmarkGameSettings> game(new DrovmarkGameSettings());
    game->mGameMode = in.Int() % 12;
    game->mPing = uint16_t(in.Int());
    game->mSpawnLimit = in.Int() % 8;
    game->mTimeLimit = in.Int() % 48;
    game->mKillLimit = in.Int() % 6;
    game->mPointsLimit = in.Int() % 40;
    game->mBots = in.Int() % 20;
    game->mJoinLock = (in.Byte() & 1) != 0 ? DrovmarkGameSettings::kJoinLockEnabled : 0;
    game->SetWorldId(in.Int());
    game->SetGameName(String(in.Text().c_str()));
    return game;
}

// One script method or listener operation of the interface with arguments from the input.
void RunInterface(NetworkStateMachineToMenuInterface& lobby, Input& in, uint8_t which)
{
    const String textA(in.Text().c_str());
    const String textB(in.Text().c_str());
    const int32_t number = in.Int();
    const bool flag = (in.Byte() & 1) != 0;
    switch (which % 30)
    {
        case 0:
            (void)lobby.SetNetworkInitAdapterState(textA, textB);
            break;
        case 1:
            lobby.SetNetworkDeInitState();
            break;
        case 2:
            (void)lobby.SetLoginAccountState(flag ? String("127.0.0.1") : textA, number, textB, textA, flag);
            break;
        case 3:
            (void)lobby.SetLogoutAccountState(flag);
            break;
        case 4:
            (void)lobby.SetDeleteAccountState(flag ? String("10.0.0.1:99") : textA, number, textB, textA);
            break;
        case 5:
            (void)lobby.SetRequestingUniversesState(flag ? String("127.0.0.1") : textA, number);
            break;
        case 6:
            lobby.SetRetrieveNewsState();
            break;
        case 7:
            lobby.SetNewsAsRead(number);
            lobby.SetUpdateChannelsState();
            break;
        case 8:
            (void)lobby.SetJoinChannelState(number % 4, textA);
            break;
        case 9:
            (void)lobby.SetRequestGameListState(number, in.Int());
            break;
        case 10:
            lobby.AddListedGame(MakeGame(in));
            lobby.mEnableFilter = flag;
            lobby.mPingFilter = number % 4;
            lobby.mTimeFilter = in.Int() % 8;
            lobby.FilterGameList();
            break;
        case 11:
            lobby.SetUpdateGameByIndex(number % 6);
            (void)lobby.GetGame(in.Int() % 6);
            break;
        case 12:
        {
            Counted<DrovmarkGameSettings> game = MakeGame(in);
            (void)lobby.SetCreateGameState(game.Get());
            break;
        }
        case 13:
        {
            Counted<DrovmarkGameSettings> game = MakeGame(in);
            CoreObject* listed = lobby.GetGame(number % 4);
            (void)lobby.SetJoinGameState(listed != nullptr ? static_cast<GameSettings*>(listed) : game.Get());
            break;
        }
        case 14:
            (void)lobby.SetJoinGameByPlayer(MakePlayer(in).Get());
            break;
        case 15:
            (void)lobby.ListPlayersByGameIndex(number % 6);
            break;
        case 16:
            lobby.ListLobbyPlayers(flag);
            break;
        case 17:
            (void)lobby.RequestPlayerInfo(MakePlayer(in).Get());
            break;
        case 18:
            lobby.AddBuddy(MakePlayer(in).Get());
            break;
        case 19:
            (void)lobby.BuddyAddByNameRequest(textA);
            break;
        case 20:
            (void)lobby.RemoveBuddy(MakePlayer(in).Get());
            break;
        case 21:
            (void)lobby.ConfirmAddBuddy(MakePlayer(in).Get());
            break;
        case 22:
            lobby.SendBuddyChatMessage(MakePlayer(in).Get());
            break;
        case 23:
            lobby.OnChannel(number % 5, textA, uint16_t(in.Int()), uint16_t(in.Int()));
            lobby.OnNewsItem(number % 5, textB, in.Byte() % 3);
            if (flag)
            {
                lobby.OnChannelListDone();
            }
            break;
        case 24:
            lobby.OnPlayer(MakePlayer(in));
            lobby.OnPlayerInfo(MakePlayer(in));
            lobby.OnPlayerInfoFailed(MakePlayer(in));
            if (flag)
            {
                lobby.OnPlayerListDone();
            }
            break;
        case 25:
            lobby.OnGame(Counted<GameSettings>(MakeGame(in).Get()));
            lobby.OnLoginFailed(number);
            lobby.OnCreateGameFailed(in.Int());
            lobby.OnJoinGameFailed(in.Int());
            break;
        case 26:
            lobby.OnConnected();
            lobby.OnConnectFailed();
            lobby.OnChatMessage('a', number, textA, textB);
            lobby.OnUniverse(textA, textB, textA, number, number, number, number, flag);
            break;
        case 27:
            lobby.ClearChatChannelList();
            lobby.ClearLobbyPlayers();
            lobby.CancelGameUpdates();
            if (flag)
            {
                lobby.ResetLobbyLists();
            }
            break;
        case 28:
            lobby.ScriptEnablePopUps(flag);
            lobby.MenuFrameUpdate();
            break;
        default:
            (void)lobby.CheckNetworkError(flag);
            break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = false;
    if (!ready)
    {
        CreateQuietSystem();
        RegisterOnline();
        gApplicationVersion.mRegion = 1;
        ready = true;
    }
    NetworkStateMachine machine;
    RecordingTalvexLobby fake;
    CurrentLobbyConnection = 1;
    // The requests' time-outs run on a clock that every look at it advances, so that each wait ends by its own.
    float clock = 0.0f;
    NetworkStateMachine::SetClock([&clock] { return clock += 0.25f; });
    FuzzPad pad;
    ZORMenu::SetInputDevices(&pad, nullptr);
    LobbyProgress = LobbyCode::kIdle;
    GameInfoProgress = LobbyCode::kIdle;
    {
        LobbyModal modal(&machine);
        SendCreateInitCallback createAlone(nullptr);
        Counted<NetworkStateMachineToMenuInterface> lobby(RttiCast<NetworkStateMachineToMenuInterface>(
            ClassRegistry::CreateObject(&NetworkStateMachineToMenuInterface::StaticClassDescriptor, createAlone)));
        Counted<OnlinePlayerStats> player(RttiCast<OnlinePlayerStats>(
            ClassRegistry::CreateObject(&OnlinePlayerStats::StaticClassDescriptor, createAlone)));
        if (!lobby || !player)
        {
            std::abort();
        }
        modal.mClock.mFrozen = true;
        modal.mClock.mDelta = 31;
        lobby->mClock.mFrozen = true;
        lobby->mClock.mDelta = 31;
        Input in{data, size};
        // The pad plays the bytes behind the first half.
        pad.mData = data + size / 2;
        pad.mSize = size - size / 2;
        in.mSize = size / 2;
        NetworkStateMachine::GetInstance().AddState(std::make_unique<FuzzAnswerer>(fake, in));
        while (in.mAt < in.mSize)
        {
            // The lobby client never runs here: there is no client to update.
            const int32_t progress = in.Byte() % 124;
            const uint8_t operation = in.Byte();
            if (operation >= 160)
            {
                RunInterface(*lobby, in, operation);
            }
            else
            {
                switch (operation % 16)
                {
                    case 0:
                        LobbyProgress = progress == 23 ? 22 : progress % 23;
                        break;
                    case 1:
                        (void)WriteLobbyResult(progress);
                        LobbyProgress = LobbyProgress >= 23 ? 22 : LobbyProgress;
                        break;
                    case 2:
                    {
                        const int32_t saved = LobbyProgress;
                        LobbyProgress = progress;
                        modal.OnLobbyError(in.Int());
                        modal.OnSessionError(in.Int());
                        LobbyProgress = saved;
                        break;
                    }
                    case 3:
                        modal.OnSessionLost();
                        break;
                    case 4:
                        modal.MenuFrameUpdate();
                        break;
                    case 5:
                        (void)modal.CheckNetworkError((progress & 1) != 0);
                        break;
                    case 6:
                    {
                        const int answer =
                            modal.LobbyMessageBox(String(in.Text().c_str()), String(in.Text().c_str()), progress & 7);
                        if (answer != 0 && answer != 1 && answer != 2 && answer != 4)
                        {
                            std::abort();
                        }
                        break;
                    }
                    case 7:
                        (void)modal.QueueNotice(String(in.Text().c_str()), String(in.Text().c_str()));
                        modal.EnablePopUps((progress & 1) != 0);
                        break;
                    case 8:
                    {
                        // A wait that the player cancels.
                        modal.GetDialog().ClearControls();
                        modal.GetDialog().AddControl(LobbyModal::kKeyCancel, String("$Conditions.Cancel"));
                        modal.ShowLobbyDialog();
                        LobbyProgress = LobbyCode::kLookupPending;
                        (void)modal.WaitWhilePendingOrCancelled(LobbyCode::kLookupPending);
                        LobbyProgress = LobbyCode::kIdle;
                        break;
                    }
                    default:
                        if (progress & 1)
                        {
                            modal.ShowLobbyDialog();
                        }
                        else
                        {
                            modal.HideLobbyDialog();
                        }
                        break;
                }
            }
            if (modal.GetErrorCounter() < 0 || modal.GetErrorCounter() > LobbyModal::kErrorThreshold ||
                pad.mFrames > kFrameLimit)
            {
                std::abort();
            }
        }
    }
    NetworkStateMachine::GetInstance().Shutdown();
    NetworkStateMachine::SetClock(nullptr);
    CurrentLobbyConnection = -1;
    ZORMenu::SetInputDevices(nullptr, nullptr);
    LobbyProgress = LobbyCode::kIdle;
    return 0;
}
