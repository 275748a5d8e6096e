#pragma once

#include "base/containers/Counted.h"
#include "base/math/Vector.h"
#include "entity/core/Entity.h"
#include "weapons/triggers/TriggeredFunction.h"

#include <cstdint>

// A triggered function that slides an entity from where it stood at MsgInit along "Move Translation" and back, one
// direction per notification of its input triggers (a notification mid-slide turns it round where it is), over
// "Duration" seconds, eased in and out with "SmoothSlide". A duration not above 0 jumps to the end of the slide in the
// next update rather than dividing by zero. The entity is placed only while sliding and when a checkpoint is loaded.
// Its checkpoint record is 8 bytes: the move state and the progress; loading places the entity where the slide left
// it. Registered as "ObjectMoveFunction". Main thread only.
class ObjectMoveFunction : public TriggeredFunction
{
    DROVMARK_DECLARE_CLASS(ObjectMoveFunction)

public:
    // mMoveState.
    static constexpr int32_t kAtStart = 0;
    static constexpr int32_t kSlidingBack = 1;
    static constexpr int32_t kAtEnd = 2;
    static constexpr int32_t kSlidingForward = 3;
    static constexpr int kStateRecordSize = 8;

    ObjectMoveFunction();
    ~ObjectMoveFunction() override;

    void Update(float seconds) override;
    // Turns the slide round; the arguments do not matter.
    void OnTriggered(Entity* instigator, Trigger* trigger, int flank) override;
    // Sliding functions are updated first.
    float GetUpdateDelay() override;
    void OnInit(MsgInit& message) override;
    void ReplaceReferences(CoreObject* oldObject, CoreObject* newObject) override;

    void SaveState(CheckpointStream& stream) override;
    // A state outside 0 to 3 or a progress outside [0, 1] fails the stream as corrupt and changes nothing.
    void LoadState(CheckpointStream& stream) override;

    Entity* GetEntity() const { return mEntity.Get(); }
    void SetEntity(Entity* entity) { mEntity.Reset(entity); }
    int32_t GetMoveState() const { return mMoveState; }
    float GetProgress() const { return mProgress; }
    const Vector3& GetStartPosition() const { return mStartPosition; }

    Vector3 mMoveTranslation = Vector3(1.0f, 0.0f, 0.0f);
    float mDuration = 2.0f;
    bool mSmoothSlide = true;

private:
    void ApplyPosition();

    Counted<Entity> mEntity;
    Vector3 mStartPosition;
    int32_t mMoveState = kAtStart;
    float mProgress = 0.0f;
};
