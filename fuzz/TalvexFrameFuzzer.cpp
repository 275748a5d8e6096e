// The server's frame reader and the dispatch of every world kind, against in-memory connections: two members greeted
// and in a world, then the input cut into three peers' bytes (the first byte of each piece says whose it is), so that
// joins, leaves, messages, probes and frames of any size and kind meet the world's state. The server must never crash,
// overrun or hang, and what it sends must be frames its peers can read.

#include "host/talvex/wire/TalvexMessages.h"
#include "talvexd/core/TalvexWorldServer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
void Frame(TalvexWorldServer& server, int connection, uint16_t kind, const std::vector<uint8_t>& payload)
{
    std::vector<uint8_t> bytes;
    AppendFrame(bytes, kind, 0, payload.data(), payload.size());
    server.Receive(connection, bytes.data(), bytes.size());
}

void CheckOutbox(TalvexWorldServer& server, int connection)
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
    }
    if (result == FrameReadResult::TooLong || reader.BufferedBytes() != 0)
    {
        std::abort(); // the server wrote something that is not whole frames
    }
    outbox->clear();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TalvexWorldServerOptions options;
    options.mOpenWorlds = {7};
    options.mClock = [] { return 1000u; };
    options.mReport = [](const std::string&) {};
    TalvexWorldServer server(options);
    int peers[3];
    for (int& peer : peers)
    {
        peer = server.Open();
        std::vector<uint8_t> hello;
        EncodeHello(hello, WireHello{});
        Frame(server, peer, TalvexKindHello, hello);
    }
    WireJoinWorld join;
    join.mWorldId = 7;
    std::vector<uint8_t> joinBytes;
    EncodeJoinWorld(joinBytes, join);
    Frame(server, peers[0], TalvexKindJoinWorld, joinBytes);
    Frame(server, peers[1], TalvexKindJoinWorld, joinBytes);

    size_t at = 0;
    while (at < size)
    {
        const uint8_t head = data[at++];
        const size_t length = std::min<size_t>(size - at, static_cast<size_t>(head >> 2) * 8 + 1);
        const int peer = peers[(head & 3) % 3];
        if ((head & 3) == 3)
        {
            server.Close(peer); // a departure in the middle of things; later bytes for it are ignored
        }
        else
        {
            server.Receive(peer, data + at, length);
        }
        at += length;
        for (int p : peers)
        {
            CheckOutbox(server, p);
        }
    }
    return 0;
}
