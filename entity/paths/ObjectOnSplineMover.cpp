/*
 * Drives an entity or a plain node along a path by advancing a path time, and posts script
 * messages for the end and for tags passed on the way. Update is the frame step: Advance moves the
 * time, handles tags and changes the speed, then the path is evaluated, Move places the node, and
 * the velocities are derived from where the node went. The tag list is owned here and kept in time
 * order, and mDestination points into it, so code that clears or reloads tags must deal with both.
 * SetPath drops the tags, so the path has to be set before them.
 */
#include "entity/paths/ObjectOnSplineMover.h"

#include "base/system/Report.h"
#include "core/object/CheckpointStream.h"
#include "core/script/ScriptMessage.h"
#include "core/world/WorldNode.h"
#include "entity/core/Entity.h"
#include "entity/services/GameSystemService.h"

#include <cmath>

// In each entry the first string gives the argument types in the order of the C++ parameters and
// the second the result, as in "fsf" for a float, a string and a float. A changed signature needs
// its string changed too.
DROVMARK_DEFINE_CLASS(ObjectOnSplineMover, ObjectMover)
{
    DROVMARK_SCRIPT_METHOD(Start, "", "");
    DROVMARK_SCRIPT_METHOD(Stop, "", "");
    DROVMARK_SCRIPT_METHOD(IsMoving, "", "b");
    DROVMARK_SCRIPT_METHOD(SetPath, "o{PathInstance}", "");
    DROVMARK_SCRIPT_METHOD(SetLooping, "b", "");
    DROVMARK_SCRIPT_METHOD(SetSpeed, "f", "");
    DROVMARK_SCRIPT_METHOD(SetAcceleration, "f", "");
    DROVMARK_SCRIPT_METHOD(SetMaxSpeed, "f", "");
    DROVMARK_SCRIPT_METHOD(SetCurrentTime, "f", "");
    DROVMARK_SCRIPT_METHOD(GetCurrentTime, "", "f");
    DROVMARK_SCRIPT_METHOD(GetSmoothedVelocityAt, "ff", "f");
    DROVMARK_SCRIPT_METHOD(GetCurrentVelocity, "", "f");
    DROVMARK_SCRIPT_METHOD(AddDestinationTag, "fsf", "");
    DROVMARK_SCRIPT_METHOD(AddEventTag, "fs", "");
    DROVMARK_SCRIPT_METHOD(GoToDestinationTag, "s", "");
}

namespace
{

constexpr const char* kEndEvent = "End";

// Clamps without asking lo <= hi of the caller: a maximum speed below the minimum (as a script may set) gives the
// maximum, as min (max (v, lo), hi) does.
float ClampSpeed(float v, float lo, float hi)
{
    return std::fmin(std::fmax(v, lo), hi);
}

float YawOfRotation(const Quaternion& q)
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    q.ToEuler(x, y, z);
    return z;
}

Quaternion RotationOf(const Matrix4x4& matrix)
{
    Quaternion q;
    q.FromMatrix4x4(matrix);
    return q;
}

// The conjugate equals the inverse only for a quaternion of unit length.
Quaternion Inverse(const Quaternion& q)
{
    Quaternion r;
    r.Conjugate(q);
    return r;
}

bool AllFinite(std::initializer_list<float> values)
{
    for (float v : values)
    {
        if (!std::isfinite(v))
        {
            return false;
        }
    }
    return true;
}

} // namespace

// Finds the first tag with a strictly later time, so a new tag lands behind those of equal time.
// Inserting time 3 into 1, 3, 3, 5 gives index 3. The list must already be in time order.
PathTag* const* PathTagUpperBound(PathTag* const* first, PathTag* const* last, const PathTag* tag)
{
    for (; first != last; ++first)
    {
        if ((*first)->mTime > tag->mTime)
        {
            break;
        }
    }
    return first;
}

ObjectOnSplineMover::~ObjectOnSplineMover()
{
    ClearTags();
}

void ObjectOnSplineMover::AttachTo(Entity* entity)
{
    AttachToNode(entity);
}

// Puts the node at the start of the path at once, without waiting for an Update, if a path is set
// by then. SetPath itself does not move the node.
void ObjectOnSplineMover::AttachToNode(WorldNode* node)
{
    mNode = node;
    mNodeEntity = RttiCast<Entity>(node);
    // The entity holds its mover: a reference back would keep both for ever.
    mHeldNode.Reset(mNodeEntity == nullptr ? node : nullptr);
    if (mPath != nullptr && mNode != nullptr)
    {
        Vector3 position;
        Quaternion rotation;
        mPath->Evaluate(0.0f, position, rotation);
        (void)Move(position, rotation, 0.0f);
    }
}

