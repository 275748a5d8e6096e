// The games of the lobby role: the list, creating, joining, their information and the creator's world updates.

#include "talvexd/core/TalvexLobbyServer.h"

#include "host/talvex/wire/TalvexLobbyWire.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

namespace
{

constexpr int32_t kStatusDenied = -1000;
constexpr int32_t kStatusNoGame = -987;
constexpr int32_t kStatusLocked = -985;
constexpr int32_t kStatusWrongPassword = -978;
constexpr int32_t kStatusGameExists = -975;
constexpr int32_t kStatusBadGameName = -967;
constexpr int32_t kStatusNoItem = 1;
// World status: before the game, during it and open, locked or over.
constexpr int32_t kWorldLocked = 3;

// Stops at the first NUL or at the end of the field, so a field filled to its last byte is not
// read past.
std::string TextAt(const uint8_t* record, size_t offset, size_t size)
{
    const char* text = reinterpret_cast<const char*>(record + offset);
    return std::string(text, strnlen(text, size));
}

// 63 characters leave room for the NUL in the 64-byte name fields of the answers. The cast to
// unsigned lets bytes from 0x80 up pass; as signed chars they would be negative and fall under the
// 0x20 test.
bool IsGameName(const std::string& name)
{
    if (name.empty() || name.size() > 63)
    {
        return false;
    }
    for (const char c : name)
    {
        if (static_cast<unsigned char>(c) < 0x20 || c == '<' || c == '&' || c == '$')
        {
            return false;
        }
    }
    return true;
}

} // namespace

// Page number and page size are 16-bit values, low byte first. With 25 games, page 2 of size 10
// gives first 20 and end 25, so five answers go out; page 3 starts at 30 and gets the single "no
// item" answer, as does a page size of 0.
int32_t TalvexLobbyServer::SendGames(int connection, const uint8_t* request)
{
    const size_t page = static_cast<size_t>(request[22] | request[23] << 8);
    const size_t size = static_cast<size_t>(request[24] | request[25] << 8);
    const size_t first = page * size;
    std::vector<const Game*> games;
    for (const auto& [id, game] : mGames)
    {
        games.push_back(&game);
    }
    const size_t end = std::min(games.size(), first + size);
    std::vector<uint8_t> answer(400, 0);
    if (first >= end)
    {
        answer[396] = 1;
        Answer(connection, TalvexRequestGetGameList, request, kStatusNoItem, answer.data());
        return kAnswered;
    }
    for (size_t i = first; i < end; ++i)
    {
        const Game& game = *games[i];
        // One buffer serves the whole page, so it is cleared to keep bytes of the previous game
        // out of this record.
        std::fill(answer.begin(), answer.end(), 0);
        WriteRecordWord(answer.data(), 28, static_cast<int32_t>(game.mWorldId));
        // The list carries these three counts in 16 bits, low byte first, where GameInfo sends
        // them as full words.
        const uint16_t counts[3] = {static_cast<uint16_t>(game.mPlayerCount), static_cast<uint16_t>(game.mMinPlayers),
                                    static_cast<uint16_t>(game.mMaxPlayers)};
        for (int k = 0; k < 3; ++k)
        {
            answer[32 + 2 * k] = static_cast<uint8_t>(counts[k]);
            answer[33 + 2 * k] = static_cast<uint8_t>(counts[k] >> 8);
        }
        WriteRecordWord(answer.data(), 40, game.mLevel);
        WriteRecordWord(answer.data(), 44, game.mSkillLevel);
        WriteRecordWord(answer.data(), 48, game.mRules);
        for (int k = 0; k < 3; ++k)
        {
            WriteRecordWord(answer.data(), 52 + 4 * static_cast<size_t>(k), game.mGeneric[k]);
        }
        WriteRecordWord(answer.data(), 68, game.mWorldStatus);
        WriteRecordText(answer.data(), 76, 64, game.mName.c_str());
        WriteRecordText(answer.data(), 140, 256, game.mSettingsText.c_str());
        // The byte at 396 marks the last answer of the page, not of the whole list of games.
        answer[396] = i + 1 == end ? 1 : 0;
        Answer(connection, TalvexRequestGetGameList, request, 0, answer.data());
    }
    return kAnswered;
}

