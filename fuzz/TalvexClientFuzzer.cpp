// Every frame the session component's client reads, through its update: a listener on loopback stands in for the
// server, greets the client and lets it join, then sends the input as the server's bytes. Full and reduced updates
// alternate (the input's first byte says how), so held frames are replayed too. The client must never crash, overrun
// or hang; what it cannot use it drops.

#include "host/talvex/TalvexSessionClient.h"
#include "host/talvex/wire/TalvexMessages.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
int gListener = -1;
uint16_t gPort = 0;

bool Listen()
{
    if (gListener >= 0)
    {
        return true;
    }
    gListener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(gListener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(gListener, 4) != 0)
    {
        return false;
    }
    socklen_t length = sizeof address;
    getsockname(gListener, reinterpret_cast<sockaddr*>(&address), &length);
    gPort = ntohs(address.sin_port);
    return true;
}

void Put(int fd, const std::vector<uint8_t>& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size())
    {
        const ssize_t put = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (put <= 0)
        {
            return;
        }
        sent += static_cast<size_t>(put);
    }
}

int32_t Consume(int32_t, const uint8_t* bytes, int32_t size, void*)
{
    // Reads what it was given, so that a wrong size shows as an overrun.
    volatile uint8_t sum = 0;
    for (int32_t i = 0; i < size; ++i)
    {
        sum = static_cast<uint8_t>(sum + bytes[i]);
    }
    return size > 3 ? size / 2 : size;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || !Listen())
    {
        return 0;
    }
    TalvexSessionClient client;
    TalvexSessionInitParams init{};
    client.Initialize(&init);
    int32_t handler = 0;
    client.SetMessageHandler(&Consume, nullptr, &handler);
    TalvexSessionConnectParams params{};
    params.mServer.mAddressKind = 3;
    std::strcpy(params.mServer.mHost, "127.0.0.1");
    params.mServer.mPort = gPort;
    params.mServer.mWorldId = 7;
    int32_t connection = -1;
    if (client.Connect(&params, &connection) != kTalvexOk)
    {
        return 0;
    }
    const int server = accept(gListener, nullptr, nullptr);
    if (server < 0)
    {
        return 0;
    }
    std::vector<uint8_t> greeting;
    std::vector<uint8_t> payload;
    EncodeWelcome(payload, WireWelcome{});
    AppendFrame(greeting, TalvexKindWelcome, 0, payload.data(), payload.size());
    payload.clear();
    EncodeJoinAnswer(payload, WireJoinAnswer{0, 1, 0, 5, {0}});
    AppendFrame(greeting, TalvexKindJoinAnswer, 0, payload.data(), payload.size());
    Put(server, greeting);
    client.SetJoinTimeoutMs(1000);
    TalvexSessionJoinParams join{};
    join.mConnection = connection;
    client.JoinWorld(&join);

    const uint8_t modes = data[0];
    Put(server, std::vector<uint8_t>(data + 1, data + size));
    shutdown(server, SHUT_WR);
    for (int round = 0; round < 8; ++round)
    {
        client.Update(((modes >> round) & 1) != 0);
    }
    client.Update(true);
    close(server);
    return 0;
}
