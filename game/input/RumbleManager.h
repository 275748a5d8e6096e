#pragma once

#include "base/containers/Counted.h"
#include "base/math/Vector.h"
#include "core/world/RumbleManagerService.h"
#include "effects/game/RumbleResource.h"

#include <cstdint>
#include <memory>
#include <vector>

class WorldNode;

// One effect of controller vibration in the rumble manager's slot list.
struct RumbleEffect
{
    static constexpr int32_t kFree = -1;
    static constexpr int32_t kStopped = 0;
    static constexpr int32_t kPlaying = 1;

    Counted<RumbleResource> mResource; // null for an effect of explicit levels
    float mDuration = 0.0f;
    float mRadius = 0.0f; // from a resource: its minimum distance, which the mixing does not use
    float mBigLevel = 0.0f;
    float mSmallLevel = 0.0f;
    int32_t mState = kFree;
    uint8_t mTag = 0; // the creator's; kept, never read here
    float mTime = 0.0f;
    float mEndTime = 0.0f;
    WorldNode* mFollow = nullptr; // not counted: the creator releases the effect before the node goes
    Vector3 mOffset = Vector3(0.0f, 0.0f, 0.0f);
};

// The application's list of rumble effects for one world: slots known by their index (the handle), freed by
// StopRumble and reused lowest first, never removed before Clear. Each frame Update advances the playing effects'
// clocks, and ApplyToPort mixes every playing effect at a local player's view position into the two motors of that
// player's pad: levels add up (the big motor clamped to 0..1, the small one on above 0.5), resource effects by their
// curves (Local ones faded by distance), the others only closer than their radius. A port vibrates only while its bit
// is set; a new list has both off. Released effects keep their slots until Clear, so the list grows by one for each
// effect released during a game. Main thread only.
class RumbleManager : public RumbleManagerService
{
public:
    static constexpr uint8_t kBothPorts = 3;

    RumbleManager();
    ~RumbleManager() override;
    RumbleManager(const RumbleManager&) = delete;
    RumbleManager& operator=(const RumbleManager&) = delete;

    int AddRumble(uint8_t tag, WorldNode* follow, float big, float small, float duration, float radius) override;
    int PlayRumble(uint8_t tag, WorldNode* follow, RumbleResource* resource) override;
    void StartRumble(int handle) override;
    bool IsRumblePlaying(int handle) override;
    void ReleaseRumble(int* handle) override;
    void StopRumble(int handle) override;
    void SetPortVibration(int port, bool enable) override;
    bool IsPortVibrationEnabled(int port) override;

    RumbleEffect* GetEffect(int handle);
    int GetEffectCount() const { return static_cast<int>(mEffects.size()); }
    void Update(float elapsed);
    void ApplyToPort(int port, const Vector3& viewPosition);
    // Deletes every effect and stops the motors of both ports' pads.
    void Clear();

private:
    // Where the effect is now: its node's transform applied to the offset, or the offset itself.
    static Vector3 GetPosition(const RumbleEffect& effect);

    uint8_t mVibrationEnabled = 0;
    std::vector<std::unique_ptr<RumbleEffect>> mEffects;
};
