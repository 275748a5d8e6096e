/*
 * Runs the lobby and world roles over non-blocking TCP sockets from one poll loop. Start opens the
 * accounts and the listener and must succeed before Run, which repeats RunOnce until Stop writes
 * to the wake pipe. Each round feeds received bytes to mWorld, sends what it left in the outboxes,
 * then accepts new clients. mConnections maps each descriptor to mWorld's connection number, and
 * Drop ends both together.
 */
#include "talvexd/core/TalvexServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

// The lobby keeps a reference to mWorld, so mWorld has to exist before it and outlive it.
TalvexServer::TalvexServer(TalvexServerOptions options)
    : mOptions(std::move(options)), mWorld(mOptions.mWorld),
      mLobby(std::make_unique<TalvexLobbyServer>(mWorld, mOptions.mLobby))
{
}

TalvexServer::~TalvexServer()
{
    for (const auto& [fd, connection] : mConnections)
    {
        close(fd);
    }
    if (mListen >= 0)
    {
        close(mListen);
    }
    for (int fd : mWake)
    {
        if (fd >= 0)
        {
            close(fd);
        }
    }
}

// On false the reason is in mError, and descriptors already opened stay in the members until the
// destructor closes them.
bool TalvexServer::Start()
{
    if (!mLobby->Open(mError))
    {
        return false;
    }
    if (pipe2(mWake, O_NONBLOCK | O_CLOEXEC) != 0)
    {
        mError = std::string("cannot make the wake-up pipe: ") + std::strerror(errno);
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(mOptions.mPort);
    if (inet_pton(AF_INET, mOptions.mAddress.c_str(), &address.sin_addr) != 1)
    {
        mError = "\"" + mOptions.mAddress + "\" is no IPv4 address";
        return false;
    }
    mListen = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (mListen < 0)
    {
        mError = std::string("cannot make a socket: ") + std::strerror(errno);
        return false;
    }
    // Lets a restarted server bind while old connections on the port are still in TIME_WAIT.
    const int yes = 1;
    setsockopt(mListen, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (bind(mListen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(mListen, 64) != 0)
    {
        mError = "cannot listen on " + mOptions.mAddress + ":" + std::to_string(mOptions.mPort) + ": " +
                 std::strerror(errno);
        return false;
    }
    // With port 0 the kernel picks a free port, so the real one is read back before the lobby puts
    // it in login answers.
    socklen_t length = sizeof address;
    getsockname(mListen, reinterpret_cast<sockaddr*>(&address), &length);
    mPort = ntohs(address.sin_port);
    mLobby->SetAddress(mOptions.mAddress, mPort);
    return true;
}

// The pipe is non-blocking and its byte is never read: one write ends Run for good, and a write
// refused by a full pipe loses nothing.
void TalvexServer::Stop()
{
    if (mWake[1] >= 0)
    {
        const char byte = 1;
        [[maybe_unused]] ssize_t written = write(mWake[1], &byte, 1);
    }
}

void TalvexServer::Run()
{
    for (;;)
    {
        pollfd wake{mWake[0], POLLIN, 0};
        if (poll(&wake, 1, 0) > 0)
        {
            return;
        }
        RunOnce(1000);
    }
}

void TalvexServer::RunOnce(int timeoutMs)
{
    // Slot 0 is the wake pipe, slot 1 the listener, and connections start at 2. Being a copy, the
    // list stays valid while ReadFrom erases from mConnections.
    std::vector<pollfd> fds;
    fds.push_back({mWake[0], POLLIN, 0});
    fds.push_back({mListen, POLLIN, 0});
    for (const auto& [fd, connection] : mConnections)
    {
        const std::vector<uint8_t>* outbox = mWorld.Outbox(connection);
        // POLLOUT is asked for only while bytes wait; an idle socket is nearly always writable and
        // would make poll return at once, round after round.
        const short events = static_cast<short>(POLLIN | (outbox && !outbox->empty() ? POLLOUT : 0));
        fds.push_back({fd, events, 0});
    }
    if (poll(fds.data(), fds.size(), timeoutMs) <= 0)
    {
        return;
    }
    if (fds[0].revents)
    {
        return; // Stop() was called: Run() sees the byte and ends.
    }
    for (size_t i = 2; i < fds.size(); ++i)
    {
        const int fd = fds[i].fd;
        auto found = mConnections.find(fd);
        if (found == mConnections.end())
        {
            continue;
        }
        const int connection = found->second;
        if (fds[i].revents & (POLLIN | POLLHUP | POLLERR))
        {
            ReadFrom(fd, connection);
        }
    }
    // Every connection's answers go out in the same round, also those a read of another connection produced.
    for (auto it = mConnections.begin(); it != mConnections.end();)
    {
        const int fd = it->first;
        const int connection = it->second;
        // Step on first, because Flush may drop this connection and erase its map entry.
        ++it;
        Flush(fd, connection);
    }
    // Accepting comes last because the kernel reuses descriptor numbers: a new client could
    // otherwise be taken for one dropped earlier in this round.
    if (fds[1].revents & POLLIN)
    {
        Accept();
    }
}

void TalvexServer::Accept()
{
    for (;;)
    {
        const int fd = accept4(mListen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
        {
            return;
        }
        // A client over the limit is accepted and closed at once; left in the backlog, it would
        // keep the listener readable.
        if (static_cast<int>(mConnections.size()) >= mOptions.mMaxConnections)
        {
            close(fd);
            continue;
        }
        const int yes = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        mConnections[fd] = mWorld.Open();
    }
}

void TalvexServer::ReadFrom(int fd, int connection)
{
    // At most 16 reads of 65536 bytes, 1 MiB, per round; poll reports the rest again next time.
    uint8_t buffer[65536];
    // A bounded number of reads per round, so that one busy peer cannot starve the others.
    for (int round = 0; round < 16; ++round)
    {
        const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
        if (got > 0)
        {
            mWorld.Receive(connection, buffer, static_cast<size_t>(got));
            if (mWorld.ShouldDrop(connection))
            {
                // Sends the last answer before closing. Flush may already have dropped the
                // connection, in which case Drop finds no entry and does nothing.
                Flush(fd, connection);
                Drop(fd);
                return;
            }
            continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        {
            return;
        }
        // Zero bytes means the peer closed its side; other errors end the connection too.
        Drop(fd);
        return;
    }
}

void TalvexServer::Flush(int fd, int connection)
{
    std::vector<uint8_t>* outbox = mWorld.Outbox(connection);
    if (!outbox)
    {
        return;
    }
    size_t sent = 0;
    while (sent < outbox->size())
    {
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE, which by
        // default ends the process.
        const ssize_t put = send(fd, outbox->data() + sent, outbox->size() - sent, MSG_NOSIGNAL);
        if (put <= 0)
        {
            break;
        }
        sent += static_cast<size_t>(put);
    }
    // Keeps the unsent tail: if 600 of 1000 bytes went out, 400 stay and the next round polls for
    // POLLOUT.
    outbox->erase(outbox->begin(), outbox->begin() + static_cast<std::ptrdiff_t>(sent));
    if (mWorld.ShouldDrop(connection) && mConnections.count(fd))
    {
        Drop(fd);
    }
}

void TalvexServer::Drop(int fd)
{
    auto found = mConnections.find(fd);
    if (found == mConnections.end())
    {
        return;
    }
    // Copied out before the erase invalidates the iterator.
    const int connection = found->second;
    mConnections.erase(found);
    close(fd);
    mWorld.Close(connection);
}