bool ObjectOnSplineMover::Move(Vector3& target, const Quaternion& rotation, float)
{
    if (mNodeEntity != nullptr)
    {
        (void)mNodeEntity->Teleport(target, rotation, false);
        return true;
    }
    if (mNode != nullptr)
    {
        // Starts from a copy of the present transform; the position row is written after the
        // rotation so that it holds the target whatever the rotation step did to the matrix.
        Matrix4x4 matrix = mNode->GetLocalTransform();
        matrix.FromQuaternion(rotation);
        matrix.SetRow3(3, target);
        mNode->SetLocalTransform(matrix);
        mNode->SetChanged();
    }
    return true;
}

void ObjectOnSplineMover::ReplaceReferences(CoreObject* oldObject, CoreObject* newObject)
{
    ObjectMover::ReplaceReferences(oldObject, newObject);
    if (oldObject == nullptr)
    {
        return;
    }
    // The entity pointer is renewed before the node pointer, because the held reference below is
    // chosen by whether mNodeEntity is null.
    if (mNodeEntity == oldObject)
    {
        mNodeEntity = RttiCast<Entity>(newObject);
    }
    if (mNode == oldObject)
    {
        mNode = RttiCast<WorldNode>(newObject);
        mHeldNode.Reset(mNodeEntity == nullptr ? mNode : nullptr);
    }
}

// Tag times belong to the old path, so the tags go with it. Speed, limits and state stay, so a
// mover that was running goes on along the new path from time 0.
void ObjectOnSplineMover::SetPath(PathInstance* path)
{
    mPath.Reset(path);
    mPreviousTime = 0.0f;
    mTime = 0.0f;
    ClearTags();
    mVelocity = Vector3::Zero;
    mPreviousVelocity = Vector3::Zero;
    mSpeedChange = 0.0f;
    mYawRate = 0.0f;
    mPreviousYawRate = 0.0f;
}

// Returns true when the time left the path or stands at its end, which Advance turns into the end
// event. With a length of 10, looping turns 12.5 into 2.5 and -3 into 7; without looping they
// become 10 and 0. The end itself counts as outside, so a looping 10 becomes 0.
bool ObjectOnSplineMover::WrapTime(float& time, float length, bool looping)
{
    // A path without length has one place; the remainder by 0 would make every time NaN.
    if (!(length > 0.0f))
    {
        time = 0.0f;
        return true;
    }
    if (time >= length)
    {
        time = looping ? std::fmod(time, length) : length;
        return true;
    }
    if (time < 0.0f)
    {
        time = looping ? length - std::fmod(std::fabs(time), length) : 0.0f;
        return true;
    }
    return false;
}

// Without a path the length is 0, so every time becomes 0.
bool ObjectOnSplineMover::WrapTime(float& time) const
{
    return WrapTime(time, mPath != nullptr ? mPath->GetLength() : 0.0f, mLooping != 0);
}

void ObjectOnSplineMover::ClearTags()
{
    // Cleared first, as it points to one of the tags deleted below.
    mDestination = nullptr;
    for (PathTag* tag : mTags)
    {
        delete tag;
    }
    mTags.Clear(true);
}

// The mask selects the kind of tag, so an event and a destination may share a name without being
// confused.
PathTag* ObjectOnSplineMover::FindTag(const String& name, int32_t mask) const
{
    for (PathTag* tag : mTags)
    {
        if ((tag->mFlags & mask) != 0 && tag->mName == name)
        {
            return tag;
        }
    }
    return nullptr;
}

bool ObjectOnSplineMover::AddTag(float time, const String& name, int32_t flags, float approach, const char* method)
{
    if (name.GetLength() == 0 || name.GetLength() > kMaxTagNameLength)
    {
        ReportUnder("Entity", "Spline mover \"%s\": %s with a tag name of %d characters is refused",
                    GetName().GetText(), method, name.GetLength());
        return false;
    }
    if (!AllFinite({time, approach}))
    {
        ReportUnder("Entity", "Spline mover \"%s\": %s \"%s\" at a time or approach that is not a number is refused",
                    GetName().GetText(), method, name.GetText());
        return false;
    }
    // A second tag of the same kind and name is dropped without a report; the first keeps its
    // time.
    if (FindTag(name, flags) != nullptr)
    {
        return false;
    }
    (void)WrapTime(time);
    // The time has been wrapped by now: on a path of length 10 a tag at 12 sits at 2 when looping,
    // otherwise at 10. Tags are therefore placed by the looping setting in force when they are
    // added.
    auto* tag = new PathTag{name, flags, time, std::fabs(approach)};
    const int at = int(PathTagUpperBound(mTags.begin(), mTags.end(), tag) - mTags.begin());
    mTags.Insert(at, tag);
    return true;
}

