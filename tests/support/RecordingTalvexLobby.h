#pragma once

#include "host/talvex/TalvexLobbyLibrary.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

// The lobby client's recording fake: installed for its life in place of the client library, it writes every entry
// called into a call log ("Request 3 102 bytes", "Connect 127.0.0.1:3658"), keeps each request's record, answers each
// entry with the results scripted for it (0 once they run out), and hands the answers and connection outcomes that a
// test queues to their callbacks inside the next update, as the real client does. A test program that uses it links
// host_talvex. Main thread.
class RecordingTalvexLobby final : public TalvexLobbyLibrary
{
public:
    RecordingTalvexLobby();
    ~RecordingTalvexLobby() override;
    RecordingTalvexLobby(const RecordingTalvexLobby&) = delete;
    RecordingTalvexLobby& operator=(const RecordingTalvexLobby&) = delete;

    // The next results of an entry, by its name ("Request", "Connect", "Update", ...).
    void Script(const std::string& entry, std::vector<int32_t> results);
    std::vector<std::string> TakeCalls();

    // An answer to the last request of the type, with its status word at 24 and the request's message id echoed;
    // further bytes by the caller's function. Delivered inside the next update.
    void QueueAnswer(int32_t type, size_t size, int32_t status,
                     const std::function<void(std::vector<uint8_t>&)>& fill = nullptr, int32_t connection = -2);
    // Any bytes at all, as they are, to the callback of the type.
    void QueueRawAnswer(int32_t type, std::vector<uint8_t> bytes, int32_t connection = -2);
    void QueueConnect(int32_t connection);

    // The last record sent of a type (empty when none).
    std::vector<uint8_t> LastRecord(int32_t type) const;

    std::string mSessionKey;
    int32_t mConnection = 1; // the connection that queued answers come on unless told otherwise
    int32_t mTransportError = 0;
    int32_t mTitleId = 0x5154;
    TalvexLobbyInitParams mInit{};
    ServerConnectionRecord mConnect{};
    std::vector<std::pair<int32_t, std::vector<uint8_t>>> mRequests;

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
    // A buddy event of the account, delivered inside the next update.
    void QueueBuddyEvent(int32_t account, const char* name);
    TalvexBuddyCallback mBuddyCallback = nullptr;

private:
    int32_t Answer(const std::string& entry, const std::string& line);

    TalvexLobbyLibrary* mPrevious;
    std::vector<std::string> mCalls;
    std::map<std::string, std::deque<int32_t>> mResults;
    std::map<int32_t, TalvexAnswerCallback> mCallbacks;
    std::deque<std::function<void()>> mEvents;
    uint32_t mNextMessage = 1;
};
