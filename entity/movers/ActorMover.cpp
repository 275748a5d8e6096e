/*
 * Moves an actor by the root motion of its animation and derives its velocity, yaw rate and fall
 * distance from where it really ended. Update notes the starting placement, takes the motion and
 * passes the wanted target to Move, which shifts it off other actors, resolves it against the
 * world by the move mode and writes the placement back. The start must stay unchanged until the
 * velocity is worked out, as the distance and the speed are measured from it. The lift floor of
 * the ground snap is shared by all movers until it is reset. Checkpoints depend on saving and
 * loading in the same byte order.
 */
#include "entity/movers/ActorMover.h"

#include "base/math/Box.h"
#include "collision/world/CollisionWorld.h"
#include "core/object/CheckpointStream.h"
#include "core/world/CollisionInterface.h"
#include "entity/actor/Actor.h"
#include "entity/core/EntityFlags.h"
#include "entity/core/EntityManager.h"
#include "entity/movers/SlideMovement.h"
#include "entity/services/ActorStatisticsService.h"
#include "entity/services/GameSystemService.h"

#include <algorithm>
#include <cmath>

DROVMARK_DEFINE_CLASS(ActorMover, ObjectMover) {}

namespace
{

// Serves as a test for practically zero, not for small: it is compared with a squared length in
// one place and with a plain length or a time step in others.
constexpr float kTinyLength = 1.6543612e-24f; // 2^-79
constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;
constexpr float kMinPushDistance = 0.1f;
constexpr float kSlidePushStrength = 80.0f;
constexpr float kGroundedTolerance = 0.125f;
constexpr float kSnapFallDepth = 10.0f;
constexpr float kSnapSkin = 0.01f;
constexpr float kTanSixtyDegrees = 1.7320508f;
constexpr int kFlightSweepKind = 2;

// The least lift of a ground probe is settled by the first snap of the run, whatever the later callers' steps; a
// negative value means no snap has happened yet.
float gSnapLiftFloor = -1.0f;

bool IsZero(const Vector3& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// One ellipsoid slide of the body by the motion; the motion comes back as the displacement made.
Vector3 SlideBody(const Vector3& centre, const Vector3& radii, const Vector3& motion, int attempts, bool collect,
                  float maxSlope, bool pushBodies, float dt, Array<CoreObject*>* contacts)
{
    EllipsoidMoveParams params;
    params.mPosition = centre;
    params.mRadii = radii;
    params.mAttempts = attempts;
    params.mMaxSlope = maxSlope;
    params.mCollectTouched = collect;
    params.mPushFactor = kSlidePushStrength;
    Vector3 made = motion;
    uint32_t surface = 0;
    SlideEllipsoid(params, made, surface, contacts, pushBodies, dt);
    return made;
}

// Slides an ellipsoid as tall as the actor up, across and down again, so that a low ledge does not
// stop it, and then makes the vertical motion as a slide of its own. Returns the sum of the
// displacements made.
Vector3 SlideMode(Actor* actor, const Vector3& delta, Array<CoreObject*>& contacts, float dt, float maxSlope,
                  bool pushBodies, bool highStep, bool& grounded)
{
    grounded = false;
    const float halfHeight = actor->GetHeight() * 0.5f;
    const Vector3 radii(actor->GetRadius(), actor->GetRadius(), halfHeight);
    // The actor's position is at its feet, so the centre lies half a height above: 0.9 for a
    // height of 1.8.
    Vector3 centre = actor->GetPosition() + Vector3(0.0f, 0.0f, halfHeight);
    Vector3 moved;
    const float step = highStep ? 0.45f : 0.01f;
    if (delta.x * delta.x + delta.y * delta.y >= kTinyLength)
    {
        Vector3 up = SlideBody(centre, radii, Vector3(0.0f, 0.0f, step), 1, false, 0.0f, pushBodies, dt, nullptr);
        centre += up;
        moved += up;
        Vector3 across =
            SlideBody(centre, radii, Vector3(delta.x, delta.y, 0.0f), 8, true, 0.0f, pushBodies, dt, nullptr);
        centre += across;
        moved += across;
        // Goes down by the lift really made, not by the step asked for. Under a low ceiling that
        // allowed 0.2 of 0.45, going down the full step would press the body 0.25 too low.
        Vector3 down = SlideBody(centre, radii, -up, 4, false, 0.0f, pushBodies, dt, &contacts);
        centre += down;
        moved += down;
    }
    if (std::fabs(delta.z) >= kTinyLength)
    {
        // Contacts of the step down are dropped here, so after a vertical motion the list holds
        // only what that motion touched.
        contacts.Clear(true);
        Vector3 vertical =
            SlideBody(centre, radii, Vector3(0.0f, 0.0f, delta.z), 4, true, maxSlope, pushBodies, dt, &contacts);
        moved += vertical;
        // Ground is recognised by the motion lost. A drop of 0.2 that gets only 0.05 down lacks
        // 0.15 and counts; a drop of 0.1 stopped at once lacks 0.1 and does not.
        grounded = std::fabs(delta.z - vertical.z) >= kGroundedTolerance;
    }
    return moved;
}

// Finds the height with a single vertical line at the horizontal target. Nothing between the start
// and the target is tested, and the height asked for in delta.z is not used for the result.
Vector3 SnapToGround(Actor* actor, const Vector3& delta, Array<CoreObject*>& contacts, bool highStep, bool& grounded)
{
    if (delta.LengthSquared() < 1e-12f)
    {
        return Vector3::Zero;
    }
    if (gSnapLiftFloor < 0.0f)
    {
        gSnapLiftFloor = highStep ? 0.2f : 0.01f;
    }
    // The ground may rise at 60 degrees over the horizontal step, and at least by the first snapper's step.
    const float lift = std::max(gSnapLiftFloor, std::sqrt(delta.x * delta.x + delta.y * delta.y) * kTanSixtyDegrees);
    const Vector3 position = actor->GetPosition();
    // With a floor of 0.01, a step of 0.1 starts the line about 0.173 above the actor's height,
    // while a step of 0.001 would give 0.0017 and takes the floor instead.
    const Vector3 probe(position.x + delta.x, position.y + delta.y, position.z);
    // Set before the query, so the actor counts as grounded even where the line finds nothing, and
    // Move then gathers no fall distance.
    grounded = true;
    CollisionWorld* world = CollisionWorld::GetCurrent();
    HitResultLine hit;
    if (world != nullptr &&
        world->QueryLine(Segment(probe + Vector3(0.0f, 0.0f, lift), probe - Vector3(0.0f, 0.0f, kSnapFallDepth)), &hit,
                         1, CollisionFilter(kSlideCollisionGroup)) > 0)
    {
        if (CoreObject* object = hit.GetCoreObject())
        {
            contacts.Add(object);
        }
        return hit.mPoint - position + Vector3(0.0f, 0.0f, kSnapSkin);
    }
    // No ground within reach: the horizontal step is made at the old height.
    return Vector3(delta.x, delta.y, 0.0f);
}

// Free flight: the actor's world bounds swept by the whole displacement, shortened to what the world lets through.
Vector3 FlyBounds(Actor* actor, const Vector3& delta)
{
    const Box* box = actor->GetWorldBounds();
    // The comparisons are negated so that bounds holding a NaN fail them too, as does an inverted
    // box.
    if (box == nullptr || !(box->mMax.x >= box->mMin.x) || !(box->mMax.y >= box->mMin.y) ||
        !(box->mMax.z >= box->mMin.z))
    {
        // Nothing to collide with the world: the flight goes where it was asked.
        return delta;
    }
    SweptBounds bounds;
    bounds.mCentre = (box->mMin + box->mMax) * 0.5f;
    bounds.mHalfExtents = (box->mMax - box->mMin) * 0.5f;
    bounds.mRadius = bounds.mHalfExtents.Length();
    Vector3 made = delta;
    uint32_t surface = 0;
    SweepBounds(bounds, made, surface, kFlightSweepKind);
    return made;
}

} // namespace

// Shifts the wanted move so that the actor gives way to others of equal or higher push priority.
// It is a single pass in which a push starts from where the one before it left the target, so the
// order of the found actors can affect the result.
void PushOut(Actor* actor, Vector3& delta, int32_t priority, int32_t mode)
{
    if (priority == 0 || mode == ActorMover::kFreeOnGround || IsZero(delta))
    {
        return;
    }
    GameSystemService* game = GameSystemService::Get();
    EntityManager* entities = game != nullptr ? game->GetEntityManager() : nullptr;
    if (entities == nullptr)
    {
        return;
    }
    const Vector3 position = actor->GetPosition();
    Vector3 p = position + delta;
    const float radius = actor->GetCollisionRadius();
    Box box(p, p);
    if (const Box* bounds = actor->GetWorldBounds())
    {
        // Covers the target point as well as the actor's bounds; without bounds the query box is
        // the target point alone.
        box.Extend(*bounds);
    }
    // Every mover asks this every frame: the list keeps its buffer from one ask to the next (the query empties it
    // first). Nothing below reaches another push-out while the list is walked.
    static thread_local Array<Entity*> found;
    entities->QueryBox(box, found, kEntityActor, true);
    for (Entity* entity : found)
    {
        Actor* other = RttiCast<Actor>(entity);
        if (other == nullptr || other == actor || other->GetPushPriority() < priority ||
            !(other->GetCollisionRadius() > 0.0f))
        {
            continue;
        }
        Vector3 d = other->GetPosition() - p;
        float length = d.Length();
        float overlap = length - radius - other->GetCollisionRadius();
        // Centres closer than 0.1 give no dependable direction, and the test also keeps the
        // division below away from zero.
        if (length >= kMinPushDistance && overlap < 0.0f)
        {
            // The overlap is negative, so the target moves away from the other actor. With radii
            // of 0.4 each and centres 0.6 apart it is -0.2, and the target backs off by 0.2.
            p += d * (overlap / length);
        }
    }
    delta = p - position;
}

// Returns the displacement made, not a position. An unknown mode gives no movement, and free
// flight leaves grounded false.
Vector3 ResolveMove(Actor* actor, const Vector3& delta, int32_t mode, Array<CoreObject*>& contacts, float dt,
                    float maxSlope, bool pushBodies, bool highStep, bool& grounded)
{
    grounded = false;
    switch (mode)
    {
        case ActorMover::kSlide:
            return IsZero(delta) ? Vector3::Zero
                                 : SlideMode(actor, delta, contacts, dt, maxSlope, pushBodies, highStep, grounded);
        case ActorMover::kSnapToGround:
            return IsZero(delta) ? Vector3::Zero : SnapToGround(actor, delta, contacts, highStep, grounded);
        case ActorMover::kFreeOnGround:
            grounded = true;
            return delta;
        case ActorMover::kFreeInAir:
            return FlyBounds(actor, delta);
        default:
            return Vector3::Zero;
    }
}

// The next snap after this settles the floor again, from its own step height.
void ResetSnapLiftFloor()
{
    gSnapLiftFloor = -1.0f;
}

ActorMover::~ActorMover() = default;

void ActorMover::AttachTo(Entity* entity)
{
    if (entity == nullptr)
    {
        mEntity = nullptr;
        return;
    }
    // An entity that is not an actor is ignored, and the mover stays attached to the one it had.
    if (Actor* actor = RttiCast<Actor>(entity))
    {
        mEntity = actor;
        mPosition = actor->GetPosition();
        mRotation = actor->GetRotation();
        mYaw = actor->GetYaw();
    }
}

// Needs an attached actor; Update checks for one before calling.
void ActorMover::TakeMotion(Vector3& translation, Quaternion& rotation)
{
    mEntity->TakeRootMotion(translation, rotation, true);
}

// Update works the velocity out anew after the move, so within a frame the lasting effect is on
// the fall distance and the vertical speed.
void ActorMover::Land()
{
    mFallDistance = 0.0f;
    mVelocity.z = 0.0f;
    mVerticalSpeed = 0.0f;
}

void ActorMover::Update(float dt)
{
    if (mEntity == nullptr)
    {
        return;
    }
    // Read afresh from the actor, so a placement changed by others since the last frame does not
    // show up as speed.
    mPosition = mEntity->GetPosition();
    mRotation = mEntity->GetRotation();
    mYaw = mEntity->GetYaw();
    Vector3 translation;
    Quaternion turn = Quaternion::Identity;
    TakeMotion(translation, turn);
    Vector3 target = mPosition + translation;
    Quaternion rotation = turn * mRotation;
    // Move replaces target with the place really reached, so a blocked actor gets the velocity it
    // achieved, not the one it asked for.
    if (Move(target, rotation, dt))
    {
        mMoved = 1;
        if (ActorStatisticsService* statistics = mEntity->GetStatistics())
        {
            // The distance walked is the length of this move, not of where the actor ended.
            statistics->AddDistance((target - mPosition).Length());
        }
    }
    if (std::fabs(dt) >= kTinyLength)
    {
        mVelocity = (target - mPosition) * (1.0f / dt);
        // The remainder lies within one full turn, so a single correction gives the shorter way
        // round. From 3.1 to -3.1 the difference is -6.2, which becomes a turn of about 0.083.
        float turned = std::fmod(mEntity->GetYaw() - mYaw, kTwoPi);
        if (turned > kPi)
        {
            turned -= kTwoPi;
        }
        else if (turned < -kPi)
        {
            turned += kTwoPi;
        }
        mYawRate = turned / dt;
    }
    else
    {
        mVelocity = Vector3::Zero;
        mYawRate = 0.0f;
    }
    *mEntity->GetVelocity() = mVelocity;
}

// Expects mPosition to hold the start of the move. Returns whether the actor changed place; a turn
// alone does not count.
bool ActorMover::Move(Vector3& target, const Quaternion& rotation, float dt)
{
    Vector3 delta = target - mPosition;
    // Without translation the rotation is still applied, but the contacts and the fall distance
    // keep their values from the move before.
    if (IsZero(delta))
    {
        mEntity->SetPlacement(target, rotation);
        return false;
    }
    mContacts.Clear(true);
    bool grounded = false;
    if (mEntity->GetPushPriority() != 0)
    {
        PushOut(mEntity, delta, mEntity->GetPushPriority(), mMoveMode);
    }
    // The highest step belongs to the humanoid movers; the plain actor mover takes the low one.
    Vector3 made = ResolveMove(mEntity, delta, mMoveMode, mContacts, dt, mMaxSlope, true, false, grounded);
    target = mEntity->GetPosition() + made;
    delta = target - mPosition;
    if (mGravity == 0 || grounded)
    {
        Land();
    }
    else
    {
        // Falling adds negative amounts: two frames of -0.3 leave -0.6.
        mFallDistance += delta.z;
    }
    mEntity->SetPlacement(target, rotation);
    return !IsZero(delta);
}

// Without clearVelocity the speeds and the fall distance carry on through the teleport. The
// pointer returned leads to the mover's own velocity, so the caller can write to it.
Vector3* ActorMover::OnTeleport(bool clearVelocity)
{
    if (mEntity != nullptr)
    {
        mPosition = mEntity->GetPosition();
        mRotation = mEntity->GetRotation();
        mYaw = mEntity->GetYaw();
    }
    if (clearVelocity)
    {
        mNavWaypoint = kNoWaypoint;
        mMoved = 1;
        UpdateWaypoint();
        mVelocity = Vector3::Zero;
        mVerticalSpeed = -0.1f;
        mFallDistance = 0.0f;
        mYawRate = 0.0f;
    }
    return &mVelocity;
}

// LoadState reads these fields back in the same order and sizes, after one byte and two bytes for
// the base's part. A field added here must be added at the same place there.
void ActorMover::SaveState(CheckpointStream& stream)
{
    ObjectMover::SaveState(stream);
    stream.WriteBytes(&mGravity, 1);
    stream.WriteBytes(&mMaxSlope, 4);
    stream.WriteBytes(&mMoveMode, 4);
    stream.WriteBytes(&mPosition, 12);
    stream.WriteBytes(&mRotation, 16);
    stream.WriteBytes(&mYaw, 4);
    stream.WriteBytes(&mVelocity, 12);
    stream.WriteBytes(&mYawRate, 4);
    stream.WriteBytes(&mVerticalSpeed, 4);
    stream.WriteBytes(&mFallDistance, 4);
}

// Reads into locals first, so a short stream or a value that is not finite leaves the mover as it
// was.
void ActorMover::LoadState(CheckpointStream& stream)
{
    uint8_t moved = 0;
    uint16_t waypoint = 0;
    uint8_t gravity = 0;
    float maxSlope = 0.0f;
    int32_t mode = 0;
    Vector3 position;
    Quaternion rotation;
    float yaw = 0.0f;
    Vector3 velocity;
    float yawRate = 0.0f;
    float verticalSpeed = 0.0f;
    float fallDistance = 0.0f;
    if (stream.ReadBytes(&moved, 1) && stream.ReadBytes(&waypoint, 2) && stream.ReadBytes(&gravity, 1) &&
        stream.ReadBytes(&maxSlope, 4) && stream.ReadBytes(&mode, 4) && stream.ReadBytes(&position, 12) &&
        stream.ReadBytes(&rotation, 16) && stream.ReadBytes(&yaw, 4) && stream.ReadBytes(&velocity, 12) &&
        stream.ReadBytes(&yawRate, 4) && stream.ReadBytes(&verticalSpeed, 4) && stream.ReadBytes(&fallDistance, 4))
    {
        // A value that is not a number would spread through every move after the restore.
        const float values[] = {maxSlope,   position.x, position.y, position.z,    rotation.x,
                                rotation.y, rotation.z, rotation.w, yaw,           velocity.x,
                                velocity.y, velocity.z, yawRate,    verticalSpeed, fallDistance};
        for (float value : values)
        {
            if (!std::isfinite(value))
            {
                (void)stream.FailRead("Corrupt save game, the mover \"%s\" holds a value that is not a number",
                                      GetName().GetText());
                return;
            }
        }
        // Only the mover is restored here; the actor's placement is not written, and the next
        // Update reads position, rotation and yaw from the actor again.
        mMoved = moved;
        mNavWaypoint = waypoint;
        mGravity = gravity;
        mMaxSlope = maxSlope;
        mMoveMode = mode;
        mPosition = position;
        mRotation = rotation;
        mYaw = yaw;
        mVelocity = velocity;
        mYawRate = yawRate;
        mVerticalSpeed = verticalSpeed;
        mFallDistance = fallDistance;
    }
}
