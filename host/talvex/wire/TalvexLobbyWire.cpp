/*
 * Holds the fixed layouts of the lobby's records and the helpers that look them up, check a record
 * against them and read or write its words and texts. A receiver finds the layout by type, passes
 * it to CheckLobbyRecord, and only then reads at fixed offsets, because the word and text helpers
 * do no bounds checks of their own. The tables are constant, so lookups share no changing state.
 */
#include "host/talvex/wire/TalvexLobbyWire.h"

#include <cstring>

namespace
{

// The message id fills bytes 0 to 20 of the records that carry one.
constexpr TalvexTextField kId = {0, kTalvexMessageIdBytes};
// The session key follows the id directly, in bytes 21 to 37, which is why a further text often
// starts at 38.
constexpr TalvexTextField kKey = {21, kTalvexSessionKeyBytes};

// Offsets of the lobby server block inside a login answer: its host and its ticket.
constexpr uint16_t kLoginBlock = 40;

// A row gives the type, a name, the exact record size, the text fields and how many of them count.
// AccountDelete, for instance, ends with a text at 38 of 32 bytes, which makes 70. The count must
// match the fields listed: a smaller one leaves a text unchecked, and a larger one tests a
// zero-sized field, which never holds a NUL, so each record of that type would be refused.
// LobbyRequestKeyOffset relies on the key being the second field.
const TalvexLobbyLayout kRequests[] = {
    {TalvexRequestAccountDelete, "AccountDelete", 70, {kId, kKey, {38, 32}}, 3},
    {TalvexRequestAccountLogin, "AccountLogin", 102, {kId, kKey, {38, 32}, {70, 32}}, 4},
    {TalvexRequestAccountRegister, "AccountRegister", 108, {kId, kKey, {44, 32}, {76, 32}}, 4},
    {TalvexRequestCreateSession, "CreateSession", 28, {kId}, 1},
    {TalvexRequestEndSession, "EndSession", 38, {kId, kKey}, 2},
    {TalvexRequestSetLocalization, "SetLocalization", 48, {kId, kKey}, 2},
    {TalvexRequestLobbyOptions, "LobbyOptions", 48, {kId}, 1},
    {TalvexRequestGetPolicy, "GetPolicy", 44, {kId, kKey}, 2},
    {TalvexRequestGetNews, "GetNews", 44, {kId, kKey}, 2},
    {TalvexRequestGetAnnouncements, "GetAnnouncements", 44, {kId, kKey}, 2},
    {TalvexRequestMarkNewsRead, "MarkNewsRead", 48, {kId, kKey}, 2},
    {TalvexRequestGetUniverseList, "GetUniverseList", 36, {kId}, 1},
    {TalvexRequestGetChannelList, "GetChannelList", 26, {kId}, 1},
    {TalvexRequestJoinChannel, "JoinChannel", 76, {kId, kKey, {44, 32}}, 3},
    {TalvexRequestSendChatMessage, "SendChatMessage", 112, {kId, kKey, {50, 62}}, 3},
    {TalvexRequestChannelChat, "ChannelChat", 108, {kId, kKey, {44, 64}}, 3},
    {TalvexRequestSetGameListFilter, "SetGameListFilter", 52, {kId, kKey}, 2},
    {TalvexRequestGetGameList, "GetGameList", 26, {kId}, 1},
    {TalvexRequestCreateGame, "CreateGame", 208, {kId, kKey, {56, 64}, {120, 32}, {152, 32}}, 5},
    {TalvexRequestJoinGame, "JoinGame", 196, {kId, kKey, {48, 32}}, 3},
    {TalvexRequestGetGameInfo, "GetGameInfo", 44, {kId, kKey}, 2},
    {TalvexRequestUpdateGameWorld, "UpdateGameWorld", 384, {{0, kTalvexSessionKeyBytes}, {28, 64}, {92, 255}}, 3},
    {TalvexRequestGetGamePlayerList, "GetGamePlayerList", 44, {kId}, 1},
    {TalvexRequestGetLobbyPlayerList, "GetLobbyPlayerList", 28, {kId}, 1},
    {TalvexRequestGetPlayerInfo, "GetPlayerInfo", 44, {kId, kKey}, 2},
    {TalvexRequestFindPlayerByName, "FindPlayerByName", 70, {kId, kKey, {38, 32}}, 3},
    {TalvexRequestSendEndGameReport, "SendEndGameReport", 294, {kId, kKey}, 2},
    {TalvexRequestGetBuddyStatus, "GetBuddyStatus", 21, {kId}, 1},
    {TalvexRequestGetBuddyRequests, "GetBuddyRequests", 21, {kId}, 1},
    {TalvexRequestAddBuddy, "AddBuddy", 48, {kId, kKey}, 2},
    {TalvexRequestConfirmBuddyRequest, "ConfirmBuddyRequest", 56, {kId, {28, kTalvexSessionKeyBytes}}, 2},
    {TalvexRequestRemoveBuddy, "RemoveBuddy", 44, {kId, kKey}, 2},
    {TalvexRequestUpdatePlayerStatus, "UpdatePlayerStatus", 24, {{0, kTalvexSessionKeyBytes}}, 1},
    {TalvexRequestSendGameReport, "SendGameReport", 280, {{0, kTalvexSessionKeyBytes}}, 1},
    {TalvexRequestSendPlayerReport, "SendPlayerReport", 124, {{0, kTalvexSessionKeyBytes}, {24, 64}, {88, 32}}, 3},
};

// The fields tile the record: the name ends at 28 + 36 = 64, two single bytes follow, and the text
// runs from 66 to 128. The type 0 is not looked up, as this layout stands outside the tables, so
// it does not clash with AccountDelete.
const TalvexLobbyLayout kChat = {
    0, "Chat", kTalvexChatRecordBytes, {kId, {kTalvexChatNameOffset, kTalvexChatNameBytes}, {66, 62}}, 3};

// Types can differ from the request table: the universe news has a row of its own beside the
// universe list. The server blocks of the login and channel answers share one shape, with texts at
// 8 and 120 inside a block of 156 bytes. The login's block starts at 40, so its second text lies
// at 160 and the record ends at 196.
const TalvexLobbyLayout kAnswers[] = {
    {TalvexRequestAccountDelete, "AccountDelete", 28, {kId}, 1},
    {TalvexRequestAccountLogin,
     "AccountLogin",
     kLoginBlock + 156,
     {kId, {kLoginBlock + 8, 16}, {kLoginBlock + 120, kTalvexSessionKeyBytes}},
     3},
    {TalvexRequestAccountRegister, "AccountRegister", 28, {kId}, 1},
    {TalvexRequestCreateSession, "CreateSession", 48, {kId, {28, kTalvexSessionKeyBytes}}, 2},
    {TalvexRequestEndSession, "EndSession", 28, {kId}, 1},
    {TalvexRequestSetLocalization, "SetLocalization", 28, {kId}, 1},
    {TalvexRequestLobbyOptions, "LobbyOptions", 28, {kId}, 1},
    {TalvexRequestGetPolicy, "GetPolicy", 288, {kId, {28, 256}}, 2},
    {TalvexRequestGetNews, "GetNews", 1036, {kId, {32, 1000}}, 2},
    {TalvexRequestGetAnnouncements, "GetAnnouncements", 1036, {kId, {32, 1000}}, 2},
    {TalvexRequestMarkNewsRead, "MarkNewsRead", 28, {kId}, 1},
    {TalvexRequestGetUniverseList, "GetUniverseList", 832, {kId, {36, 128}, {164, 128}, {296, 256}}, 4},
    {kTalvexUniverseNewsAnswer, "UniverseNews", 288, {kId, {28, 256}}, 2},
    {TalvexRequestGetChannelList, "GetChannelList", 128, {kId, {60, 64}}, 2},
    {TalvexRequestJoinChannel, "JoinChannel", 184, {kId, {28 + 8, 16}, {28 + 120, kTalvexSessionKeyBytes}}, 3},
    {TalvexRequestChannelChat, "ChannelChat", 88, {{21, 64}}, 1},
    {TalvexRequestSetGameListFilter, "SetGameListFilter", 28, {kId}, 1},
    {TalvexRequestGetGameList, "GetGameList", 400, {kId, {76, 64}, {140, 256}}, 3},
    {TalvexRequestCreateGame, "CreateGame", 32, {kId}, 1},
    {TalvexRequestJoinGame, "JoinGame", 188, {kId, {32 + 8, 16}, {32 + 56, kTalvexSessionKeyBytes}}, 3},
    {TalvexRequestGetGameInfo, "GetGameInfo", 392, {kId, {52, 256}, {308, 64}}, 3},
    {TalvexRequestGetGamePlayerList, "GetGamePlayerList", 328, {kId, {32, 32}}, 2},
    {TalvexRequestGetLobbyPlayerList, "GetLobbyPlayerList", 208, {kId, {32, 32}, {140, 64}}, 3},
    {TalvexRequestGetPlayerInfo, "GetPlayerInfo", 124, {kId, {28, 36}}, 2},
    {TalvexRequestFindPlayerByName, "FindPlayerByName", 32, {kId}, 1},
    {TalvexRequestGetBuddyStatus, "GetBuddyStatus", 208, {kId, {32, 32}, {76, 64}, {140, 64}}, 4},
    {TalvexRequestGetBuddyRequests, "GetBuddyRequests", 72, {kId, {32, 32}}, 2},
    {TalvexRequestAddBuddy, "AddBuddy", 28, {kId}, 1},
    {TalvexRequestRemoveBuddy, "RemoveBuddy", 28, {kId}, 1},
};

const TalvexLobbyLayout kBuddyEvent = {0, "BuddyEvent", kTalvexBuddyEventBytes, {{28, 36}}, 1};

// The array reference lets the compiler supply the table's length, so adding a row needs no other
// change. The first row of a type wins, so a second row with the same type would never be found.
template <size_t N>
const TalvexLobbyLayout* Find(const TalvexLobbyLayout (&table)[N], int32_t type)
{
    for (const TalvexLobbyLayout& layout : table)
    {
        if (layout.mType == type)
        {
            return &layout;
        }
    }
    return nullptr;
}

} // namespace

