/*
 * Feeds the menu's lists of universes, news and chat channels and moves the player from one
 * channel to another. Universes, news and joins block in RunPending, while the channel list is
 * fetched in the background: its entries arrive in OnChannel, and EndChannelList closes it.
 * Entries go straight to the menu script, and what stays here is their ids, enough to tell a new
 * entry from a known one. LobbyProgress guards the channel list, so an entry or an end that comes
 * outside kChannelListPending is dropped.
 */
#include "online/menus/NetworkStateMachineToMenuInterface.h"

#include "core/script/CoreScript.h"
#include "game/text/QJLocalizer.h"
#include "online/lobby/GameStates.h"
#include "online/lobby/NewsStates.h"
#include "online/lobby/PlayerStates.h"
#include "online/menus/LobbyProgress.h"
#include "online/menus/MenuScriptFunctions.h"
#include "online/records/OnlinePlayerStats.h"
#include "online/session/OnlineBuild.h"
#include "ui/menu/DialogBox.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace
{

bool Contains(const std::vector<int32_t>& ids, int32_t id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The text after the marker when the text holds it.
bool TextAfterMarker(const String& text, const char* marker, String& rest)
{
    // The marker may stand anywhere. With the marker [UNIVERSE_NEWS], the text A[UNIVERSE_NEWS]B
    // gives B, and the part before the marker is lost. Without a match rest keeps its value, so
    // one variable can serve several tests in a row.
    const char* found = std::strstr(text.GetText(), marker);
    if (found == nullptr)
    {
        return false;
    }
    rest = String(found + std::strlen(marker));
    return true;
}

} // namespace

// Connects to the given server just for the list and disconnects again; the entries reach the menu
// through OnUniverse during the wait. True means that the list came to its end. SetServerAddress
// replaces mServerSettings, so an address held there before is gone afterwards.
bool NetworkStateMachineToMenuInterface::SetRequestingUniversesState(const String& host, int32_t port)
{
    const String title("$Online.RequestingUniversesTitle");
    const char* failed = "$Online.ConnectToUniverseInformationServerFailed";
    const int32_t languageId = GetOnlineText(String("TalvexLanguageId")).ToInt();
    const int32_t encodingId = GetOnlineText(String("TalvexEncodingId")).ToInt();
    GetDialog().SetHeader(title);
    GetDialog().SetText(String("$Online.RequestingUniversesText"));
    ShowLobbyDialog();
    if (!SetServerAddress(host, port))
    {
        (void)LobbyMessageBox(title, String(failed), kButtonOk);
        HideLobbyDialog();
        return false;
    }
    // The menu's list is emptied once the address is known: a failed lookup leaves the old entries
    // in place, while a failed connect leaves the list empty.
    CallMenuFunction(MenuScriptFunction::kClearUniverses);
    RunPending(LobbyCode::kUniverseConnectPending, std::make_unique<ConnectState>(mServerSettings, this));
    if (LobbyProgress != LobbyCode::kUniverseConnected)
    {
        (void)LobbyMessageBox(title, String(failed), kButtonOk);
        HideLobbyDialog();
        return false;
    }
    RunPending(LobbyCode::kUniverseListPending, std::make_unique<GetUniverseListState>(languageId, encodingId, this));
    // Read before the disconnect, whose own result then takes its place in LobbyProgress.
    const bool listed = LobbyProgress == LobbyCode::kUniverseListDone;
    RunPending(LobbyCode::kDisconnectPending, std::make_unique<DisconnectState>(this));
    if (!listed)
    {
        (void)LobbyMessageBox(title, String("$Online.RequestUniversesFailed"), kButtonOk);
    }
    HideLobbyDialog();
    return listed;
}

void NetworkStateMachineToMenuInterface::OnUniverse(const String& name, const String& textA, const String& textB,
                                                    int32_t valueA, int32_t valueB, int32_t valueC, int32_t valueD,
                                                    bool marker)
{
    // The format has to match the arguments one by one: three strings, four integers and a bool.
    // The values are passed as int, since that is the form a variable argument list carries them
    // in.
    if (mScript != nullptr)
    {
        (void)mScript->GetContext().CallFunctionWithArgs(
            MenuScriptFunction::kAddUniverse, "sssiiiib", EscapeMenuText(name).GetText(), textA.GetText(),
            textB.GetText(), int(valueA), int(valueB), int(valueC), int(valueD), int(marker));
    }
}

void NetworkStateMachineToMenuInterface::OnUniverseNews(const String& text)
{
    CallMenuFunction(MenuScriptFunction::kSetUniverseListNews, EscapeMenuText(text));
}

void NetworkStateMachineToMenuInterface::OnUniverseListDone()
{
    (void)WriteLobbyResult(LobbyCode::kUniverseListDone);
}

void NetworkStateMachineToMenuInterface::OnUniverseListFailed()
{
    (void)WriteLobbyResult(LobbyCode::kUniverseListFailed);
}

// Blocks while OnNewsItem passes the items to the menu. The outcome is not tested, so a failed
// retrieval closes the dialog without a message.
void NetworkStateMachineToMenuInterface::SetRetrieveNewsState()
{
    ShowLobbyDialog();
    mNewsKindIds.clear();
    mProductNewsIds.clear();
    mUniverseNewsIds.clear();
    GetDialog().SetHeader(String("$Online.NewsTitle"));
    GetDialog().SetText(String("$Online.NewsText"));
    CallMenuFunction(MenuScriptFunction::kClearAllNews);
    RunPending(LobbyCode::kNewsPending, std::make_unique<GetNewsState>(false, this));
    // Duplicates are told apart within one retrieval only.
    mNewsKindIds.clear();
    mProductNewsIds.clear();
    mUniverseNewsIds.clear();
    HideLobbyDialog();
}

// Queued without a wait, so it can also be called from OnNewsItem while a retrieval is still
// running.
void NetworkStateMachineToMenuInterface::SetNewsAsRead(int32_t newsId)
{
    GetMachine().AddState(std::make_unique<MarkNewsReadState>(newsId));
}

void NetworkStateMachineToMenuInterface::CallNewsFunction(const char* name, int32_t id, const String& text, bool news)
{
    if (mScript != nullptr)
    {
        (void)mScript->GetContext().CallFunctionWithArgs(name, "isb", int(id), EscapeMenuText(text).GetText(),
                                                         int(news));
    }
}

// Sorts an item into product or universe news and hands it to the script. An id may come more than
// once. Kind 1 marks the id as news, and kind 0 takes over that mark: id 7 with kind 1 and then
// with kind 0 is passed as news both times, but with kind 0 first that first call says false.
// Other kinds pass false.
void NetworkStateMachineToMenuInterface::OnNewsItem(int32_t id, const String& text, int32_t kind)
{
    bool news = false;
    if (kind == 1)
    {
        news = true;
        if (!Contains(mNewsKindIds, id))
        {
            mNewsKindIds.push_back(id);
        }
    }
    else if (kind == 0)
    {
        news = Contains(mNewsKindIds, id);
    }
    // An id that has been filed keeps its list for the rest of the retrieval, so a further text
    // under the same id needs no marker.
    if (Contains(mProductNewsIds, id))
    {
        CallNewsFunction(MenuScriptFunction::kAddDrovmarkNews, id, text, news);
    }
    else if (Contains(mUniverseNewsIds, id))
    {
        CallNewsFunction(MenuScriptFunction::kAddUniverseNews, id, text, news);
    }
    else if (!kOnlineAlternateBuild)
    {
        // In this build an id not seen before goes to the product news, and its text is not
        // searched for markers.
        mProductNewsIds.push_back(id);
        CallNewsFunction(MenuScriptFunction::kAddDrovmarkNews, id, text, news);
    }
    else
    {
        // Here the marker decides. The product marker is tested first and wins if a text holds
        // both. A text with neither is not shown, and its id is not stored, so a later text under
        // that id can still be filed.
        String rest;
        if (TextAfterMarker(text, "[DROVMARK_NEWS]", rest))
        {
            mProductNewsIds.push_back(id);
            CallNewsFunction(MenuScriptFunction::kAddDrovmarkNews, id, rest, news);
            SetNewsAsRead(id);
        }
        else if (TextAfterMarker(text, "[UNIVERSE_NEWS]", rest))
        {
            mUniverseNewsIds.push_back(id);
            CallNewsFunction(MenuScriptFunction::kAddUniverseNews, id, rest, news);
            SetNewsAsRead(id);
        }
    }
}

void NetworkStateMachineToMenuInterface::OnNewsDone()
{
    // The script hears of the end when the result is accepted, so an answer outside the wait does
    // not reach the menu.
    if (WriteLobbyResult(LobbyCode::kNewsReceived))
    {
        CallMenuFunction(MenuScriptFunction::kNewsReceived);
    }
}

void NetworkStateMachineToMenuInterface::OnNewsFailed()
{
    (void)WriteLobbyResult(LobbyCode::kNewsFailed);
}

// Starts a refresh of the channel list and returns at once; OnChannel and EndChannelList do the
// rest.
void NetworkStateMachineToMenuInterface::SetUpdateChannelsState()
{
    // A request still under way is cancelled, so that its entries do not mix with those of the new
    // one.
    if (mChannelListRequestId != -1)
    {
        GetMachine().CancelState(mChannelListRequestId);
    }
    LobbyProgress = LobbyCode::kChannelListPending;
    // OnChannel sets the mark again for each channel the server names, and EndChannelList removes
    // those left unmarked. With 3 and 5 known and 5 and 8 received, 5 is updated, 8 is added and 3
    // is removed.
    for (ChatChannel& channel : mChatChannels)
    {
        channel.mSeen = false;
    }
    auto state = std::make_unique<GetChannelListState>(0, 255, this);
    // The id has to be read before the move, which leaves the pointer empty.
    mChannelListRequestId = state->GetId();
    GetMachine().AddState(std::move(state));
}

void NetworkStateMachineToMenuInterface::OnChannel(int32_t id, const String& name, uint16_t valueA, uint16_t valueB)
{
    if (LobbyProgress != LobbyCode::kChannelListPending)
    {
        return;
    }
    const bool buddyHere = mBuddyManager && mBuddyManager->IsBuddyInChannel(id);
    const char* function = MenuScriptFunction::kAddChatChannel;
    auto known = std::find_if(mChatChannels.begin(), mChatChannels.end(),
                              [id](const ChatChannel& channel) { return channel.mId == id; });
    if (known != mChatChannels.end())
    {
        known->mSeen = true;
        function = MenuScriptFunction::kUpdateChatChannel;
    }
    else
    {
        // A new channel enters as seen, otherwise the end of this same list would remove it again.
        mChatChannels.push_back(ChatChannel{id, true});
    }
    if (mScript != nullptr)
    {
        (void)mScript->GetContext().CallFunctionWithArgs(function, "isiib", int(id), EscapeMenuText(name).GetText(),
                                                         int(valueA), int(valueB), int(buddyHere));
    }
}

// Serves both a finished and a failed list. Progress and request id are settled before the script
// is called, so a new refresh started from one of those calls finds no old request to cancel.
void NetworkStateMachineToMenuInterface::EndChannelList(int32_t result)
{
    if (LobbyProgress != LobbyCode::kChannelListPending)
    {
        return;
    }
    LobbyProgress = result;
    mChannelListRequestId = -1;
    // Taken first: the script's calls may change the list.
    std::vector<ChatChannel> channels;
    channels.swap(mChatChannels);
    // Seen channels go back into the member list in their old order; the others leave the menu one
    // call at a time.
    for (const ChatChannel& channel : channels)
    {
        if (channel.mSeen)
        {
            mChatChannels.push_back(channel);
        }
        else
        {
            CallMenuFunction(MenuScriptFunction::kRemoveChatChannel, channel.mId);
        }
    }
    CallMenuFunction(MenuScriptFunction::kChannelsRetrieved);
}

void NetworkStateMachineToMenuInterface::OnChannelListDone()
{
    EndChannelList(LobbyCode::kChannelListDone);
}

void NetworkStateMachineToMenuInterface::OnChannelListFailed()
{
    EndChannelList(LobbyCode::kChannelListFailed);
}

// Asking for the channel the player is already in succeeds at once, without a dialog or any
// traffic.
bool NetworkStateMachineToMenuInterface::SetJoinChannelState(int32_t channelId, const String& password)
{
    if (channelId == mCurrentChannelId)
    {
        return true;
    }
    const String title("$Online.JoiningChatChannel");
    GetDialog().SetHeader(title);
    GetDialog().SetText(title);
    ShowLobbyDialog();
    const bool joined = JoinChannelAndReconnect(title, channelId, password);
    HideLobbyDialog();
    return joined;
}

// Joins a channel, reconnects to the server named in the answer and sets the game list filter.
// Each failure shows its own message. The dialog stays open either way, because both callers go on
// to use or close it themselves.
bool NetworkStateMachineToMenuInterface::JoinChannelAndReconnect(const String& title, int32_t channelId,
                                                                 const String& password)
{
    ClearLobbyChatQueueA();
    mCurrentChannelId = channelId;
    RunPending(LobbyCode::kChannelJoinPending, std::make_unique<JoinChannelState>(channelId, password, this));
    if (LobbyProgress != LobbyCode::kChannelJoined)
    {
        (void)LobbyMessageBox(title, String("$Online.CouldNotConnectToChatChannel"), kButtonOk);
        return false;
    }
    // OnChannelJoined has replaced mServerSettings, so this connect leads to the channel's server.
    // The old connection is closed first.
    RunPending(LobbyCode::kDisconnectPending, std::make_unique<DisconnectState>(this));
    RunPending(LobbyCode::kLobbyConnectPending, std::make_unique<ConnectState>(mServerSettings, this));
    if (LobbyProgress != LobbyCode::kLobbyConnected)
    {
        (void)LobbyMessageBox(title, String("$Online.CouldNotConnectToChatChannel"), kButtonOk);
        return false;
    }
    // The filter is requested on the new connection, and the join does not count as complete until
    // it is confirmed.
    RunPending(LobbyCode::kFilterPending, std::make_unique<SetGameListFilterState>(channelId, this));
    if (LobbyProgress != LobbyCode::kFilterDone)
    {
        (void)LobbyMessageBox(title, String("$Online.CouldNotFilterGameList"), kButtonOk);
        return false;
    }
    GetMachine().AddState(std::make_unique<UpdatePlayerStatusState>(1));
    // The local record gets the channel once all the steps have succeeded. SetJoinGameByPlayer
    // reads the same field of another player's record to find the channel to join.
    if (OnlinePlayerStats* stats = GetLocalPlayerStats())
    {
        stats->mChannelId = channelId;
    }
    return true;
}

// The settings change when the result is accepted, so an answer that no wait expects cannot
// redirect the next connect.
void NetworkStateMachineToMenuInterface::OnChannelJoined(const Counted<TalvexServerSettings>& settings)
{
    if (WriteLobbyResult(LobbyCode::kChannelJoined))
    {
        mServerSettings = settings;
    }
}

void NetworkStateMachineToMenuInterface::OnJoinChannelFailed()
{
    (void)WriteLobbyResult(LobbyCode::kChannelJoinFailed);
}

void NetworkStateMachineToMenuInterface::OnGameListFilterSet()
{
    (void)WriteLobbyResult(LobbyCode::kFilterDone);
}

void NetworkStateMachineToMenuInterface::OnGameListFilterFailed()
{
    (void)WriteLobbyResult(LobbyCode::kFilterFailed);
}

void NetworkStateMachineToMenuInterface::OnChatMessageCount(int32_t /*kind*/, int32_t count)
{
    CallMenuFunction(MenuScriptFunction::kChatMessageCount, count);
}

void NetworkStateMachineToMenuInterface::OnChatMessage(int32_t /*kind*/, int32_t /*senderId*/, const String& senderName,
                                                       const String& text)
{
    // Name and text are both escaped, so the menu shows them as plain characters. Without a script
    // the message is dropped.
    if (mScript != nullptr)
    {
        (void)mScript->GetContext().CallFunctionWithArgs(MenuScriptFunction::kChatMessageReceived, "ss",
                                                         EscapeMenuText(senderName).GetText(),
                                                         EscapeMenuText(text).GetText());
    }
}
