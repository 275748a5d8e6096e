#pragma once

#include <cstdint>

class HitInfo;
class HumanoidActor;
struct Vector3;

// Turns a humanoid's hits into hit-reaction and fall animations, speaking to the animation only through numbered
// animation variables and the actor's signal words. A hit on a living humanoid picks a reaction code from the zone
// and the side the hit came from and asks for it through variable 8 or 9 in turn; a new reaction may start 0.6 s
// after the last one began, and a reaction ends 1 s after its last request. A fatal hit picks the direction in which
// the body falls by trying five falls against the world with the actor's mover and keeping the one that gets
// closest to its full length.
//
// Owned by its humanoid (HumanoidActor makes it at MsgInit); the humanoid outlives it. Main thread only.
class HitReactionController
{
public:
    // Reaction codes.
    static constexpr int32_t kReactionOther = 1;
    static constexpr int32_t kReactionRight = 2;
    static constexpr int32_t kReactionLeft = 3;
    static constexpr int32_t kReactionHead = 4;
    static constexpr int32_t kReactionBehind = 5;
    // The animation variables: the two alternating reaction requests and the fall code.
    static constexpr int kRequestVariableOdd = 8;
    static constexpr int kRequestVariableEven = 9;
    static constexpr int kFallVariable = 10;
    // The actor's signal bits this controller sets.
    static constexpr uint32_t kStateHit = 0x10;
    static constexpr uint32_t kStateDie = 0x20;
    static constexpr uint32_t kSignalRequestOdd = 0x200;
    static constexpr uint32_t kSignalRequestEven = 0x400;
    static constexpr float kRearmTime = 0.6f;
    static constexpr float kReactionTime = 1.0f;

    // Plays reactions when enabled (the humanoid disables them for the local player, whose view shows its own).
    HitReactionController(HumanoidActor* actor, bool enabled);

    // A hit that the humanoid's action allows; alive is the humanoid's state after the hit.
    void OnHit(const Vector3& direction, int zone, bool alive);
    void Update(float dt);
    // A forced or killing hit: places the body where the animation carried it and picks the fall.
    void OnFatalHit(const HitInfo& hit);

    int32_t GetReaction() const { return mReaction; }
    int32_t GetLastReaction() const { return mLastReaction; }
    int32_t GetHitCount() const { return mHitCount; }
    bool IsEnabled() const { return mEnabled; }
    bool IsReady() const { return mReady; }
    void SetReady(bool ready) { mReady = ready; }
    float GetRearmTimer() const { return mRearmTimer; }
    float GetDurationTimer() const { return mDurationTimer; }

private:
    HumanoidActor* mActor;
    int32_t mReaction = 0;
    int32_t mLastReaction = 0;
    int32_t mHitCount = 0;
    bool mEnabled = true;
    bool mReady = true;
    float mRearmTimer = 0.0f;
    float mDurationTimer = 0.0f;
};