int32_t TalvexLobbyServer::CreateGame(int connection, const Session& session, const uint8_t* record, uint8_t* answer)
{
    if (session.mAccount == 0)
    {
        return kStatusDenied;
    }
    const std::string name = TextAt(record, 56, 64);
    if (!IsGameName(name))
    {
        return kStatusBadGameName;
    }
    // Games are keyed by world id, so a name already in use has to be searched for.
    for (const auto& [id, game] : mGames)
    {
        if (game.mName == name)
        {
            return kStatusGameExists;
        }
    }
    Game game;
    game.mCreator = connection;
    game.mCreatorAccount = session.mAccount;
    game.mName = name;
    // A game without a password keeps an empty hash, and JoinGame takes that as open to anyone
    // logged in.
    const char* password = reinterpret_cast<const char*>(record + 120);
    if (password[0] != '\0')
    {
        game.mPasswordHash = HashPassword(password);
        // Hashing failed. Storing the game now would leave its hash empty and so drop the password
        // its creator asked for. The value sent is -987, the number TalvexLobbyServer.cpp uses for
        // a server fault.
        if (game.mPasswordHash.empty())
        {
            return kStatusNoGame;
        }
    }
    game.mMinPlayers = ReadRecordWord(record, 44);
    game.mMaxPlayers = ReadRecordWord(record, 48);
    game.mLevel = ReadRecordWord(record, 52);
    game.mSkillLevel = ReadRecordWord(record, 184);
    game.mRules = ReadRecordWord(record, 188);
    for (int k = 0; k < 3; ++k)
    {
        game.mGeneric[k] = ReadRecordWord(record, 192 + 4 * static_cast<size_t>(k));
    }
    // Passes over ids that a game still holds; otherwise the store into mGames below would replace
    // that game.
    while (mGames.count(mNextWorldId) != 0)
    {
        ++mNextWorldId;
    }
    game.mWorldId = mNextWorldId++;
    // The creator counts as a member from the start, so SendGamePlayers lists them before anyone
    // joins.
    game.mMembers.insert(session.mAccount);
    WriteRecordWord(answer, 28, static_cast<int32_t>(game.mWorldId));
    mGames[game.mWorldId] = std::move(game);
    return 0;
}

// Lets a logged-in player into a game and hands out a ticket for its world, which AdmitToWorld
// later redeems. The lock is tested before the password, so a locked game costs no hash
// computation.
int32_t TalvexLobbyServer::JoinGame(const Session& session, const uint8_t* record, uint8_t* answer)
{
    if (session.mAccount == 0)
    {
        return kStatusDenied;
    }
    auto found = mGames.find(static_cast<uint32_t>(ReadRecordWord(record, 40)));
    if (found == mGames.end())
    {
        return kStatusNoGame;
    }
    Game& game = found->second;
    if (game.mWorldStatus == kWorldLocked)
    {
        return kStatusLocked;
    }
    const char* password = reinterpret_cast<const char*>(record + 48);
    // The stored string carries its own salt and cost settings, so the password is all that
    // verifying needs. Zero means a match.
    if (!game.mPasswordHash.empty() &&
        crypto_pwhash_str_verify(game.mPasswordHash.c_str(), password, std::strlen(password)) != 0)
    {
        return kStatusWrongPassword;
    }
    const uint32_t now = Now();
    for (auto it = mWorldTickets.begin(); it != mWorldTickets.end();)
    {
        // Expired tickets are swept whenever a new one is made, which keeps unused ones from
        // piling up. The signed difference holds when the 32-bit clock wraps: expiry 100 seen at
        // 4294967200 gives 196, still in the future.
        it = static_cast<int32_t>(it->second.mExpires - now) <= 0 ? mWorldTickets.erase(it) : std::next(it);
    }
    const std::string ticket = RandomKey();
    mWorldTickets[ticket] = WorldTicket{game.mWorldId, now + kTicketMs};
    game.mMembers.insert(session.mAccount);
    // The offsets below count from the block, so the world id lands at byte 84 of the answer.
    uint8_t* block = answer + 32;
    WriteServerBlock(block, "");
    WriteRecordWord(block, 52, static_cast<int32_t>(game.mWorldId));
    WriteRecordText(block, kTalvexWorldBlockTicketOffset, kTalvexSessionKeyBytes, ticket.c_str());
    return 0;
}

