/*
 * Imitates the lobby library by logging calls and replaying scripted results, both through Answer.
 * Queued answers, connects and buddy events are closures in one list that Update runs in order;
 * they look up their callback when they run, so it may be set after queueing. QueueAnswer echoes
 * the id from a record Request has kept, so the request must come first.
 */
#include "tests/support/RecordingTalvexLobby.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

// The library returned here goes back in the destructor, so nested instances must end in reverse
// order of creation.
RecordingTalvexLobby::RecordingTalvexLobby() : mPrevious(TalvexSetLobbyLibrary(this)) {}

RecordingTalvexLobby::~RecordingTalvexLobby()
{
    TalvexSetLobbyLibrary(mPrevious);
}

void RecordingTalvexLobby::Script(const std::string& entry, std::vector<int32_t> results)
{
    // Appends, so scripting "Connect" with {5} and later {7} yields 5, 7, then 0.
    mResults[entry].insert(mResults[entry].end(), results.begin(), results.end());
}

std::vector<std::string> RecordingTalvexLobby::TakeCalls()
{
    return std::exchange(mCalls, {});
}

int32_t RecordingTalvexLobby::Answer(const std::string& entry, const std::string& line)
{
    mCalls.push_back(line.empty() ? entry : entry + " " + line);
    std::deque<int32_t>& results = mResults[entry];
    if (results.empty())
    {
        return 0;
    }
    const int32_t result = results.front();
    results.pop_front();
    return result;
}

int32_t RecordingTalvexLobby::Initialize(const TalvexLobbyInitParams* params, int32_t* result)
{
    if (params)
    {
        mInit = *params;
    }
    // The same code goes to the out parameter and the return value, so one scripted result serves
    // both.
    const int32_t code = Answer("Initialize", "");
    if (result)
    {
        *result = code;
    }
    return code;
}

int32_t RecordingTalvexLobby::Close()
{
    return Answer("Close", "");
}

int32_t RecordingTalvexLobby::Update(bool full)
{
    std::deque<std::function<void()>> events;
    // Taking the list first makes events queued by a callback wait for the next update, and keeps
    // the loop's iterators valid.
    events.swap(mEvents);
    for (const std::function<void()>& event : events)
    {
        event();
    }
    // Logged after the events, so calls made by their callbacks stand before "Update" in the log.
    return Answer(full ? "Update" : "UpdateIdle", "");
}

int32_t RecordingTalvexLobby::Connect(const ServerConnectionRecord* record)
{
    // QueueConnect's event reads the connect callback from this copy.
    mConnect = *record;
    return Answer("Connect", std::string(record->mHost) + ":" + std::to_string(record->mPort) + " key \"" +
                                 std::string(record->mSessionKey, strnlen(record->mSessionKey, 17)) + "\"");
}

int32_t RecordingTalvexLobby::Disconnect()
{
    return Answer("Disconnect", "");
}

int32_t RecordingTalvexLobby::GetSessionKey(char* key)
{
    if (mSessionKey.empty())
    {
        return 1;
    }
    // The caller's buffer needs 17 bytes: a 20-character key is cut to 16 and the last byte stays
    // zero.
    std::memset(key, 0, 17);
    std::memcpy(key, mSessionKey.data(), std::min<size_t>(mSessionKey.size(), 16));
    return 0;
}

int32_t RecordingTalvexLobby::MakeMessageId(const char*, int32_t requestType, void* record)
{
    const int32_t code = Answer("MakeMessageId", std::to_string(requestType));
    // A scripted failure leaves the record untouched and uses up no message number.
    if (code != 0)
    {
        return code;
    }
    char id[21] = {};
    std::snprintf(id, sizeof id, "m%u", mNextMessage++);
    std::memcpy(record, id, sizeof id);
    return 0;
}

int32_t RecordingTalvexLobby::Request(int32_t type, const void* record, size_t size, TalvexAnswerCallback callback)
{
    const auto* bytes = static_cast<const uint8_t*>(record);
    // Kept whatever result is scripted, so LastRecord also finds refused requests.
    mRequests.emplace_back(type, std::vector<uint8_t>(bytes, bytes + size));
    mCallbacks[type] = callback;
    return Answer("Request", std::to_string(type) + " " + std::to_string(size) + " bytes");
}

std::vector<uint8_t> RecordingTalvexLobby::LastRecord(int32_t type) const
{
    for (auto it = mRequests.rbegin(); it != mRequests.rend(); ++it)
    {
        if (it->first == type)
        {
            return it->second;
        }
    }
    return {};
}

void RecordingTalvexLobby::QueueAnswer(int32_t type, size_t size, int32_t status,
                                       const std::function<void(std::vector<uint8_t>&)>& fill, int32_t connection)
{
    std::vector<uint8_t> bytes(size, 0);
    // Read at queueing time: a later request of this type does not change the echoed id.
    const std::vector<uint8_t> request = LastRecord(type);
    if (request.size() >= 21)
    {
        std::memcpy(bytes.data(), request.data(), 21);
    }
    // The status takes bytes 24 to 27, so shorter answers carry none.
    if (size >= 28)
    {
        std::memcpy(bytes.data() + 24, &status, sizeof status);
    }
    // Runs last, so it can overwrite the id and status or resize the answer.
    if (fill)
    {
        fill(bytes);
    }
    QueueRawAnswer(type, std::move(bytes), connection);
}

void RecordingTalvexLobby::QueueRawAnswer(int32_t type, std::vector<uint8_t> bytes, int32_t connection)
{
    mEvents.push_back(
        [this, type, bytes = std::move(bytes), connection]
        {
            auto found = mCallbacks.find(type);
            if (found != mCallbacks.end() && found->second)
            {
                // -2 stands for mConnection as it is at delivery.
                found->second(connection == -2 ? mConnection : connection, static_cast<int32_t>(bytes.size()), 0,
                              bytes.data());
            }
        });
}

void RecordingTalvexLobby::QueueConnect(int32_t connection)
{
    mEvents.push_back(
        [this, connection]
        {
            if (mConnect.mConnectCallback)
            {
                mConnect.mConnectCallback(connection);
            }
        });
}

void RecordingTalvexLobby::QueueBuddyEvent(int32_t account, const char* name)
{
    mEvents.push_back(
        [this, account, name = std::string(name)]
        {
            uint8_t record[64] = {};
            std::memcpy(record + 24, &account, sizeof account);
            // Up to 35 characters from offset 28 end at byte 62, so byte 63 stays zero as
            // terminator.
            std::strncpy(reinterpret_cast<char*>(record + 28), name.c_str(), 35);
            if (mBuddyCallback)
            {
                mBuddyCallback(record);
            }
        });
}
