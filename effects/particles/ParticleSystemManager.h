#pragma once

#include "base/containers/Array.h"
#include "core/object/ClassRegistration.h"
#include "core/object/ObjectManager.h"

#include <cstdint>

class MsgUpdate;
class ParticleSystemInstance;

// The manager of a level's particle system instances. It keeps the list of the active ones and steps them once per
// frame on MsgUpdate (the message goes no further): emission, the particle passes and the bounds. The step is capped
// at kMaxStep. Systems nobody sees are spared: an instance that is not visible (or not due) is stepped only when a
// camera's view could hold its bounds, when a random draw below step / 3 says so, or once a second of deferred time
// has built up, and it then catches up all of its deferred time in one step. The throttling is behaviour, not an
// optimisation: the draw order of the global generator depends on it.
//
// The active list does not own the instances (the manager's buckets do). Instances may be activated while Update walks
// the list (an impact burst); the walk covers the instances the list held when it began, and the newcomers stay for
// the next frame. Main thread only.
class ParticleSystemManager : public ObjectManager
{
    DROVMARK_DECLARE_CLASS(ParticleSystemManager)

public:
    static constexpr float kMaxStep = 0.1f;
    static constexpr float kDeferLimit = 1.0f;
    static constexpr float kRandomRuleFactor = 0.33333334f;

    ParticleSystemManager();
    ~ParticleSystemManager() override;

    void RemoveAllObjects() override;
    void AddObject(CoreObject* object) override;
    bool RemoveObject(CoreObject* object) override;

    // Appends the instance to the active list unless it is there already.
    void Activate(ParticleSystemInstance* instance);
    // Takes the instance off the active list (the last entry takes its place).
    void Forget(ParticleSystemInstance* instance);
    void OnUpdate(MsgUpdate& message);
    void Update(float dt);

    const Array<ParticleSystemInstance*>& GetActive() const { return mActive; }
    bool IsUpdating() const { return mUpdating; }

private:
    void ClearActive();

    bool mUpdating = false;
    Array<ParticleSystemInstance*> mActive;
};
