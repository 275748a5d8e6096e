/*
 * Drives many lobby clients from one thread, first along a login road and then through timed
 * rounds, against a server it starts itself. Each client is a small state machine: RunLobbyLoad
 * has Ask send what mStep calls for, Update delivers OnConnect or OnAnswer, and Heard files the
 * time and moves the step on. The callbacks find their client through gUpdating, so it must be set
 * before Ask and Update run. A failure ends only the client it happened to, and gFaults, together
 * with the checks after the loop, decides the exit status.
 */
#include "tools/talvexsim/LobbyLoad.h"

#include "host/talvex/TalvexLobby.h"
#include "host/talvex/TalvexLobbyClient.h"
#include "host/talvex/wire/TalvexLobbyWire.h"
#include "tools/talvexsim/TalvexdProcess.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
constexpr int32_t kChannel = 11;
constexpr const char* kPassword = "load-pass-1";
// An answer that takes longer than this is lost.
constexpr auto kLost = std::chrono::seconds(10);

// The road of one client, then its rounds.
enum Step
{
    // The order matters: Heard files the times of the steps from Chat on as round times and those
    // of the earlier steps as road times.
    ConnectToAuthentication,
    CreateSession,
    Register,
    LogIn,
    ConnectToLobby,
    JoinChannel,
    ConnectToChannel,
    Chat,
    ListGames,
    Finished,
};

struct Client
{
    TalvexLobbyClient mLobby;
    std::string mName;
    Step mStep = ConnectToAuthentication;
    // True from Ask until the awaited callback, so a client has at most one timed request open.
    bool mWaiting = false;
    Clock::time_point mAsked;
    // Starts at the clock's epoch, which makes the first round due as soon as the road ends.
    Clock::time_point mNextRound;
    // Filled from the LogIn answer and again from the JoinChannel answer; the connection step
    // after each one uses it.
    ServerConnectionRecord mNext{};
    int32_t mConnection = -1;
    int64_t mChatsHeard = 0;
};

// The lobby client calls back with no user word, inside the update of the client being updated.
Client* gUpdating = nullptr;
// These totals are not reset by RunLobbyLoad, so one process can make one run.
int gFaults = 0;
std::vector<double> gRoadMs;
std::vector<double> gRoundMs;

void Fault(const Client& client, const char* what)
{
    std::fprintf(stderr, "talvexsim: %s: %s\n", client.mName.c_str(), what);
    ++gFaults;
}

// An answer shorter than 28 bytes gives -1, which the callers treat as a refusal.
int32_t Status(const void* answer, int32_t size)
{
    int32_t status = -1;
    if (size >= 28)
    {
        std::memcpy(&status, static_cast<const uint8_t*>(answer) + kTalvexStatusOffset, sizeof status);
    }
    return status;
}

void Heard(Client& client, Step next)
{
    // The time is filed before mStep changes because the old step picks the list: the answer that
    // ends ListGames counts as a round, although the next step is Chat again.
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - client.mAsked).count();
    (client.mStep >= Chat ? gRoundMs : gRoadMs).push_back(ms);
    client.mWaiting = false;
    client.mStep = next;
}

void OnConnect(int32_t connection)
{
    Client& client = *gUpdating;
    client.mConnection = connection;
    // No time is filed for a failed connection, so it also shows up among the unanswered requests
    // at the end.
    if (connection < 0)
    {
        Fault(client, "a connection failed");
        client.mWaiting = false;
        client.mStep = Finished;
        return;
    }
    // Only three steps connect, so the step that asked tells what follows; the last case is
    // ConnectToChannel, which ends the road.
    Heard(client, client.mStep == ConnectToAuthentication ? CreateSession
                  : client.mStep == ConnectToLobby        ? JoinChannel
                                                          : Chat);
}