const TalvexLobbyLayout* FindLobbyRequestLayout(int32_t type)
{
    return Find(kRequests, type);
}

const TalvexLobbyLayout* FindLobbyAnswerLayout(int32_t type)
{
    return Find(kAnswers, type);
}

const TalvexLobbyLayout& LobbyChatLayout()
{
    return kChat;
}

const TalvexLobbyLayout& LobbyBuddyEventLayout()
{
    return kBuddyEvent;
}

int LobbyRequestKeyOffset(int32_t type)
{
    // The test relies on these request types being consecutive, 0x700 to 0x703; a new type inside
    // that range must also start with its key.
    if (type >= TalvexRequestUpdateGameWorld && type <= TalvexRequestSendPlayerReport)
    {
        return static_cast<int>(kTalvexWorldUpdateKeyOffset);
    }
    // This key is the second text too, but it sits at 28, so the general test below would answer
    // -1.
    if (type == TalvexRequestConfirmBuddyRequest)
    {
        return 28;
    }
    const TalvexLobbyLayout* layout = FindLobbyRequestLayout(type);
    // Both place and size must match, so another text in second position is not taken for a key.
    // GetPolicy gives 21, while CreateSession, with its id alone, and a type without a layout give
    // -1.
    const bool keyed = layout && layout->mTextCount > 1 && layout->mTexts[1].mOffset == kTalvexMessageIdBytes &&
                       layout->mTexts[1].mSize == kTalvexSessionKeyBytes;
    return keyed ? static_cast<int>(kTalvexMessageIdBytes) : -1;
}