void ObjectOnSplineMover::AddDestinationTag(float time, const String& name, float approach)
{
    (void)AddTag(time, name, PathTag::kDestination, approach, "AddDestinationTag");
}

void ObjectOnSplineMover::AddEventTag(float time, const String& name)
{
    (void)AddTag(time, name, PathTag::kEvent, 0.0f, "AddEventTag");
}

// A name without a matching destination leaves mDestination null, and the mover then simply
// accelerates with nowhere to stop.
void ObjectOnSplineMover::GoToDestinationTag(const String& name)
{
    mDestination = FindTag(name, PathTag::kDestination);
    mState = kAccelerating;
}

// A cruising mover keeps its destination; in the other states the destination is dropped and the
// mover speeds up again.
void ObjectOnSplineMover::Start()
{
    if (mState == kCruising)
    {
        return;
    }
    mDestination = nullptr;
    mState = kAccelerating;
    mMinSpeed = 0.0f;
}

void ObjectOnSplineMover::Stop()
{
    if (mState == kStopped)
    {
        return;
    }
    mState = kBraking;
    mDestination = nullptr;
    // With a minimum of 0 the braking in Advance can reach a speed of exactly 0, which is what
    // turns the state to stopped.
    mMinSpeed = 0.0f;
}

namespace
{
// A script value that is not a number would spread through every later time and position: it is refused.
bool TakeFinite(const ObjectOnSplineMover& mover, const char* method, float value)
{
    if (std::isfinite(value))
    {
        return true;
    }
    ReportUnder("Entity", "Spline mover \"%s\": %s with %g is refused", mover.GetName().GetText(), method,
                double(value));
    return false;
}
} // namespace

// The state is left alone and the next step uses this speed whatever the state is. A negative
// speed runs the path backwards.
void ObjectOnSplineMover::SetSpeed(float speed)
{
    if (TakeFinite(*this, "SetSpeed", speed))
    {
        mSpeed = speed;
    }
}

// The sign matters while accelerating, where a negative value drives the speed towards minus the
// maximum. Braking uses the absolute value.
void ObjectOnSplineMover::SetAcceleration(float acceleration)
{
    if (TakeFinite(*this, "SetAcceleration", acceleration))
    {
        mAcceleration = acceleration;
    }
}

// Applied by the clamps for accelerating and braking; a cruising mover keeps its present speed.
void ObjectOnSplineMover::SetMaxSpeed(float speed)
{
    if (TakeFinite(*this, "SetMaxSpeed", speed))
    {
        mMaxSpeed = speed;
    }
}

// Changes the time only: the node follows at the next Update in which the time advances.
void ObjectOnSplineMover::SetCurrentTime(float time)
{
    if (!TakeFinite(*this, "SetCurrentTime", time))
    {
        return;
    }
    mTime = time;
    (void)WrapTime(mTime);
    // A jump passes no tags.
    mPreviousTime = mTime;
}

float ObjectOnSplineMover::GetSmoothedVelocityAt(float t, float w)
{
    if (mPath == nullptr || !TakeFinite(*this, "GetSmoothedVelocityAt", t) ||
        !TakeFinite(*this, "GetSmoothedVelocityAt", w))
    {
        return 0.0f;
    }
    // The width is also the divisor below, so a small or negative one is raised to the minimum.
    w = std::fmax(w, kMinimumHalfWidth);
    float t1 = t - w;
    float t2 = t + w;
    (void)WrapTime(t1);
    (void)WrapTime(t2);
    Vector3 p;
    Vector3 p1;
    Vector3 p2;
    Quaternion unused;
    mPath->Evaluate(t, p, unused);
    mPath->Evaluate(t1, p1, unused);
    mPath->Evaluate(t2, p2, unused);
    // Adds the two chords around t, divides by the time 2w they span and scales by the speed,
    // which is path time per second. Chords of 1.5 and 2.5 with w = 0.5 and a speed of 2 give 4 x
    // 2 x 0.5 / 0.5 = 8.
    return ((p - p1).Length() + (p2 - p).Length()) * mSpeed * 0.5f / w;
}