// A server block of an answer becomes the record of the next connection, its ticket inside.
void TakeServerBlock(Client& client, const void* answer, size_t offset)
{
    // Clearing first leaves zeros in whatever part of the record the copied block does not cover.
    std::memset(&client.mNext, 0, sizeof client.mNext);
    std::memcpy(&client.mNext, static_cast<const uint8_t*>(answer) + offset, kServerBlockBytes);
    // Set last, since the clear and the copy may both write over it.
    client.mNext.mSize = static_cast<int32_t>(sizeof client.mNext);
}

void OnAnswer(int32_t, int32_t size, int32_t, const void* answer)
{
    Client& client = *gUpdating;
    // Anything that comes after the awaited answer, or after the client has finished, must neither
    // move the step nor file a second time.
    if (!client.mWaiting)
    {
        return;
    }
    const int32_t status = Status(answer, size);
    // A game without the last flag leaves mWaiting set, so the time filed runs from the request to
    // the end of the whole page.
    if (client.mStep == ListGames)
    {
        // One game an answer, the last flagged; status 1 when the page holds none.
        if (status == 1 || (status == 0 && size >= 400 && static_cast<const uint8_t*>(answer)[396] != 0))
        {
            Heard(client, Chat);
        }
        else if (status != 0)
        {
            Fault(client, "the game list was refused");
            client.mWaiting = false;
            client.mStep = Finished;
        }
        return;
    }
    if (status != 0)
    {
        Fault(client, "a request was refused");
        client.mWaiting = false;
        client.mStep = Finished;
        return;
    }
    switch (client.mStep)
    {
        case CreateSession:
            Heard(client, Register);
            break;
        case Register:
            Heard(client, LogIn);
            break;
        case LogIn:
            TakeServerBlock(client, answer, 40);
            Heard(client, ConnectToLobby);
            break;
        case JoinChannel:
            TakeServerBlock(client, answer, 28);
            Heard(client, ConnectToChannel);
            break;
        default:
            break;
    }
}

int32_t OnChat(int32_t, int32_t, int32_t, const void*)
{
    ++gUpdating->mChatsHeard;
    return 0;
}

// The record must be zero-filled beforehand: at most size - 1 bytes are written, and the untouched
// last byte ends the text. In a field of 32, a name of 40 characters is cut to 31.
void PutText(uint8_t* record, size_t offset, size_t size, const std::string& text)
{
    std::strncpy(reinterpret_cast<char*>(record) + offset, text.c_str(), size - 1);
}

void PutWord(uint8_t* record, size_t offset, int32_t value)
{
    std::memcpy(record + offset, &value, sizeof value);
}

