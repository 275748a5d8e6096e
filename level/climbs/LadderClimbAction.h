#pragma once

#include "base/containers/Counted.h"
#include "level/climbs/ClimbAction.h"
#include "level/use/TimedBlend.h"

#include <cstdint>

class Ladder;

// One climb of a ladder by a player: the hands stow the weapon ("Stow") while the actor glides 1.25 in front of the
// climbing face (behind it when it mounts the top of a ladder whose top is mounted from the back) at the nearest
// whole unit, the hands switch to "Ladder.", the actor mounts ("Mount Bottom" or "Mount Top"), climbs rung by rung by
// the hands' "Move Up" and "Move Down" root motion, dismounts at the bottom (1.25 in front, on the ground) or the top
// (1 unit in front 2.0 below the top; 1 behind at the top when reversed) on "System Switch" while the view turns back
// straight over 0.5 s, and ends once the hands have left "Ladder.". Fire input never reaches the climber; firing is
// allowed while climbing. The character's "Ladder down" sound plays meanwhile. Each wait on the hands gives up after
// the safety time-out and ends the climb. Main thread only.
class LadderClimbAction : public ClimbAction
{
public:
    enum State : int32_t
    {
        kStart = 0,
        kApproach = 2,
        kSwitchHands = 3,
        kMount = 4,
        kClimb = 5,
        kDismount = 6,
        kSwitchBack = 7,
    };
    // The hands variable "Ladder Top Switch".
    static constexpr int kTopSwitchVariable = 15;
    static constexpr float kTurnBackSeconds = 0.5f;
    // The sound group "Combat Player".
    static constexpr int kSoundGroup = 3;
    // How fast "Ladder down" fades in while climbing, never above the game's effects volume.
    static constexpr float kSoundFadeInPerSecond = 2.0f;

    LadderClimbAction(HumanoidActor* actor, Ladder* ladder);
    ~LadderClimbAction() override;

    String GetAnimationSetName() override;
    bool AllowsFiring(int) override { return mState == kClimb; }
    bool AllowsControl() override { return mState == kClimb; }
    bool AllowsMoveStick() override { return mState == kClimb; }
    bool AllowsButtons() override { return false; }
    void Stop() override;

    bool IsFromTop() const { return mFromTop; }
    bool IsReversed() const { return mReversed; }
    int GetClimbSound() const { return mClimbSound; }
    const AngleBlend& GetHeadingBlend() const { return mHeadingBlend; }
    const AngleBlend& GetPitchBlend() const { return mPitchBlend; }

private:
    bool HasClimbable() const override;
    void Begin() override;
    // The heading the climber faces on the ladder.
    float GetApproachHeading() const override;
    void Mount() override;
    void Climb(float dt) override;
    void Dismounting(float dt) override;
    void Leave() override;
    void StartTurnBack();
    bool SoundActive() const;
    void FadeInSound(float dt);
    void RestoreWeaponLimits();

    Counted<Ladder> mLadder;
    bool mFromTop = false;
    bool mReversed = false;
    float mStartHeading = 0.0f;
    float mSavedHeadingLimits[2] = {};
    bool mLimitsChanged = false;
    Vector3 mApproachOffset{0.0f, -0.75f, 0.0f};
    AngleBlend mHeadingBlend;
    AngleBlend mPitchBlend;
    int mClimbSound = -1;
};
