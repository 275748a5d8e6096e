#pragma once

#include <cstddef>
#include <cstdint>

// The lobby's frames. A lobby request travels as its record, unchanged, in a frame of kind kTalvexLobbyRequestKinds
// plus its request type; its answer in a frame of kind kTalvexLobbyAnswerKinds plus the same type. Both sides check
// every record against its layout before anything of it is read: the exact size for its type, and a NUL inside every
// text field. A connection to a lobby server that a login or a channel join named redeems the ticket of that answer
// with a ticket frame first; the answer gives the status and the session key bound to the new connection.

constexpr uint16_t kTalvexLobbyRequestKinds = 0x1000;
constexpr uint16_t kTalvexLobbyAnswerKinds = 0x2000;
constexpr uint16_t kTalvexLobbyKindSpan = 0x1000;
constexpr uint16_t TalvexKindLobbyTicket = 13;
constexpr uint16_t TalvexKindLobbyTicketAnswer = 78;
// A chat message the server hands on (the 128-byte chat record).
constexpr uint16_t TalvexKindLobbyChat = 79;
constexpr size_t kTalvexChatRecordBytes = 128;
// A buddy event the server hands on: another account asks to be a buddy (its id at 24, its name at 28).
constexpr uint16_t TalvexKindLobbyBuddyEvent = 80;
constexpr size_t kTalvexBuddyEventBytes = 64;

constexpr size_t kTalvexMessageIdBytes = 21;
constexpr size_t kTalvexSessionKeyBytes = 17;
constexpr size_t kTalvexTicketAnswerBytes = 24; // int32 status, the session key, padding
constexpr size_t kTalvexStatusOffset = 24;

// Request types: the numbers the message ids are made for.
enum TalvexLobbyRequest : int32_t
{
    TalvexRequestAccountDelete = 0,
    TalvexRequestAccountLogin = 3,
    TalvexRequestAccountRegister = 5,
    TalvexRequestCreateSession = 56,
    TalvexRequestEndSession = 57,
    TalvexRequestSetLocalization = 106,
    TalvexRequestLobbyOptions = 141,
    TalvexRequestGetPolicy = 38,
    TalvexRequestGetNews = 25,
    TalvexRequestGetAnnouncements = 24,
    TalvexRequestMarkNewsRead = 107,
    TalvexRequestGetUniverseList = 122,
    TalvexRequestGetChannelList = 130,
    TalvexRequestJoinChannel = 45,
    TalvexRequestSendChatMessage = 52,
    TalvexRequestChannelChat = 95,
    TalvexRequestSetGameListFilter = 58,
    TalvexRequestGetGameList = 33,
    TalvexRequestCreateGame = 17,
    TalvexRequestJoinGame = 44,
    TalvexRequestGetGameInfo = 29,
    TalvexRequestGetGamePlayerList = 32,
    TalvexRequestGetLobbyPlayerList = 126,
    TalvexRequestGetPlayerInfo = 37,
    TalvexRequestFindPlayerByName = 23,
    TalvexRequestSendEndGameReport = 8,
    TalvexRequestGetBuddyStatus = 125,
    TalvexRequestGetBuddyRequests = 137,
    TalvexRequestAddBuddy = 12,
    TalvexRequestConfirmBuddyRequest = 11,
    TalvexRequestRemoveBuddy = 50,
    // The records without a message id have no type of their own: the wire gives them these, from 0x700 up. Each
    // carries its session key at its start.
    TalvexRequestUpdateGameWorld = 0x700,
    TalvexRequestUpdatePlayerStatus = 0x701,
    TalvexRequestSendGameReport = 0x702,
    TalvexRequestSendPlayerReport = 0x703,
};
// A world update's session key sits at its start.
constexpr size_t kTalvexWorldUpdateKeyOffset = 0;
// The world ticket inside a join answer's world block, in its lobby bytes.
constexpr size_t kTalvexWorldBlockTicketOffset = 56;
// The answers of a universe list come as two kinds: its news pieces under this type, its universes under the list's.
constexpr int32_t kTalvexUniverseNewsAnswer = 0x800 + TalvexRequestGetUniverseList;
// The chat record: sender id, sender name, kind letter, separator, text.
constexpr size_t kTalvexChatSenderOffset = 24;
constexpr size_t kTalvexChatNameOffset = 28;
constexpr size_t kTalvexChatNameBytes = 36;
constexpr size_t kTalvexChatKindOffset = 64;
constexpr size_t kTalvexChatTextOffset = 66;
constexpr size_t kTalvexChatTextBytes = 62;

struct TalvexTextField
{
    uint16_t mOffset;
    uint16_t mSize;
};

struct TalvexLobbyLayout
{
    int32_t mType;
    const char* mName;
    uint32_t mSize;
    TalvexTextField mTexts[6];
    int mTextCount;
};

// The layout of a request or an answer of the type; null for a type the lobby does not serve. A request with no
// answer layout gets no answer.
const TalvexLobbyLayout* FindLobbyRequestLayout(int32_t type);
const TalvexLobbyLayout* FindLobbyAnswerLayout(int32_t type);
// Null when the record fits the layout, else why not (a constant text, never the record's bytes).
const char* CheckLobbyRecord(const TalvexLobbyLayout& layout, const uint8_t* bytes, size_t size);
const TalvexLobbyLayout& LobbyChatLayout();
const TalvexLobbyLayout& LobbyBuddyEventLayout();
// Where the record of the type carries the session key (21; 0 in the records without a message id; 28 in a buddy
// request's answer); -1 when it carries none.
int LobbyRequestKeyOffset(int32_t type);

inline bool IsLobbyRequestKind(uint16_t kind)
{
    return kind >= kTalvexLobbyRequestKinds && kind < kTalvexLobbyRequestKinds + kTalvexLobbyKindSpan;
}
inline bool IsLobbyAnswerKind(uint16_t kind)
{
    return kind >= kTalvexLobbyAnswerKinds && kind < kTalvexLobbyAnswerKinds + kTalvexLobbyKindSpan;
}

// Little-endian words inside a record.
int32_t ReadRecordWord(const uint8_t* record, size_t offset);
void WriteRecordWord(uint8_t* record, size_t offset, int32_t value);
// Copies a text into a field of the record: at most size - 1 characters, the rest of the field NULs.
void WriteRecordText(uint8_t* record, size_t offset, size_t size, const char* text);