// Sends the request of the client's step; false when the client library refused it.
bool Ask(Client& client, uint16_t port)
{
    client.mAsked = Clock::now();
    // Set before anything is sent, so that an answer delivered during the call itself would still
    // be accepted.
    client.mWaiting = true;
    TalvexLobbyClient& lobby = client.mLobby;
    if (client.mStep == ConnectToAuthentication || client.mStep == ConnectToLobby || client.mStep == ConnectToChannel)
    {
        // Works on a copy, so the callback and the first address never enter mNext.
        ServerConnectionRecord record = client.mNext;
        if (client.mStep == ConnectToAuthentication)
        {
            TalvexMakeServerAddress(&record, "127.0.0.1", port, "", 1);
            record.mSize = static_cast<int32_t>(sizeof record);
        }
        else
        {
            // The client leaves the server it is on before it connects to the one named in the
            // last answer.
            lobby.Disconnect();
        }
        record.mConnectCallback = &OnConnect;
        return lobby.Connect(&record) == 0;
    }
    int32_t type = 0;
    switch (client.mStep)
    {
        case CreateSession:
            type = TalvexRequestCreateSession;
            break;
        case Register:
            type = TalvexRequestAccountRegister;
            break;
        case LogIn:
            type = TalvexRequestAccountLogin;
            break;
        case JoinChannel:
            type = TalvexRequestJoinChannel;
            break;
        case Chat:
            type = TalvexRequestSendChatMessage;
            break;
        default:
            type = TalvexRequestGetGameList;
            break;
    }
    const TalvexLobbyLayout* layout = FindLobbyRequestLayout(type);
    if (!layout)
    {
        return false;
    }
    std::vector<uint8_t> record(layout->mSize, 0);
    char key[kTalvexSessionKeyBytes] = {};
    (void)lobby.GetSessionKey(key); // no key yet before the session: the record's stays empty
    if (lobby.MakeMessageId(key, type, record.data()) != 0)
    {
        return false;
    }
    // An offset of zero or less means the request carries no session key.
    if (LobbyRequestKeyOffset(type) > 0)
    {
        std::memcpy(record.data() + LobbyRequestKeyOffset(type), key, sizeof key);
    }
    switch (client.mStep)
    {
        case CreateSession:
            PutWord(record.data(), 24, 1);
            break;
        case Register:
            PutWord(record.data(), 40, 1);
            // The text fields lie back to back: the name takes bytes 44 to 75 and the password
            // starts at 76.
            PutText(record.data(), 44, 32, client.mName);
            PutText(record.data(), 76, 32, kPassword);
            break;
        case LogIn:
            PutText(record.data(), 38, 32, client.mName);
            PutText(record.data(), 70, 32, kPassword);
            break;
        case JoinChannel:
            PutWord(record.data(), 40, kChannel);
            break;
        case Chat:
            PutWord(record.data(), 44, -1);
            record[48] = 'a';
            record[49] = ' ';
            PutText(record.data(), 50, 62, "hello from " + client.mName);
            break;
        default:
            record[24] = 20; // a page of 20 games from page 0
            break;
    }
    const int32_t sent = lobby.Request(type, record.data(), record.size(), &OnAnswer);
    // The record can hold the password and the session key. Unlike a plain memset before the
    // memory is freed, this wipe is not optimised away.
    explicit_bzero(record.data(), record.size());
    if (sent == 0 && client.mStep == Chat)
    {
        // A chat message has no answer: the round's list follows at once.
        client.mWaiting = false;
        // The next pass calls Ask again, which restarts mAsked, so a round's time covers the list
        // request and not the chat message.
        client.mStep = ListGames;
    }
    return sent == 0;
}

// Takes its own copy to sort, so the caller's list keeps its order.
double Percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
    {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    // The index is rounded down and held to the last element: of 50 values, 0.99 gives 49.5 and so
    // index 49, the largest.
    return values[std::min(values.size() - 1, static_cast<size_t>(fraction * static_cast<double>(values.size())))];
}
} // namespace

