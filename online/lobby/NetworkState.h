#pragma once

#include <cstddef>
#include <cstdint>

class NetworkStateMachine;

// A lobby request's status: not started, sent and waiting, and the ways it ends.
enum RequestStatus : int32_t
{
    RequestIdle = 0,
    RequestPending = 1,
    RequestDone = 2,
    RequestFailed = 3,
    RequestDenied = 4,
    RequestError = 5,
    RequestTimedOut = 6,
    RequestCancelled = 7,
    RequestInvalid = -1,
};

constexpr size_t kMessageIdBytes = 21;
constexpr size_t kSessionKeyBytes = 17;

// The lobby client's id of the current lobby server connection; -1 while there is none. Answers on any other
// connection match no request.
extern int32_t CurrentLobbyConnection;

// One conversation with the lobby service, queued on the NetworkStateMachine, which steps it once a frame and deletes
// it after its result operation. A request sends its kit request in Start, waits for the kit's answer (the kit's
// callbacks run inside the machine's Update, on the main thread) and maps the answer to a status; the operation of
// that status runs at the machine's next Update. The result operations tell the request's listener, which the
// request does not own.
class NetworkState
{
public:
    NetworkState();
    virtual ~NetworkState();
    NetworkState(const NetworkState&) = delete;
    NetworkState& operator=(const NetworkState&) = delete;

    virtual void Start();
    virtual void Poll() {}
    virtual void OnDone() {}
    virtual void OnDenied() {}
    virtual void OnFailed() {}
    virtual void OnError() {}
    virtual void OnTimedOut() {}

    int32_t GetStatus() const { return mStatus; }
    void SetStatus(int32_t status) { mStatus = status; }
    int32_t GetId() const { return mId; }
    int32_t GetResultCode() const { return mResultCode; }
    int32_t GetTransportError() const { return mTransportError; }
    float GetStartTime() const { return mStartTime; }
    float GetTimeOut() const { return mTimeOut; }
    const char* GetMessageId() const { return mMessageId; }
    NetworkStateMachine* GetOwner() const { return mOwner; }
    void SetOwner(NetworkStateMachine* owner) { mOwner = owner; }

    // The start time becomes the current game time: the time-out window starts again.
    void Touch();
    // The kit's session key, or 17 zero bytes when it has none.
    static void CopySessionKey(char* key);
    // Lets the kit write a fresh message id into the record's first 21 bytes ("1" when it cannot) and keeps it.
    void StampRequest(int32_t requestType, void* record);
    // True for an answer to this request: pending, on the current connection, long enough to hold a message id, with
    // this request's message id. A match touches the request.
    bool MatchResponse(int32_t connection, int32_t size, const void* answer);
    // Keeps the code and the kit's transport error; true when the kit accepted the request (0, -14), else the status
    // the code maps to is set.
    bool MapKitResult(int32_t code);
    // Keeps the code and the transport error and sets the status the server's code maps to.
    void MapServerStatus(int32_t code);

    // An answer whose one word is its status: when it matches, 0 is Done and any other status what the server's code
    // maps to, or Error when otherIsError; an answer too short for its status ends the request in Error.
    void TakeStatusAnswer(int32_t connection, int32_t size, const void* answer, bool otherIsError);

    // The status of a kit code and of a server status code.
    static int32_t KitStatus(int32_t code);
    static int32_t ServerStatus(int32_t code);

protected:
    int32_t mStatus = RequestIdle;
    int32_t mResultCode = -1;
    int32_t mTransportError = -1;
    NetworkStateMachine* mOwner = nullptr;
    float mStartTime = 0.0f;
    float mTimeOut = 30.0f;
    char mMessageId[kMessageIdBytes] = {};
    int32_t mId = 0;
};
