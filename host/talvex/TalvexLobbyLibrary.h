#pragma once

#include "host/talvex/TalvexLobby.h"

// The lobby client behind the Talvex* entries: the default client (TalvexLobbyClient) unless a program installs
// another, as unit tests install a recording fake with scripted answers. Every request entry comes to Request with
// its type, its record and its size.
class TalvexLobbyLibrary
{
public:
    virtual ~TalvexLobbyLibrary() = default;

    virtual int32_t Initialize(const TalvexLobbyInitParams* params, int32_t* result) = 0;
    virtual int32_t Close() = 0;
    virtual int32_t Update(bool full) = 0;
    virtual int32_t Connect(const ServerConnectionRecord* record) = 0;
    virtual int32_t Disconnect() = 0;
    virtual int32_t GetSessionKey(char* key) = 0;
    virtual int32_t MakeMessageId(const char* sessionKey, int32_t requestType, void* record) = 0;
    virtual int32_t GetLastTransportError() = 0;
    virtual int32_t GetTitleId() = 0;
    virtual void SetTitleId(int32_t titleId) = 0;
    virtual int32_t Request(int32_t type, const void* record, size_t size, TalvexAnswerCallback callback) = 0;
    // The callback of answers of a type that no request of its own sends (a universe list's news pieces).
    virtual void SetAnswerCallback(int32_t answerType, TalvexAnswerCallback callback) = 0;
    virtual void SetBuddyCallback(TalvexBuddyCallback callback) = 0;
};

// Installs the library the entries use (null: the default client) and returns the one installed before.
TalvexLobbyLibrary* TalvexSetLobbyLibrary(TalvexLobbyLibrary* library);
TalvexLobbyLibrary& TalvexGetLobbyLibrary();