int RunLobbyLoad(const std::string& serverPath, long clients, long seconds, long memoryMib, long p99Ms)
{
    const std::string configPath = WriteTemporaryFile("channel " + std::to_string(kChannel) + " Main\n");
    TalvexdProcess server;
    if (configPath.empty() ||
        !StartTalvexd(serverPath, {"--hash-cost", "minimum", "--config", configPath}, true, server))
    {
        if (!configPath.empty())
        {
            unlink(configPath.c_str());
        }
        return 1;
    }
    std::vector<std::unique_ptr<Client>> all;
    for (long i = 0; i < clients; ++i)
    {
        auto client = std::make_unique<Client>();
        client->mName = "load" + std::to_string(i);
        const TalvexLobbyInitParams params{&OnChat, {}};
        int32_t result = -1;
        if (client->mLobby.Initialize(&params, &result) != 0 || result != 0)
        {
            Fault(*client, "the lobby client did not start");
            client->mStep = Finished;
        }
        all.push_back(std::move(client));
    }

    size_t asked = 0;
    // The time starts before the road: if the logins take 4 s of 30, about 26 s are left for
    // rounds.
    const Clock::time_point roundsStop = Clock::now() + std::chrono::seconds(seconds);
    for (bool busy = true; busy;)
    {
        busy = false;
        const Clock::time_point now = Clock::now();
        for (auto& entry : all)
        {
            Client& client = *entry;
            gUpdating = &client;
            // This limit also ends the loop, since a client that waits forever would keep busy
            // true.
            if (client.mWaiting && now - client.mAsked > kLost)
            {
                Fault(client, "an answer never came");
                client.mWaiting = false;
                client.mStep = Finished;
            }
            // Clients stop only between rounds, so a list already due or under way is still
            // finished and counted after the time is up.
            if (client.mStep == Chat && !client.mWaiting && now >= roundsStop)
            {
                client.mStep = Finished;
            }
            const bool due = client.mStep != Chat || now >= client.mNextRound;
            if (!client.mWaiting && client.mStep != Finished && due)
            {
                if (client.mStep == Chat)
                {
                    // Counted from now and not from the last due time, so a slow round delays the
                    // next one and no burst follows to catch up.
                    client.mNextRound = now + std::chrono::seconds(1);
                }
                // Adds one for everything but a chat message. A client that walks the whole road
                // and makes 10 rounds adds 7 + 10 = 17, and the same number of times should be
                // filed.
                asked += client.mStep != Chat;
                if (!Ask(client, static_cast<uint16_t>(server.mPort)))
                {
                    Fault(client, "the lobby client refused a request");
                    client.mWaiting = false;
                    client.mStep = Finished;
                }
            }
            // Also runs for finished clients, whose connections stay open as load on the server
            // until the others are done.
            client.mLobby.Update(true);
            busy = busy || client.mStep != Finished;
        }
        gUpdating = nullptr;
        // Answers are noticed once a pass, so the measured times include up to a pass of the loop,
        // with this sleep in it.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    int64_t chats = 0;
    for (auto& entry : all)
    {
        chats += entry->mChatsHeard;
        entry->mLobby.Close();
    }
    // Has to come before the stop, which reaps the process and with it the record this reads.
    const long peakKib = PeakMemoryKib(server);
    const bool clean = StopTalvexd(server);
    unlink(configPath.c_str());

    const double roundP99 = Percentile(gRoundMs, 0.99);
    const size_t answered = gRoadMs.size() + gRoundMs.size();
    if (answered != asked)
    {
        std::fprintf(stderr, "talvexsim: %zu of %zu requests were not answered\n", asked - answered, asked);
        ++gFaults;
    }
    // The empty case needs its own test because Percentile gives 0 for it, which would pass the
    // bound.
    if (gRoundMs.empty() || roundP99 >= static_cast<double>(p99Ms))
    {
        std::fprintf(stderr, "talvexsim: the rounds' 99th percentile %.2f ms is not under %ld ms\n", roundP99, p99Ms);
        ++gFaults;
    }
    // A peak equal to the limit fails here: 65536 KiB does not pass for 64 MiB.
    if (peakKib < 0 || peakKib >= memoryMib * 1024)
    {
        std::fprintf(stderr, "talvexsim: the server's peak memory was %ld KiB, not under %ld MiB\n", peakKib,
                     memoryMib);
        ++gFaults;
    }
    if (!clean)
    {
        std::fprintf(stderr, "talvexsim: the server did not end cleanly\n");
        ++gFaults;
    }
    std::printf("talvexsim: %ld lobby clients for %ld s: %zu requests answered; the login road p50 %.2f ms, p99 "
                "%.2f ms; chat and game list p50 %.2f ms, p99 %.2f ms; %lld chat lines heard; the server's peak "
                "memory %.1f MiB: %s\n",
                clients, seconds, answered, Percentile(gRoadMs, 0.5), Percentile(gRoadMs, 0.99),
                Percentile(gRoundMs, 0.5), roundP99, static_cast<long long>(chats),
                static_cast<double>(peakKib) / 1024.0, gFaults == 0 ? "every answer in time" : "FAILED");
    return gFaults == 0 ? 0 : 1;
}
