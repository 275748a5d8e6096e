#pragma once

#include "core/world/RumbleManagerService.h"
#include "tests/support/ServiceTranscript.h"

#include <cstdint>
#include <vector>

// The recording fake of the rumble manager: effects are slots numbered from 0, the lowest free one reused, stopped
// until started and playing until a test finishes them (SetPlaying) or they are stopped; released effects keep their
// slots. Writes "RumbleManager.AddRumble <tag> <follow> <big> <small> <duration> <radius>", "RumbleManager.StartRumble
// <handle>", "RumbleManager.SetPortVibration <port> <0|1>" and likewise a line for each other operation that changes
// something.
class RecordingRumbleManager : public RumbleManagerService
{
public:
    struct Effect
    {
        int mState = -1; // -1 free, 0 stopped, 1 playing
        uint8_t mTag = 0;
        WorldNode* mFollow = nullptr;
        RumbleResource* mResource = nullptr;
        float mBig = 0.0f;
        float mSmall = 0.0f;
        float mDuration = 0.0f;
        float mRadius = 0.0f;
        bool mReleased = false;
    };

    explicit RecordingRumbleManager(ServiceTranscript& transcript) : mTranscript(transcript) {}

    int AddRumble(uint8_t tag, WorldNode* follow, float big, float small, float duration, float radius) override;
    int PlayRumble(uint8_t tag, WorldNode* follow, RumbleResource* resource) override;
    void StartRumble(int handle) override;
    bool IsRumblePlaying(int handle) override;
    void ReleaseRumble(int* handle) override;
    void StopRumble(int handle) override;
    void SetPortVibration(int port, bool enable) override;
    bool IsPortVibrationEnabled(int port) override;

    // Finishes a playing effect (or plays it again).
    void SetPlaying(int handle, bool playing);
    // The effect of a handle, null for a handle never given.
    const Effect* FindEffect(int handle) const;

    // The ports' switches.
    bool mVibration[2] = {};

private:
    int TakeSlot();

    ServiceTranscript& mTranscript;
    std::vector<Effect> mEffects;
};
