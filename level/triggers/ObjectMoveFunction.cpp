/*
 * Moves an entity along a straight offset by means of a progress from 0 to 1 and a move state.
 * OnTriggered only picks the direction; Update advances the progress, settles the state at either
 * end and has ApplyPosition place the entity. Each position is worked out afresh from the start
 * position taken in OnInit, so repeated slides add up no error. The start position is not in the
 * checkpoint record, so OnInit must have run before LoadState places the entity.
 */
#include "level/triggers/ObjectMoveFunction.h"

#include "core/object/AttributeTypes.h"
#include "core/object/CheckpointStream.h"
#include "entity/core/Entity.h"

#include <algorithm>
#include <cmath>
#include <cstring>

DROVMARK_DEFINE_CLASS(ObjectMoveFunction, TriggeredFunction)
{
    DROVMARK_ATTRIBUTE_CATEGORY("Move Options");
    DROVMARK_OBJECT_REFERENCE_ATTRIBUTE("Entity to move", Entity, DROVMARK_ACCESSORS(GetEntity, SetEntity));
    DROVMARK_ATTRIBUTE(Vector3Attribute, "Move Translation", DROVMARK_MEMBER(mMoveTranslation),
                       Vector3(1.0f, 0.0f, 0.0f));
    DROVMARK_FLOAT_ATTRIBUTE("Duration", mDuration, 2.0f);
    DROVMARK_BOOL_ATTRIBUTE("SmoothSlide", mSmoothSlide, true);
}

ObjectMoveFunction::ObjectMoveFunction() = default;
ObjectMoveFunction::~ObjectMoveFunction() = default;

void ObjectMoveFunction::OnInit(MsgInit& message)
{
    TriggeredFunction::OnInit(message);
    if (mEntity)
    {
        mStartPosition = mEntity->GetPosition();
    }
}

void ObjectMoveFunction::OnTriggered(Entity*, Trigger*, int)
{
    // The progress is left alone, so a slide turned round at 0.3 runs back from 0.3.
    mMoveState = mMoveState == kAtStart || mMoveState == kSlidingBack ? kSlidingForward : kSlidingBack;
}

float ObjectMoveFunction::GetUpdateDelay()
{
    return mMoveState == kSlidingBack || mMoveState == kSlidingForward ? 0.0f : kNeverDue;
}

void ObjectMoveFunction::Update(float seconds)
{
    if (mMoveState != kSlidingBack && mMoveState != kSlidingForward)
    {
        return;
    }
    // A slide of no duration (0/0 otherwise) is over at once, either way.
    const float step = mDuration > 0.0f ? seconds / mDuration : 1.0f;
    // With a duration of 2 s, an update of 0.5 s moves the progress by 0.25. The clamp keeps a
    // long update within the 0 to 1 that LoadState accepts.
    mProgress = std::clamp(mProgress + (mMoveState == kSlidingBack ? -step : step), 0.0f, 1.0f);
    if (mMoveState == kSlidingBack && mProgress <= 0.0f)
    {
        mMoveState = kAtStart;
    }
    else if (mMoveState == kSlidingForward && mProgress >= 1.0f)
    {
        mMoveState = kAtEnd;
    }
    // Also runs in the update that settled the state, which puts the entity exactly on its end
    // point.
    ApplyPosition();
}

void ObjectMoveFunction::ApplyPosition()
{
    if (!mEntity)
    {
        return;
    }
    float t = mProgress;
    if (mSmoothSlide)
    {
        t = std::clamp(t, 0.0f, 1.0f);
        // Smoothstep, flat at both ends: 0.25 gives 0.0625 * 2.5 = 0.15625, while 0.5 stays 0.5.
        t = t * t * (3.0f - 2.0f * t);
    }
    (void)mEntity->Teleport(mStartPosition + mMoveTranslation * t, mEntity->GetRotation(), true);
}

void ObjectMoveFunction::ReplaceReferences(CoreObject* oldObject, CoreObject* newObject)
{
    TriggeredFunction::ReplaceReferences(oldObject, newObject);
    if (oldObject != nullptr && static_cast<CoreObject*>(mEntity.Get()) == oldObject)
    {
        mEntity.Reset(RttiCast<Entity>(newObject));
    }
}

void ObjectMoveFunction::SaveState(CheckpointStream& stream)
{
    uint8_t record[kStateRecordSize];
    std::memcpy(record, &mMoveState, 4);
    std::memcpy(record + 4, &mProgress, 4);
    stream.WriteBytes(record, kStateRecordSize);
}

void ObjectMoveFunction::LoadState(CheckpointStream& stream)
{
    const int position = stream.GetReadPosition();
    uint8_t record[kStateRecordSize];
    if (!stream.ReadBytes(record, kStateRecordSize))
    {
        return;
    }
    int32_t state = 0;
    float progress = 0.0f;
    std::memcpy(&state, record, 4);
    std::memcpy(&progress, record + 4, 4);
    // The progress test is a negated range check so that a NaN, which fails both comparisons, is
    // refused too.
    if (state < kAtStart || state > kSlidingForward || !(progress >= 0.0f && progress <= 1.0f))
    {
        (void)stream.FailRead("Corrupt save game, the object move function \"%s\" (byte %d) holds state %d at %g",
                              GetName().GetText(), position, state, double(progress));
        return;
    }
    mMoveState = state;
    mProgress = progress;
    ApplyPosition();
}