// The order matters: the time steps with the old speed, tags are tested against that step, the
// destination may then change state, speed and time, and only after that is the speed for the next
// step worked out. The result tells Update whether the node has to be placed again.
bool ObjectOnSplineMover::Advance(float dt)
{
    mPreviousTime = mTime;
    const float step = mSpeed * dt;
    mTime += step;
    Array<String> events;
    if (WrapTime(mTime))
    {
        events.Add(String(kEndEvent));
    }
    const float p = mPreviousTime;
    const float c = mTime;
    bool destinationPassed = false;
    for (PathTag* tag : mTags)
    {
        // Destination tags other than the one being sought are passed without a message.
        if ((tag->mFlags & PathTag::kEvent) == 0 && tag != mDestination)
        {
            continue;
        }
        const float T = tag->mTime;
        // Going forward the tags in (p, c] are passed, going back those in [c, p); a step across the seam of a loop
        // takes the two ends instead. Telling the seam by p > c alone would make every step backwards pass all the
        // tags it did not cross, and never the destination it did.
        const bool passed = step >= 0.0f ? (p <= c ? (p < T && T <= c) : (T > p || T <= c))
                                         : (p >= c ? (c <= T && T < p) : (T < p || T >= c));
        // On a loop of length 10 a step of 2 from 9 ends at 1 and passes tags above 9 or up to 1:
        // one at 9.5 counts, one at 5 does not. A step of 0 passes nothing.
        if (passed)
        {
            events.Add(tag->mName);
            destinationPassed = destinationPassed || tag == mDestination;
        }
    }
    if (mDestination != nullptr)
    {
        const float T = mDestination->mTime;
        const float approach = mDestination->mApproach;
        // For a tag at 8 with an approach of 3 the window is 5 to 8 going forward and 8 to 11
        // going back.
        const bool inWindow = mSpeed >= 0.0f ? (c >= T - approach && c <= T) : (c >= T && c <= T + approach);
        if (inWindow && mState == kCruising)
        {
            mState = kBraking;
            // The creep speed becomes the lower limit of the braking, so the mover keeps moving
            // until it passes the tag instead of stopping short of it.
            mMinSpeed = kDestinationCreepSpeed;
        }
        if (destinationPassed)
        {
            mState = kStopped;
            mSpeed = 0.0f;
            // Takes back the overshoot: stepping from 7.9 to 8.2 past a tag at 8 ends at 8, and
            // Update then places the node there.
            mTime = T;
            mDestination = nullptr;
        }
    }
    if (events.GetCount() != 0)
    {
        GameSystemService* game = GameSystemService::Get();
        ScriptMessageQueue* queue = game != nullptr ? game->GetScriptMessageQueue() : nullptr;
        if (queue != nullptr)
        {
            // The end event comes first, then the tag names by ascending time, also when moving
            // backwards. Without a game service or a queue they are dropped.
            for (const String& name : events)
            {
                queue->PostMessage(name, this, mNode, String());
            }
        }
    }
    switch (mState)
    {
        case kBraking:
            if (mSpeed >= 0.0f)
            {
                mSpeed = ClampSpeed(mSpeed - std::fabs(mAcceleration) * dt, mMinSpeed, mMaxSpeed);
            }
            else
            {
                mSpeed = ClampSpeed(mSpeed + std::fabs(mAcceleration) * dt, -mMaxSpeed, -mMinSpeed);
            }
            // The exact comparison works because the clamp returns the limit itself. With the
            // creep speed as the limit it does not hold, and the state stays braking until the
            // destination is passed.
            if (mSpeed == 0.0f)
            {
                mState = kStopped;
            }
            break;
        case kAccelerating:
            mSpeed = ClampSpeed(mSpeed + mAcceleration * dt, -mMaxSpeed, mMaxSpeed);
            // Exact for the same reason: a speed cut to the maximum equals it, in either
            // direction.
            if (mSpeed == mMaxSpeed || mSpeed == -mMaxSpeed)
            {
                mState = kCruising;
            }
            break;
        default:
            break;
    }
    return mTime != mPreviousTime;
}

