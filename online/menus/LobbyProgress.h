#pragma once

#include <cstdint>

// The progress of the menus' one modal lobby operation. A script method writes a pending code, queues its request and
// waits while the code stays; the request's result writes a result code. Most results are guarded: they write only
// while the code still holds their own pending value, so the late answer of an abandoned request cannot end a later
// wait. The unguarded ones (the adaptor stopped, the lobby client started or failed, the universe list, the login's
// outcome) always write. The codes from kLobbyStarted up mean that the lobby client runs. Main thread only.
extern int32_t LobbyProgress;
// The same for the game-information refresh of a join by player: kGameInfoPending, then done or failed.
extern int32_t GameInfoProgress;

namespace LobbyCode
{
constexpr int32_t kConfigListPending = 0;
constexpr int32_t kConfigsListed = 1;
constexpr int32_t kConfigNoMemoryCard = 2;
constexpr int32_t kConfigNoFile = 3;
constexpr int32_t kConfigWrongFile = 4;
constexpr int32_t kConfigCorruptedFile = 5;
constexpr int32_t kConfigOtherError = 6;
constexpr int32_t kIdle = 7;
constexpr int32_t kAdapterStartPending = 8;
constexpr int32_t kAdapterStarted = 9;
constexpr int32_t kAdapterNoInterface = 10;
constexpr int32_t kAdapterNoProvider = 11;
constexpr int32_t kAdapterBadAccount = 12;
constexpr int32_t kAdapterTimedOut = 13;
constexpr int32_t kAdapterOtherFailure = 14;
constexpr int32_t kAdapterStopPending = 15;
constexpr int32_t kLobbyStartPending = 21;
constexpr int32_t kLobbyStartFailed = 22;
constexpr int32_t kLobbyStarted = 23;
constexpr int32_t kLobbyClosePending = 24;
constexpr int32_t kLookupPending = 25;
constexpr int32_t kLookupResolved = 26;
constexpr int32_t kLookupFailed = 27;
constexpr int32_t kUniverseConnectPending = 28;
constexpr int32_t kUniverseConnected = 29;
constexpr int32_t kUniverseConnectFailed = 30;
constexpr int32_t kUniverseListPending = 31;
constexpr int32_t kUniverseListDone = 32;
constexpr int32_t kUniverseListFailed = 33;
constexpr int32_t kDisconnectPending = 34;
constexpr int32_t kDisconnected = 35;
constexpr int32_t kAuthConnectPending = 37;
constexpr int32_t kAuthConnected = 38;
constexpr int32_t kAuthConnectFailed = 39;
constexpr int32_t kSessionPending = 40;
constexpr int32_t kSessionCreated = 41;
constexpr int32_t kSessionFailed = 42;
constexpr int32_t kLocalizationPending = 43;
constexpr int32_t kLocalizationDone = 44;
constexpr int32_t kLocalizationFailed = 45;
constexpr int32_t kSessionEndPending = 46;
constexpr int32_t kSessionEnded = 47;
constexpr int32_t kSessionEndFailed = 48;
constexpr int32_t kLoginPending = 49;
constexpr int32_t kLoggedIn = 50;
constexpr int32_t kLoginNoAccount = 51;
constexpr int32_t kLoginBadPassword = 52;
constexpr int32_t kLoginAccountBanned = 53;
constexpr int32_t kLoginMachineBanned = 54;
constexpr int32_t kLoginAlreadyIn = 55;
constexpr int32_t kLoginFailed = 56;
constexpr int32_t kRegisterPending = 57;
constexpr int32_t kRegistered = 58;
constexpr int32_t kRegisterFailed = 59;
constexpr int32_t kDeletePending = 60;
constexpr int32_t kDeleted = 61;
constexpr int32_t kDeleteFailed = 62;
constexpr int32_t kPolicyPending = 63;
constexpr int32_t kPolicyReceived = 64;
constexpr int32_t kPolicyFailed = 65;
constexpr int32_t kNewsPending = 66;
constexpr int32_t kNewsReceived = 67;
constexpr int32_t kNewsFailed = 68;
constexpr int32_t kLobbyOptionsPending = 69;
constexpr int32_t kLobbyOptionsDone = 70;
constexpr int32_t kLobbyOptionsFailed = 71;
constexpr int32_t kBuddyListPending = 72;
constexpr int32_t kBuddyListReceived = 73;
constexpr int32_t kBuddyRemovePending = 74;
constexpr int32_t kBuddyRemoved = 75;
constexpr int32_t kBuddyRemoveFailed = 76;
constexpr int32_t kBuddyMessagePending = 77;
constexpr int32_t kBuddyMessageSent = 78;
constexpr int32_t kBuddyMessageFailed = 79;
constexpr int32_t kLobbyConnectPending = 80;
constexpr int32_t kLobbyConnected = 81;
constexpr int32_t kLobbyConnectFailed = 82;
constexpr int32_t kChannelListPending = 83;
constexpr int32_t kChannelListDone = 84;
constexpr int32_t kChannelListFailed = 85;
constexpr int32_t kChannelJoinPending = 86;
constexpr int32_t kChannelJoined = 87;
constexpr int32_t kChannelJoinFailed = 88;
constexpr int32_t kCreateGamePending = 89;
constexpr int32_t kCreateNameFiltered = 90;
constexpr int32_t kGameCreated = 91;
constexpr int32_t kCreateNameExists = 92;
constexpr int32_t kCreateServerError = 93;
constexpr int32_t kCreateTimedOut = 94;
constexpr int32_t kGameListPending = 95;
constexpr int32_t kGameListDone = 96;
constexpr int32_t kGameListFailed = 97;
constexpr int32_t kGameInfoPending = 98;
constexpr int32_t kGameInfoDone = 99;
constexpr int32_t kGameInfoFailed = 100;
constexpr int32_t kGamePlayersPending = 101;
constexpr int32_t kGamePlayersDone = 102;
constexpr int32_t kGamePlayersFailed = 103;
constexpr int32_t kJoinPending = 104;
constexpr int32_t kJoined = 105;
constexpr int32_t kJoinGeneralError = 106;
constexpr int32_t kJoinLocked = 107;
constexpr int32_t kJoinBadPassword = 108;
constexpr int32_t kJoinBanned = 109;
constexpr int32_t kJoinTimedOut = 110;
constexpr int32_t kFilterPending = 111;
constexpr int32_t kFilterDone = 112;
constexpr int32_t kFilterFailed = 113;
constexpr int32_t kLobbyPlayersPending = 114;
constexpr int32_t kLobbyPlayersComplete = 115;
constexpr int32_t kFindPlayerPending = 117;
constexpr int32_t kPlayerFound = 118;
constexpr int32_t kPlayerNotFound = 119;
constexpr int32_t kPlayerInfoPending = 120;
constexpr int32_t kPlayerInfoReceived = 121;
constexpr int32_t kPlayerInfoFailed = 122;
constexpr int32_t kLoginFailedNoReason = 123;
} // namespace LobbyCode

// The pending code a result code waits for; -1 for an unguarded result and for a code that is no result.
int32_t GetLobbyResultGuard(int32_t result);
// Writes a request's result into LobbyProgress (GameInfoProgress for the game-information codes) as its guard allows;
// true when it wrote.
bool WriteLobbyResult(int32_t result);
// True from kLobbyStarted up: the frame pumps then run the lobby client, and the error hooks count.
bool IsLobbyClientRunning();

// The result codes of the failures that carry a code or a reason of their own.
int32_t GetConfigListFailure(int32_t code);
int32_t GetAdapterStartFailure(int32_t code);
int32_t GetLoginFailure(int32_t reason);
int32_t GetCreateGameFailure(int32_t code);
int32_t GetJoinGameFailure(int32_t code);
