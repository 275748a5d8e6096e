#pragma once

#include "base/image/Colour.h"
#include "entity/view/PlayableCharacter.h"

#include <cstdint>

class AIDangerArea;
struct AIStimulus;

// The character whose ability makes the player known to the AI for a while: once activated, for four seconds a
// hearing stimulus and a danger area stand at the player's actor and follow it. While Yrsel is the viewing player,
// the actors drawn take on the "Lighting color" tint. What starts the ability is not this class's business: Activate
// is its operation, and a checkpoint load restarts a running ability.
class Yrsel : public PlayableCharacter
{
    DROVMARK_DECLARE_CLASS(Yrsel)

public:
    static constexpr uint32_t kClassFlags = 5;
    static constexpr float kAbilitySeconds = 4.0f;
    static constexpr float kDangerRadius = 10.0f;
    // The stimulus's parameters, flags (the second and third) and values: no expiry while it runs, radius 5, heard
    // from 30 to 60; its expiry once the ability ends.
    static constexpr int32_t kStimulusFirst = 0;
    static constexpr int32_t kStimulusSecond = 6;
    static constexpr uint8_t kStimulusFlags = 0x6;
    static constexpr float kStimulusLifetime = -1.0f;
    static constexpr float kStimulusRadius = 5.0f;
    static constexpr float kStimulusInner = 30.0f;
    static constexpr float kStimulusOuter = 60.0f;
    static constexpr float kStimulusExpiry = 1.0f;

    Yrsel();
    ~Yrsel() override;

    void ApplySoundSetting() override;
    void GetAbilityState(uint8_t& active, int32_t& count) override;
    // While active: the time runs down (Deactivate at 0 or below) and the stimulus and danger area follow the actor.
    void Update(float dt) override;
    void SaveState(CheckpointStream& stream) override;
    // The active byte, then the time left; a running ability ends first, and a saved running one starts afresh (new
    // stimulus and danger area) with the saved time. A record that cannot be read whole changes nothing.
    void LoadState(CheckpointStream& stream) override;

    // Starts the ability for four seconds: the stimulus and the danger area at the view's actor, each unless it
    // stands already (and the AI manager and the actor exist).
    void Activate();
    // Ends it: the stimulus expires a second later and is forgotten, the danger area leaves the AI manager. Nothing
    // more happens when it has ended already.
    void Deactivate();

    bool IsActive() const { return mAbilityActive != 0; }
    float GetTimeLeft() const { return mAbilityTimer; }
    AIStimulus* GetStimulus() const { return mStimulus; }
    AIDangerArea* GetDangerArea() const { return mDangerArea; }
    const Colour& GetLightingColour() const { return mLightingColour; }
    float GetLightingBlendFactor() const { return mLightingBlendFactor; }

private:
    Colour mLightingColour = Colour(0u);
    float mLightingBlendFactor = 0.5f;
    uint8_t mAbilityActive = 0;
    float mAbilityTimer = 0.0f;
    // The AI manager's records, held until Deactivate hands them back.
    AIStimulus* mStimulus = nullptr;
    AIDangerArea* mDangerArea = nullptr;
};