const char* CheckLobbyRecord(const TalvexLobbyLayout& layout, const uint8_t* bytes, size_t size)
{
    // The size comes first because the fields in the tables lie within mSize; once it matches, the
    // searches below cannot leave the record.
    if (size != layout.mSize)
    {
        return "wrong size for its type";
    }
    for (int i = 0; i < layout.mTextCount; ++i)
    {
        const TalvexTextField& field = layout.mTexts[i];
        if (std::memchr(bytes + field.mOffset, 0, field.mSize) == nullptr)
        {
            return "a text field without its NUL";
        }
    }
    return nullptr;
}

int32_t ReadRecordWord(const uint8_t* record, size_t offset)
{
    // Building the word from bytes works at unaligned offsets. Each byte is made unsigned first,
    // since shifting a byte of 0x80 or more by 24 would overflow an int. The bytes 01 02 00 00
    // give 513, and four bytes of FF give -1. The caller must make sure that four bytes lie at the
    // offset.
    const uint32_t value = static_cast<uint32_t>(record[offset]) | static_cast<uint32_t>(record[offset + 1]) << 8 |
                           static_cast<uint32_t>(record[offset + 2]) << 16 |
                           static_cast<uint32_t>(record[offset + 3]) << 24;
    return static_cast<int32_t>(value);
}

void WriteRecordWord(uint8_t* record, size_t offset, int32_t value)
{
    const uint32_t bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
    {
        record[offset + static_cast<size_t>(i)] = static_cast<uint8_t>(bits >> (8 * i));
    }
}

void WriteRecordText(uint8_t* record, size_t offset, size_t size, const char* text)
{
    // Clearing the field first removes what an earlier, longer text left behind and supplies the
    // closing NUL.
    std::memset(record + offset, 0, size);
    // A size of zero has to be kept out, as size - 1 would wrap to a huge limit.
    if (text != nullptr && size > 0)
    {
        // The search stops at the limit, so a longer text is cut: 40 characters in a field of 36
        // leave 35 and a NUL.
        const size_t length = strnlen(text, size - 1);
        std::memcpy(record + offset, text, length);
    }
}
