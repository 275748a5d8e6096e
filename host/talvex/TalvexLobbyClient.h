#pragma once

#include "host/talvex/TalvexLobbyLibrary.h"
#include "host/talvex/wire/TalvexFrame.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// One lobby client's state: whether it runs, its one connection to a lobby server, the session key the server gave
// it, the answer callback of each request type. The Talvex* entries use the default client; tools and tests may make
// more. Every frame the server sends is checked before it is used; a frame that fails is dropped and counted. The
// bytes of a record that held a password are wiped once they are sent. Single-threaded: one caller at a time, and the
// callbacks run on it, inside the updates.
class TalvexLobbyClient final : public TalvexLobbyLibrary
{
public:
    TalvexLobbyClient() = default;
    ~TalvexLobbyClient() override;
    TalvexLobbyClient(const TalvexLobbyClient&) = delete;
    TalvexLobbyClient& operator=(const TalvexLobbyClient&) = delete;

    static TalvexLobbyClient& Default();

    int32_t Initialize(const TalvexLobbyInitParams* params, int32_t* result) override;
    int32_t Close() override;
    int32_t Update(bool full) override;
    int32_t Connect(const ServerConnectionRecord* record) override;
    int32_t Disconnect() override;
    int32_t GetSessionKey(char* key) override;
    int32_t MakeMessageId(const char* sessionKey, int32_t requestType, void* record) override;
    int32_t GetLastTransportError() override { return mTransportError; }
    int32_t GetTitleId() override { return mTitleId; }
    void SetTitleId(int32_t titleId) override { mTitleId = titleId; }
    int32_t Request(int32_t type, const void* record, size_t size, TalvexAnswerCallback callback) override;
    void SetAnswerCallback(int32_t answerType, TalvexAnswerCallback callback) override
    {
        mCallbacks[answerType] = callback;
    }
    void SetBuddyCallback(TalvexBuddyCallback callback) override { mBuddyCallback = callback; }

    uint64_t DroppedFrames() const { return mDroppedFrames; }
    bool IsConnected() const { return mState == State::Connected; }

private:
    enum class State
    {
        None,
        Greeting,  // waiting for the server's welcome
        Redeeming, // waiting for the ticket's answer
        Connected,
    };

    void Queue(uint16_t kind, const uint8_t* payload, size_t size);
    void Flush();
    // Ends the connection; a connection still being made hears of it through its callback.
    void Lose(int32_t transportError);
    void Handle(const TalvexFrame& frame);
    void HandleAnswer(const TalvexFrame& frame);
    void Connected();

    bool mStarted = false;
    TalvexLobbyInitParams mInit{};
    int32_t mTitleId = kTalvexDefaultTitleId;
    int32_t mTransportError = 0;
    uint32_t mNextMessage = 1;
    std::string mSessionKey;

    int mFd = -1;
    State mState = State::None;
    int32_t mConnectionId = -1;
    int32_t mNextConnectionId = 1;
    char mTicket[17] = {};
    TalvexConnectCallback mConnectCallback = nullptr;
    // Outcomes to tell from inside the next update: a connect callback and its id.
    std::vector<std::pair<TalvexConnectCallback, int32_t>> mOutcomes;
    bool mLost = false;
    FrameReader mReader;
    std::vector<uint8_t> mOutbox;
    std::map<int32_t, TalvexAnswerCallback> mCallbacks;
    uint64_t mDroppedFrames = 0;
    TalvexBuddyCallback mBuddyCallback = nullptr;
};