void ObjectOnSplineMover::Update(float dt)
{
    // dt divides the velocity and the yaw rate below. On this return the values of the previous
    // update stay in place.
    if (dt == 0.0f || mNode == nullptr)
    {
        return;
    }
    Vector3 moved;
    Quaternion turn = Quaternion::Identity;
    if (mPath != nullptr && Advance(dt))
    {
        // A copy is needed, as Move changes the node's transform and the old one is compared with
        // the new.
        const Matrix4x4 before = mNode->GetLocalTransform();
        const Vector3 oldPosition = before.GetTranslation();
        const Quaternion oldRotation = RotationOf(before);
        Vector3 position;
        Quaternion rotation;
        mPath->Evaluate(mTime, position, rotation);
        (void)Move(position, rotation, dt);
        // What the move made of the target (a vehicle follows the ground) is read back from the node.
        const Matrix4x4& after = mNode->GetLocalTransform();
        moved = after.GetTranslation() - oldPosition;
        // The new rotation times the inverse of the old one leaves just the turn made in this
        // step.
        turn = RotationOf(after) * Inverse(oldRotation);
    }
    mPreviousVelocity = mVelocity;
    mVelocity = moved * (1.0f / dt);
    mPreviousYawRate = mYawRate;
    // Averages the new rate with the previous one, then limits it. A previous rate of 0.2 and a
    // turn of 0.05 in 0.1 seconds give (0.2 + 0.5) / 2 = 0.35.
    mYawRate = ClampSpeed((mPreviousYawRate + YawOfRotation(turn) / dt) * 0.5f, -kYawRateLimit, kYawRateLimit);
    // Half the old value plus half the change in speed, not divided by dt: an old value of 1 and a
    // speed going from 4 to 6 give 1.5.
    mSpeedChange = (mSpeedChange + mVelocity.Length() - mPreviousVelocity.Length()) * 0.5f;
    if (mNodeEntity != nullptr)
    {
        *mNodeEntity->GetVelocity() = mVelocity;
    }
}

// LoadState reads these fields in the same order and sizes, so a change here needs the same change
// there.
void ObjectOnSplineMover::SaveState(CheckpointStream& stream)
{
    ObjectMover::SaveState(stream);
    stream.WriteObjectId(mPath.Get());
    stream.WriteBytes(&mLooping, 1);
    stream.WriteBytes(&mState, 4);
    for (const float* value : {&mSpeed, &mAcceleration, &mMinSpeed, &mMaxSpeed, &mPreviousTime, &mTime})
    {
        stream.WriteBytes(value, 4);
    }
    // A pointer means nothing in a later session, so the destination is saved as its index in the
    // tag list, with -1 for none.
    int32_t destination = -1;
    for (int i = 0; i < mTags.GetCount(); ++i)
    {
        destination = mTags[i] == mDestination ? i : destination;
    }
    const int32_t count = mTags.GetCount();
    stream.WriteBytes(&destination, 4);
    stream.WriteBytes(&count, 4);
    for (const PathTag* tag : mTags)
    {
        stream.WriteString(tag->mName);
        stream.WriteBytes(&tag->mFlags, 4);
        stream.WriteBytes(&tag->mTime, 4);
        stream.WriteBytes(&tag->mApproach, 4);
    }
    stream.WriteBytes(&mLastTargetPosition, 12);
    stream.WriteBytes(&mLastTargetRotation, 16);
    stream.WriteBytes(&mVelocity, 12);
    stream.WriteBytes(&mPreviousVelocity, 12);
    stream.WriteBytes(&mSpeedChange, 4);
    stream.WriteBytes(&mYawRate, 4);
    stream.WriteBytes(&mPreviousYawRate, 4);
}

