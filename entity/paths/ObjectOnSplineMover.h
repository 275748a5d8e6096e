#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "base/math/Quaternion.h"
#include "base/math/Vector.h"
#include "entity/core/ObjectMover.h"
#include "entity/paths/PathInstance.h"

#include <cstdint>

// A named place on a spline mover's path: an event tag posts its name to the scripts when the mover passes it, a
// destination tag is where "GoToDestinationTag" stops the mover, braking from `mApproach` path units before it.
struct PathTag
{
    static constexpr int32_t kEvent = 1;
    static constexpr int32_t kDestination = 2;

    String mName;
    int32_t mFlags = kEvent;
    float mTime = 0.0f;
    float mApproach = 0.0f;
};

// The insertion place of a new tag in a range sorted by time: the first tag whose time is greater than the new
// one's, so tags of equal times keep the order they were added in; the range's end when there is none.
PathTag* const* PathTagUpperBound(PathTag* const* first, PathTag* const* last, const PathTag* tag);

// Moves a world node along a placed path (PathInstance): trains, lifts, patrol boats, scripted vehicles. The level
// script creates it ("CreateSplineMover"), gives it a path and attaches it ("AttachTo"); every update of the mover
// manager then advances a time on the path with a signed speed that accelerates, cruises and brakes, posts the names
// of the tags it passes to the script message queue (and "End" whenever the time is wrapped or held at an end), and
// stops exactly on a destination tag it was sent to. An entity is placed through its Teleport, any other node gets
// its local matrix written and is marked changed.
//
// States: 3 stopped (at construction, after arriving or braking to 0), 1 accelerating ("Start",
// "GoToDestinationTag"), 2 cruising (the maximum speed reached), 0 braking ("Stop", or the approach window of the
// destination entered while cruising).
//
// The moved node is a plain pointer for an entity (which holds its mover, and whose leaving the entity manager tells
// the movers through ReplaceReferences); any other node is held by a reference, since nothing tells the movers when
// it leaves. Values from scripts and checkpoints that are not finite, empty or over-long tag names and a destination
// index outside the tags are refused with a report. Main thread only.
class ObjectOnSplineMover : public ObjectMover
{
    DROVMARK_DECLARE_CLASS(ObjectOnSplineMover)

public:
    enum State : int32_t
    {
        kBraking = 0,
        kAccelerating = 1,
        kCruising = 2,
        kStopped = 3,
    };
    // The lowest speed while braking toward a destination.
    static constexpr float kDestinationCreepSpeed = 0.1f;
    // The smallest half-width of GetSmoothedVelocityAt.
    static constexpr float kMinimumHalfWidth = 0.001f;
    static constexpr float kYawRateLimit = 10.0f;
    static constexpr int kMaxTagNameLength = 255;

    ObjectOnSplineMover() = default;
    ~ObjectOnSplineMover() override;

    // Any world node; an entity also becomes mNodeEntity. With a path the node is placed at the path's start.
    void AttachToNode(WorldNode* node) override;
    void AttachTo(Entity* entity) override;
    void Update(float dt) override;
    Vector3 GetVelocity() const override { return mVelocity; }
    // Places the node (an entity through its Teleport, without clearing its velocity); always moves.
    bool Move(Vector3& target, const Quaternion& rotation, float dt) override;
    void ReplaceReferences(CoreObject* oldObject, CoreObject* newObject) override;

    // The path to follow from its start; the tags go, the state stays and nothing is moved.
    void SetPath(PathInstance* path);
    // Advances the time by the speed, posts the passed tags, handles the destination and changes the speed by the
    // state; answers whether the time changed.
    bool Advance(float dt);
    // Brings a time onto the path: answers whether it had to be wrapped (looping) or clamped.
    bool WrapTime(float& time) const;
    // The same for a path of that length. A length that is not above 0 holds every time at 0.
    static bool WrapTime(float& time, float length, bool looping);
    void ClearTags();
    // The first tag of the name whose flags share a bit with the mask; null without one.
    PathTag* FindTag(const String& name, int32_t mask) const;

    // The script methods.
    void Start();
    void Stop();
    bool IsMoving() const { return mState != kStopped; }
    void SetLooping(bool looping) { mLooping = looping ? 1 : 0; }
    void SetSpeed(float speed);
    void SetAcceleration(float acceleration);
    void SetMaxSpeed(float speed);
    void SetCurrentTime(float time);
    float GetCurrentTime() const { return mTime; }
    // The path's speed factor around t (over t - w to t + w) times the mover's speed; 0 without a path.
    float GetSmoothedVelocityAt(float t, float w);
    float GetCurrentVelocity() const { return mVelocity.Length(); }
    void AddDestinationTag(float time, const String& name, float approach);
    void AddEventTag(float time, const String& name);
    void GoToDestinationTag(const String& name);

    // For the vehicles that ride a spline mover: the signed speed, and the smoothed change of the speed's size and
    // turn rate of the last update.
    float GetSpeed() const { return mSpeed; }
    float GetSpeedChange() const { return mSpeedChange; }
    float GetYawRate() const { return mYawRate; }

    WorldNode* GetNode() const { return mNode; }
    Entity* GetNodeEntity() const { return mNodeEntity; }
    PathInstance* GetPath() const { return mPath.Get(); }
    const Array<PathTag*>& GetTags() const { return mTags; }
    PathTag* GetDestination() const { return mDestination; }
    int32_t GetState() const { return mState; }
    bool IsLooping() const { return mLooping != 0; }

    // The ObjectMover record; the path's id; looping (1); state, speed, acceleration, minimum and maximum speed,
    // previous and current time (4 each); the destination's index in the tags (-1 for none) and the tag count (4
    // each); per tag its name (a string), flags, time and approach (4 each); the last target position (12) and
    // rotation (16), the velocity and the one before it (12 each), the speed change, the yaw rate and the one before
    // it (4 each). LoadState applies nothing of a record that is cut short, names another class than a path, holds a
    // destination index outside the tags or a value that is not finite.
    void SaveState(CheckpointStream& stream) override;
    void LoadState(CheckpointStream& stream) override;

protected:
    WorldNode* mNode = nullptr;
    Entity* mNodeEntity = nullptr;
    Counted<PathInstance> mPath;
    uint8_t mLooping = 0;
    int32_t mState = kStopped;
    float mSpeed = 0.0f;
    float mAcceleration = 0.0f;
    float mMinSpeed = 0.0f;
    float mMaxSpeed = 0.0f;
    float mPreviousTime = 0.0f;
    float mTime = 0.0f;
    PathTag* mDestination = nullptr;
    Array<PathTag*> mTags;
    Vector3 mLastTargetPosition;
    Quaternion mLastTargetRotation = Quaternion::Identity;
    Vector3 mVelocity;
    Vector3 mPreviousVelocity;
    float mSpeedChange = 0.0f;
    float mYawRate = 0.0f;
    float mPreviousYawRate = 0.0f;

private:
    // Inserts a tag of the kind unless one of that kind and name exists; false for a refused name or time.
    bool AddTag(float time, const String& name, int32_t flags, float approach, const char* method);
    // Holds a node that is not an entity, which nothing would tell the mover about when it leaves.
    Counted<WorldNode> mHeldNode;
};
