#pragma once

// The global functions of the online menu scripts that the lobby interface calls with its results, by name, with the
// argument signature each takes (none when absent). A menu script implements those its menus need; a call of a
// function the script lacks is the script binding's business.
namespace MenuScriptFunction
{
constexpr const char* kClearNetworkConfigs = "ClearNetworkConfigs";
constexpr const char* kAddNetworkConfig = "AddNetworkConfig"; // "ss"
constexpr const char* kSwitchToNetworkInit = "SwitchToNetworkInit";
constexpr const char* kSetPolicy = "SetPolicy"; // "s"
constexpr const char* kClearInvitationList = "ClearInvitationList";
constexpr const char* kClearUniverses = "ClearUniverses";
constexpr const char* kAddUniverse = "AddUniverse";                 // "sssiiiib"
constexpr const char* kSetUniverseListNews = "SetUniverseListNews"; // "s"
constexpr const char* kClearAllNews = "ClearAllNews";
constexpr const char* kAddDrovmarkNews = "AddDrovmarkNews"; // "isb"
constexpr const char* kAddUniverseNews = "AddUniverseNews"; // "isb"
constexpr const char* kNewsReceived = "NewsReceived";
constexpr const char* kAddChatChannel = "AddChatChannel";       // "isiib"
constexpr const char* kUpdateChatChannel = "UpdateChatChannel"; // "isiib"
constexpr const char* kRemoveChatChannel = "RemoveChatChannel"; // "i"
constexpr const char* kChannelsRetrieved = "ChannelsRetrieved";
constexpr const char* kChatMessageCount = "ChatMessageCount";                         // "i"
constexpr const char* kChatMessageReceived = "ChatMessageReceived";                   // "ss"
constexpr const char* kSetGame = "SetGame";                                           // "io"
constexpr const char* kGamesFiltered = "GamesFiltered";                               // "i"
constexpr const char* kUpdateGameInfoSucceeded = "UpdateGameInfoSucceeded";           // "io"
constexpr const char* kUpdateGameInfoFailed = "UpdateGameInfoFailed";                 // "io"
constexpr const char* kGetModeScript = "GetModeScript";                               // "i", result "s"
constexpr const char* kGetLevelFile = "GetLevelFile";                                 // "ii", result "s"
constexpr const char* kGetMissionScript = "GetMissionScript";                         // "ii", result "s"
constexpr const char* kSetGamePlayer = "SetGamePlayer";                               // "io"
constexpr const char* kRetrieveGamePlayersSucceeded = "RetrieveGamePlayersSucceeded"; // "i"
constexpr const char* kRetrieveGamePlayersFailed = "RetrieveGamePlayersFailed";       // "i"
constexpr const char* kAddLobbyPlayer = "AddLobbyPlayer";                             // "o"; "ob" in the detailed list
constexpr const char* kUpdateLobbyPlayer = "UpdateLobbyPlayer";                       // "ob"
constexpr const char* kRemoveLobbyPlayer = "RemoveLobbyPlayer";                       // "o"
constexpr const char* kRetrievePlayersSucceeded = "RetrievePlayersSucceeded";
constexpr const char* kAddToBuddyListRequest = "AddToBuddyListRequest";   // "o"
constexpr const char* kAddBuddy = "AddBuddy";                             // "o"
constexpr const char* kUpdateBuddy = "UpdateBuddy";                       // "o"
constexpr const char* kRemoveBuddy = "RemoveBuddy";                       // "o"
constexpr const char* kOnlineBuddy = "OnlineBuddy";                       // "o"
constexpr const char* kOfflineBuddy = "OfflineBuddy";                     // "o"
constexpr const char* kGameInvitationReceived = "GameInvitationReceived"; // "o{OnlinePlayerStats}"
} // namespace MenuScriptFunction
