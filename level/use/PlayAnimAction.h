#pragma once

#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "base/math/Matrix.h"
#include "entity/actor/ActorAction.h"
#include "level/use/TimedBlend.h"
#include "level/use/UseTimeOut.h"

#include <cstdint>

class Actor;
class PlayAnimAreaInstance;

// One scripted sequence in a play-animation area: the actor glides onto the area's spot (0.25 s and one update),
// waits until its "Sequence.<resource>.<model set>" model set is loaded, plays it (the resource's variables set,
// "PlayAnimArea_Start" posted) until the animation says "Animation End", and ends once its own model set is back
// ("PlayAnimArea_End" posted). It never fires and takes no damage from its start until it is deleted. A use whose
// area lacks a resource, or whose sequence model set cannot be made, ends at its first update; a sequence model set
// that is still not loaded after the safety time-out ends the use as if it had played. Main thread only.
class PlayAnimAction : public ActorAction
{
public:
    enum SequenceState : int32_t
    {
        kLoading = 0,
        kApproaching = 1,
        kPlaying = 2,
        kEnding = 3,
        kEnded = 4,
    };
    static constexpr float kGlideSeconds = 0.25f;

    // target: where the actor is glided to.
    PlayAnimAction(Actor* actor, PlayAnimAreaInstance* area, const Matrix4x4& target);
    ~PlayAnimAction() override;

    bool Update(float dt) override;
    String GetAnimationSetName() override;
    bool AllowsFiring(int) override { return false; }
    bool HandleAnimationEvent(const String& name, bool fromHands) override;
    bool AllowsDamage(bool) override { return false; }
    int GetWantedWeaponIndex() override { return mWeaponIndex; }
    void End() override { Stop(); }
    void Stop();

    int32_t GetSequenceState() const { return mSequenceState; }
    bool IsRunning() const { return mRunning; }
    const String& GetModelSetName() const { return mModelSetName; }
    const String& GetModelSetPrefix() const { return mModelSetPrefix; }

private:
    bool MakeModelSet();
    bool WearsModelSet() const;
    // The resource's variable lines into the actor's animation, once, as soon as its current set plays the sequence.
    void ApplyVariables();
    void Post(const char* message);
    void Finish();

    bool mRunning = true;
    Counted<PlayAnimAreaInstance> mArea;
    int32_t mSequenceState = kApproaching;
    Counted<Actor> mActor;
    TransformBlend mApproach;
    String mModelSetName;
    String mModelSetPrefix;
    int mWeaponIndex = -1;
    bool mVariablesApplied = false;
    UseTimeOut mTimeOut;
};
