// The lobby role's dispatch of every request kind, against an in-memory connection that is greeted, has a session
// and is logged in (its passwords hashed at the lowest cost), beside a second logged-in peer: the input is cut into
// frames for the two peers (the first byte of each piece chooses the peer and the request kind, the rest is the
// record), so that records of any size and content meet sessions, accounts, games, chat and buddies. The server must
// never crash, overrun or hang, and what it sends must be whole frames.

#include "host/talvex/wire/TalvexLobbyWire.h"
#include "host/talvex/wire/TalvexMessages.h"
#include "talvexd/core/TalvexLobbyServer.h"
#include "talvexd/core/TalvexWorldServer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

const int32_t kKinds[] = {0,  3,  5,  8,  11, 12,  17,  23,  24,  25,  29,  32,  33,  37,    38,    44,    45,   50,
                          52, 56, 57, 58, 95, 106, 107, 122, 125, 126, 130, 137, 141, 0x700, 0x701, 0x702, 0x703};

void Frame(TalvexWorldServer& server, int connection, uint16_t kind, const std::vector<uint8_t>& payload)
{
    std::vector<uint8_t> bytes;
    AppendFrame(bytes, kind, 0, payload.data(), payload.size());
    server.Receive(connection, bytes.data(), bytes.size());
}

// Takes the connection's frames; aborts on anything that is not whole frames. The session key of a create-session
// answer is kept.
void Drain(TalvexWorldServer& server, int connection, std::string* key)
{
    std::vector<uint8_t>* outbox = server.Outbox(connection);
    if (!outbox)
    {
        return;
    }
    FrameReader reader;
    reader.Append(outbox->data(), outbox->size());
    TalvexFrame frame;
    FrameReadResult result;
    while ((result = reader.Next(frame)) == FrameReadResult::Frame)
    {
        if (key && frame.mKind == kTalvexLobbyAnswerKinds + TalvexRequestCreateSession && frame.mPayload.size() == 48)
        {
            *key = reinterpret_cast<const char*>(frame.mPayload.data() + 28);
        }
    }
    if (result == FrameReadResult::TooLong || reader.BufferedBytes() != 0)
    {
        std::abort();
    }
    outbox->clear();
}

void LogIn(TalvexWorldServer& server, int peer, const char* name, std::string& key)
{
    std::vector<uint8_t> hello;
    EncodeHello(hello, WireHello{});
    Frame(server, peer, TalvexKindHello, hello);
    std::vector<uint8_t> session(28, 0);
    session[0] = 'a';
    Frame(server, peer, kTalvexLobbyRequestKinds + TalvexRequestCreateSession, session);
    Drain(server, peer, &key);
    for (const int32_t type : {TalvexRequestAccountRegister, TalvexRequestAccountLogin})
    {
        std::vector<uint8_t> record(FindLobbyRequestLayout(type)->mSize, 0);
        record[0] = 'b';
        WriteRecordText(record.data(), 21, 17, key.c_str());
        const size_t at = type == TalvexRequestAccountRegister ? 44 : 38;
        WriteRecordText(record.data(), at, 32, name);
        WriteRecordText(record.data(), at + 32, 32, "pw");
        Frame(server, peer, static_cast<uint16_t>(kTalvexLobbyRequestKinds + type), record);
    }
    Drain(server, peer, nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TalvexWorldServerOptions worldOptions;
    uint32_t clock = 1000;
    worldOptions.mClock = [&clock] { return clock; };
    worldOptions.mReport = [](const std::string&) {};
    TalvexWorldServer server(worldOptions);
    TalvexLobbyOptions options;
    options.mMinimumHashCost = true;
    options.mContent.mChannels = {{1, "Main"}};
    options.mContent.mPolicy[0] = {"p"};
    TalvexLobbyServer lobby(server, options);
    std::string error;
    if (!lobby.Open(error))
    {
        std::abort();
    }
    int peers[2] = {server.Open(), server.Open()};
    std::string keys[2];
    LogIn(server, peers[0], "Ann", keys[0]);
    LogIn(server, peers[1], "Bob", keys[1]);
    // Pieces: a length byte, a choice byte, then the record; the record gets the peer's key where its kind has one,
    // unless the choice byte's top bit asks for the bytes as they are.
    size_t at = 0;
    while (at + 2 <= size)
    {
        const size_t length = std::min<size_t>(data[at], size - at - 2);
        const uint8_t choice = data[at + 1];
        std::vector<uint8_t> record(data + at + 2, data + at + 2 + length);
        at += 2 + length;
        const int peer = choice & 1;
        const int32_t type = kKinds[(choice >> 1) % (sizeof kKinds / sizeof kKinds[0])];
        const int keyAt = LobbyRequestKeyOffset(type);
        if (!(choice & 0x80) && keyAt >= 0 && record.size() >= static_cast<size_t>(keyAt) + 17)
        {
            WriteRecordText(record.data(), static_cast<size_t>(keyAt), 17, keys[peer].c_str());
        }
        Frame(server, peers[peer], static_cast<uint16_t>(kTalvexLobbyRequestKinds + type), record);
        clock += 100;
        for (int i = 0; i < 2; ++i)
        {
            Drain(server, peers[i], nullptr);
        }
    }
    return 0;
}
