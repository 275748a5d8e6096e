#pragma once

#include "host/talvex/wire/TalvexFrame.h"
#include "host/talvex/wire/TalvexMessages.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// The game-world role of the lobby server, without sockets: connections are numbers, their bytes come in through
// Receive and go out through each connection's outbox, so the socket loop (TalvexServer), the tests and the fuzzer
// drive the same code. Every frame is decoded and checked (host/talvex/wire) before anything of it is applied; a bad
// frame is refused with a Refused record and a report that names its kind and the reason, and is counted. Reports
// carry kinds, codes and ids, never record bytes.
//
// Identity is the server's: it gives each member of a world its client id (the lowest free one, 0 to 255), stamps
// every relayed message with the sender's id, and elects the host (the first member; after the host leaves, the
// lowest id left). A world admits a client only when the server's configuration opens it by id, or with a ticket the
// lobby role issued for it in a join answer. The first member's
// class table is the world's; a join with any other table is refused.
//
// Objects: a member creates one under a handle of its own numbering (its client id in the high half), of a class of
// the world's table with a record of exactly the class's size, within its object limit; the others are told, and so
// is every later member. An object's owner, or for one without an owner its creator or the host, may destroy it.
// Ownership goes to the first who asks while nobody owns the object; a request for an owned object is answered with
// its owner, to the asker alone. Only the owner updates an object: a field of its class at its exact size, or the
// whole record; the others get the new value with the sender. When a member leaves, the others hear of it in this
// order: its objects of kind 2 destroyed, its departure, the new host if it hosted, then every object it owned without
// an owner.
//
// Voice a member captured goes to every other member of its world, with its sender.
//
// Single-threaded: one caller at a time.

struct TalvexWorldServerOptions
{
    std::set<uint32_t> mOpenWorlds;
    // The world clock in milliseconds; the default counts from the server's construction.
    std::function<uint32_t()> mClock;
    // Where reports go; the default writes a line to the standard error stream.
    std::function<void(const std::string&)> mReport;
    // A connection whose unsent bytes pass this is dropped: a peer that does not read cannot make the server hold
    // without bound what the others send it.
    size_t mMaxOutboxBytes = 8u << 20;
    // What one connection may send of the frames the server relays or applies to a world (messages, objects and
    // their fields, ownership, probes): a burst of mRelayBurst, refilled at mRelayFramesPerSecond (0: no limit). A
    // frame beyond it is dropped and counted, with one report a burst, so that one member cannot flood the others.
    // The default is well above what a game sends: 32 objects at 20 Hz with several fields each.
    uint32_t mRelayFramesPerSecond = 4000;
    uint32_t mRelayBurst = 8000;
};

// The lobby's requests and tickets, which the world role hands on from greeted connections (TalvexLobbyServer).
class TalvexLobbyRole
{
public:
    virtual ~TalvexLobbyRole() = default;
    virtual void OnLobbyFrame(int connection, const TalvexFrame& frame) = 0;
    virtual void OnLobbyClosed(int connection) = 0;
    // Whether the ticket admits the connection to a world the lobby made; a ticket is good once.
    virtual bool AdmitToWorld(int connection, uint32_t worldId, const char* ticket) = 0;
};

class TalvexWorldServer
{
public:
    explicit TalvexWorldServer(TalvexWorldServerOptions options);
    ~TalvexWorldServer();

    int Open();
    void Receive(int connection, const uint8_t* bytes, size_t size);
    // The connection went away (or is dropped): its departure is told to its world.
    void Close(int connection);

    // The bytes to send, which the caller takes (and erases) as it sends them; null for a closed connection.
    std::vector<uint8_t>* Outbox(int connection);
    // The connection broke the framing or stopped reading: the caller closes it.
    bool ShouldDrop(int connection) const;

    // The lobby role that serves the lobby's frames (null: they are refused as unknown kinds).
    void SetLobbyRole(TalvexLobbyRole* role) { mLobby = role; }
    // What the lobby role sends, refuses and reports through the connection's outbox and the server's report path.
    void SendTo(int connection, uint16_t kind, const std::vector<uint8_t>& payload);
    void RefuseFrame(int connection, uint16_t kind, uint16_t reason, const char* detail);
    void ReportText(const std::string& text) const { Report(text); }

    uint64_t RefusedFrames() const { return mRefusedFrames; }
    // The frames dropped by the relay limit (counted among the refused too).
    uint64_t RateLimitedFrames() const { return mRateLimitedFrames; }
    int ConnectionCount() const { return static_cast<int>(mConnections.size()); }
    uint32_t ClockMs() const;

private:
    struct Connection;
    struct World;
    struct WorldObject;

    void Dispatch(Connection& c, const TalvexFrame& frame);
    // False, with the frame counted and the burst reported once, when the connection is over its relay limit.
    bool TakeRelayToken(Connection& c, uint16_t kind);
    void Refuse(Connection& c, uint16_t kind, uint16_t reason, const char* detail);
    void Send(Connection& c, uint16_t kind, const std::vector<uint8_t>& payload);
    void OnHello(Connection& c, const TalvexFrame& frame);
    void OnJoinWorld(Connection& c, const TalvexFrame& frame);
    void OnSendMessage(Connection& c, const TalvexFrame& frame);
    void OnVoiceData(Connection& c, const TalvexFrame& frame);
    void OnPing(Connection& c, const TalvexFrame& frame);
    void OnProbe(Connection& c, const TalvexFrame& frame, uint16_t relayKind);
    void OnCreateObject(Connection& c, const TalvexFrame& frame);
    void OnObjectRequest(Connection& c, const TalvexFrame& frame);
    void OnFieldUpdate(Connection& c, const TalvexFrame& frame);
    // The object of the handle in the sender's world; null, with the frame refused, when there is none.
    WorldObject* FindObject(Connection& c, uint16_t kind, uint32_t handle);
    void SendToOthers(World& world, const Connection* except, uint16_t kind, const std::vector<uint8_t>& payload);
    Connection* FindMember(const World& world, uint32_t clientId) const;
    void Leave(Connection& c);
    void Report(const std::string& text) const;

    TalvexWorldServerOptions mOptions;
    std::map<int, std::unique_ptr<Connection>> mConnections;
    std::map<uint32_t, std::unique_ptr<World>> mWorlds;
    int mNextConnection = 1;
    uint64_t mRefusedFrames = 0;
    uint64_t mRateLimitedFrames = 0;
    uint64_t mStartNs = 0;
    TalvexLobbyRole* mLobby = nullptr;
};