void ObjectOnSplineMover::LoadState(CheckpointStream& stream)
{
    // The base's LoadState writes into these two members directly, so they are remembered before
    // it runs.
    const uint8_t previousMoved = mMoved;
    const uint16_t previousWaypoint = mNavWaypoint;
    ObjectMover::LoadState(stream);
    // Everything is read before anything is applied: the base's two values go back on a refusal.
    const auto refuse = [&]()
    {
        mMoved = previousMoved;
        mNavWaypoint = previousWaypoint;
    };
    if (stream.HasReadFailed())
    {
        refuse();
        return;
    }
    CoreObject* pathObject = stream.ReadObjectId();
    PathInstance* path = RttiCast<PathInstance>(pathObject);
    // A null object is accepted and loads a mover without a path; an object of another class is
    // refused.
    if (pathObject != nullptr && path == nullptr)
    {
        (void)stream.FailRead("Corrupt save game, the path of spline mover \"%s\" is not a PathInstance",
                              GetName().GetText());
        refuse();
        return;
    }
    uint8_t looping = 0;
    int32_t state = 0;
    float values[6] = {};
    int32_t destination = -1;
    int32_t count = 0;
    (void)stream.ReadBytes(&looping, 1);
    (void)stream.ReadBytes(&state, 4);
    for (float& value : values)
    {
        (void)stream.ReadBytes(&value, 4);
    }
    (void)stream.ReadBytes(&destination, 4);
    (void)stream.ReadBytes(&count, 4);
    if (stream.HasReadFailed())
    {
        refuse();
        return;
    }
    // Each tag takes 16 bytes: a count the rest of the stream cannot hold is refused before anything is made.
    constexpr int kTagBytes = 16;
    // Dividing the bytes left avoids the overflow that multiplying a corrupt count could cause: 40
    // bytes allow 2 tags at most. The state test relies on kBraking being the lowest state and
    // kStopped the highest.
    if (count < 0 || count > (stream.GetSize() - stream.GetReadPosition()) / kTagBytes || destination < -1 ||
        destination >= count || state < kBraking || state > kStopped)
    {
        (void)stream.FailRead("Corrupt save game, spline mover \"%s\": %d tags, destination %d, state %d",
                              GetName().GetText(), int(count), int(destination), int(state));
        refuse();
        return;
    }
    // Held by value, so a refusal further down frees them without any delete; the owned copies are
    // made only once everything has been accepted.
    Array<PathTag> tags;
    tags.SetCount(count);
    for (PathTag& tag : tags)
    {
        (void)stream.ReadString(tag.mName);
        (void)stream.ReadBytes(&tag.mFlags, 4);
        (void)stream.ReadBytes(&tag.mTime, 4);
        (void)stream.ReadBytes(&tag.mApproach, 4);
    }
    Vector3 lastPosition;
    Quaternion lastRotation;
    Vector3 velocity;
    Vector3 previousVelocity;
    float tail[3] = {};
    (void)stream.ReadBytes(&lastPosition, 12);
    (void)stream.ReadBytes(&lastRotation, 16);
    (void)stream.ReadBytes(&velocity, 12);
    (void)stream.ReadBytes(&previousVelocity, 12);
    for (float& value : tail)
    {
        (void)stream.ReadBytes(&value, 4);
    }
    if (stream.HasReadFailed())
    {
        refuse();
        return;
    }
    bool finite = AllFinite(
        {values[0],          values[1],      values[2],      values[3],      values[4],          values[5],
         lastPosition.x,     lastPosition.y, lastPosition.z, lastRotation.x, lastRotation.y,     lastRotation.z,
         lastRotation.w,     velocity.x,     velocity.y,     velocity.z,     previousVelocity.x, previousVelocity.y,
         previousVelocity.z, tail[0],        tail[1],        tail[2]});
    // Times and approaches go into the comparisons in Advance, where NaN would make each of them
    // false.
    for (const PathTag& tag : tags)
    {
        finite = finite && AllFinite({tag.mTime, tag.mApproach});
    }
    if (!finite)
    {
        (void)stream.FailRead("Corrupt save game, spline mover \"%s\" holds a value that is not a number",
                              GetName().GetText());
        refuse();
        return;
    }

    // Nothing is refused from here on, so the members change together or not at all.
    mPath.Reset(path);
    mLooping = looping;
    mState = state;
    mSpeed = values[0];
    mAcceleration = values[1];
    mMinSpeed = values[2];
    mMaxSpeed = values[3];
    mPreviousTime = values[4];
    mTime = values[5];
    // Has to come before the destination is set below, because it also clears mDestination. The
    // new tags are appended in saved order, which SaveState took from the sorted list, so they are
    // not sorted again.
    ClearTags();
    for (const PathTag& tag : tags)
    {
        mTags.Add(new PathTag(tag));
    }
    mDestination = destination >= 0 ? mTags[destination] : nullptr;
    mLastTargetPosition = lastPosition;
    mLastTargetRotation = lastRotation;
    mVelocity = velocity;
    mPreviousVelocity = previousVelocity;
    mSpeedChange = tail[0];
    mYawRate = tail[1];
    mPreviousYawRate = tail[2];
}
