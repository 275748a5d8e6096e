#pragma once

#include "online/play/GamePhaseProvider.h"

#include <cstdint>
#include <vector>

// The replicated records of the phase and the ready flags, as the session component keeps them.
struct PreInPostGameState
{
    int32_t mPhase;
    // The session clock in milliseconds when the phase first became in-game on the creator; 0 before.
    int32_t mGameStart;
};
static_assert(sizeof(PreInPostGameState) == 8);

struct PlayerReadyFlag
{
    // 1 ready, 0 not.
    int32_t mReady;
};
static_assert(sizeof(PlayerReadyFlag) == 4);

// Define and register the two classes ("PreInPostGameState", 8 bytes; "PlayerReadyFlag", 4 bytes) with their
// callbacks; true when the registration and the callbacks were taken. Errors are noted in the network system.
bool RegisterPreInPostGameState();
bool RegisterPlayerReadyFlag();

// The phase object and the ready flags of one online game over the session component. The classes' callbacks reach
// the current one (the game loop's; at most one exists at a time). A phase value that is none of the three phases is
// not taken (with a report); one ready flag counts per console, whatever another console creates; records the
// component lets go are forgotten. Main thread; the callbacks come from inside the component's update.
class ReplicatedGamePhase final : public GamePhaseProvider
{
public:
    ReplicatedGamePhase();
    ~ReplicatedGamePhase() override;
    ReplicatedGamePhase(const ReplicatedGamePhase&) = delete;
    ReplicatedGamePhase& operator=(const ReplicatedGamePhase&) = delete;

    static ReplicatedGamePhase* GetCurrent() { return sCurrent; }

    bool CreatePhaseObject() override;
    bool CreateReadyObject(const char* playerName) override;
    int32_t GetPhase() override;
    void RequestPhase(int32_t phase) override;
    int32_t NegotiatePhaseOwnership() override;
    bool HasGivenUp(int32_t negotiation, float gameTime) override;
    void PublishReady(bool ready) override;
    bool IsReadyToStart() const override;
    uint32_t GetGameStartMs() const override;
    void ReleasePhaseOwnership() override;

    // The classes' callbacks.
    static int32_t OnPhaseObjectCreated(int32_t client, int32_t handle);
    static int32_t OnPhaseObjectChanged(int32_t client, int32_t handle, int32_t field);
    static int32_t OnPhaseObjectDestroyed(int32_t client, int32_t handle);
    static int32_t OnReadyFlagCreated(int32_t client, int32_t handle);
    static int32_t OnReadyFlagChanged(int32_t, int32_t, int32_t) { return 0; }
    static int32_t OnReadyFlagDestroyed(int32_t client, int32_t handle);

    bool HasPhaseObject() const { return mPhaseRecord != nullptr; }
    bool IsPhaseOwned() const { return mPhaseOwned; }
    int32_t GetOwnershipAttempts() const { return mOwnershipAttempts; }
    int GetRemoteReadyCount() const { return int(mRemoteReady.size()); }

private:
    struct RemoteReady
    {
        int32_t mHandle;
        int32_t mClient;
        PlayerReadyFlag* mRecord;
    };

    void WritePhase(int32_t phase);
    void PhaseObjectCreated(int32_t handle);
    void PhaseObjectChanged(int32_t handle, int32_t field);
    void ReadyFlagCreated(int32_t handle);
    void ReadyFlagDestroyed(int32_t handle);

    inline static ReplicatedGamePhase* sCurrent = nullptr;

    PreInPostGameState* mPhaseRecord = nullptr;
    int32_t mPhaseToWrite = 0;
    bool mOwnershipRequested = false;
    int32_t mOwnershipAttempts = 0;
    bool mPhaseOwned = false;
    bool mStampStart = false;
    float mGiveUpTimer = -1.0f;
    int32_t mPhaseHandle = -1;
    int32_t mNegotiation = 0;
    PlayerReadyFlag* mReadyRecord = nullptr;
    std::vector<RemoteReady> mRemoteReady;
    int32_t mReadyHandle = -1;
    // The last phase value refused, so that a bad record is reported once, not every frame.
    int32_t mRefusedPhase = 0;
};