// Reads the game without asking for a login or membership. Minimum and maximum players, the count
// and the settings come from the last UpdateGameWorld, or from CreateGame before the first one.
int32_t TalvexLobbyServer::GameInfo(const uint8_t* record, uint8_t* answer)
{
    auto found = mGames.find(static_cast<uint32_t>(ReadRecordWord(record, 40)));
    if (found == mGames.end())
    {
        return kStatusNoGame;
    }
    const Game& game = found->second;
    WriteRecordWord(answer, 32, game.mMinPlayers);
    WriteRecordWord(answer, 36, game.mMaxPlayers);
    WriteRecordWord(answer, 40, game.mLevel);
    WriteRecordWord(answer, 44, game.mSkillLevel);
    WriteRecordWord(answer, 48, game.mPlayerCount);
    WriteRecordText(answer, 52, 256, game.mSettingsText.c_str());
    WriteRecordText(answer, 308, 64, game.mName.c_str());
    WriteRecordWord(answer, 372, game.mRules);
    for (int k = 0; k < 3; ++k)
    {
        WriteRecordWord(answer, 376 + 4 * static_cast<size_t>(k), game.mGeneric[k]);
    }
    WriteRecordWord(answer, 388, game.mWorldStatus);
    return 0;
}

// Takes the creator's current state of the game as it stands. Both ways out return kAnswered, so
// the client gets no status record; a refusal goes out as a refused frame. Ownership goes by
// connection, so the same account on another connection is refused too.
int32_t TalvexLobbyServer::UpdateGameWorld(int connection, const Session& session, const uint8_t* record)
{
    auto found = mGames.find(static_cast<uint32_t>(ReadRecordWord(record, 20)));
    if (found == mGames.end() || found->second.mCreator != connection || session.mAccount == 0)
    {
        mWorld.RefuseFrame(connection, static_cast<uint16_t>(kTalvexLobbyRequestKinds + TalvexRequestUpdateGameWorld),
                           TalvexRefusedNotYours, "a world update from another than the world's creator");
        return kAnswered;
    }
    Game& game = found->second;
    game.mPlayerCount = ReadRecordWord(record, 24);
    game.mName = TextAt(record, 28, 64);
    // One byte less than the 256-byte fields of SendGames and GameInfo, which leaves room for the
    // NUL.
    game.mSettingsText = TextAt(record, 92, 255);
    game.mMinPlayers = ReadRecordWord(record, 348);
    game.mMaxPlayers = ReadRecordWord(record, 352);
    game.mLevel = ReadRecordWord(record, 356);
    game.mSkillLevel = ReadRecordWord(record, 360);
    game.mRules = ReadRecordWord(record, 364);
    for (int k = 0; k < 3; ++k)
    {
        game.mGeneric[k] = ReadRecordWord(record, 368 + 4 * static_cast<size_t>(k));
    }
    // From here on a status of kWorldLocked makes JoinGame turn players away.
    game.mWorldStatus = ReadRecordWord(record, 380);
    return kAnswered;
}

bool TalvexLobbyServer::AdmitToWorld(int connection, uint32_t worldId, const char* ticket)
{
    // Needs no NUL in the ticket: without one the string is a character longer than the keys
    // RandomKey makes, and is not found.
    auto found = mWorldTickets.find(std::string(ticket, strnlen(ticket, kTalvexSessionKeyBytes)));
    if (found == mWorldTickets.end())
    {
        return false;
    }
    // Copied out because the erase ends the entry. Erasing before the test spends the ticket on
    // its first use, even when it names another world or has expired.
    const WorldTicket held = found->second;
    mWorldTickets.erase(found);
    const bool good = held.mWorldId == worldId && static_cast<int32_t>(held.mExpires - Now()) > 0;
    mWorld.ReportText("world ticket of connection " + std::to_string(connection) + " for world " +
                      std::to_string(worldId) + ": " + (good ? "admitted" : "refused"));
    return good;
}
