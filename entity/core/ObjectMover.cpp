/*
 * Supplies the do-nothing behaviour a concrete mover starts from: it stands still, refuses to move
 * and reports zero velocity. What works here is the mover's name, the routing of nodes to AttachTo
 * and the checkpoint record.
 */
#include "entity/core/ObjectMover.h"

#include "core/object/CheckpointStream.h"
#include "entity/core/Entity.h"

DROVMARK_DEFINE_ABSTRACT_CLASS(ObjectMover, CoreObject)
{
    DROVMARK_BASE(StateObject);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_NAMED_SCRIPT_METHOD("AttachTo", ScriptAttachTo, "o{WorldNode}", "");
}

ObjectMover::~ObjectMover() = default;

String ObjectMover::GetName() const
{
    return mName.GetLength() != 0 ? mName : CoreObject::GetName();
}

bool ObjectMover::SetName(const String& name)
{
    mName = name;
    return true;
}

void ObjectMover::AttachToNode(WorldNode* node)
{
    if (node == nullptr)
    {
        AttachTo(nullptr);
    }
    else if (Entity* entity = RttiCast<Entity>(node))
    {
        AttachTo(entity);
    }
}

void ObjectMover::ScriptAttachTo(WorldNode* node)
{
    AttachToNode(node);
    // Only an entity can hold a mover, so null or another kind of node ends with AttachToNode.
    if (Entity* entity = RttiCast<Entity>(node))
    {
        entity->SetMover(this);
    }
}

void ObjectMover::Update(float) {}

Vector3* ObjectMover::OnTeleport(bool)
{
    // Kept in a member so that the pointer stays valid after the return; the next call overwrites
    // the value.
    mTeleportVelocity = GetVelocity();
    return &mTeleportVelocity;
}

Vector3 ObjectMover::GetVelocity() const
{
    return Vector3();
}

void ObjectMover::UpdateWaypoint() {}

void ObjectMover::SetHeadingLimits(float, float, float) {}

bool ObjectMover::Move(Vector3&, const Quaternion&, float)
{
    return false;
}

void ObjectMover::SaveState(CheckpointStream& stream)
{
    stream.WriteBytes(&mMoved, 1);
    stream.WriteBytes(&mNavWaypoint, 2);
}

void ObjectMover::LoadState(CheckpointStream& stream)
{
    // Read into locals first, so that a record that ends after its first byte leaves both members
    // as they were.
    uint8_t moved = 0;
    uint16_t waypoint = 0;
    if (stream.ReadBytes(&moved, 1) && stream.ReadBytes(&waypoint, 2))
    {
        mMoved = moved;
        mNavWaypoint = waypoint;
    }
}
