/*
 * Turns a scaled placement into an unscaled node with a box, and derives the radius and height
 * from the bounds. OnInit builds the box, LoadState replaces it from a checkpoint, and both finish
 * with UpdateRadius so that the derived values match. Whether the area can be used depends on the
 * alive state and the enabled flag alone.
 */
#include "weapons/triggers/UseArea.h"

#include "base/math/Matrix.h"
#include "core/object/AttributeTypes.h"
#include "core/object/CheckpointStream.h"
#include "core/object/MsgBase.h"
#include "entity/core/EntityFlags.h"
#include "entity/core/HitInfo.h"

#include <cmath>
#include <cstring>

namespace
{

bool IsFinite(const Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

DROVMARK_DEFINE_CLASS(UseArea, Entity)
{
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_BOOL_ATTRIBUTE("Enabled", mEnabled, true);
    DROVMARK_ATTRIBUTE(Vector3Attribute, "Extents", DROVMARK_MEMBER(mExtents), Vector3());
    DROVMARK_SCRIPT_METHOD(SetEnabled, "b", "");
    DROVMARK_SCRIPT_METHOD(IsEnabled, "", "b");
}

UseArea::UseArea()
{
    mEntityFlags = (mEntityFlags & ~kEntityThingMask) | kEntityObject;
}

UseArea::~UseArea() = default;

void UseArea::OnInit(MsgInit& message)
{
    Matrix4x4 placement = GetWorldTransform();
    Vector3 scale;
    // The length of each row is the scale of that axis, and dividing by it leaves a unit
    // direction. A row of length 0 stays as it is, since it has no direction to keep.
    for (int i = 0; i < 3; ++i)
    {
        const Vector3 row = placement.GetRow3(i);
        scale[i] = row.Length();
        if (scale[i] > 0.0f)
        {
            placement.SetRow3(i, row * (1.0f / scale[i]));
        }
    }
    SetLocalTransform(placement);
    SetChanged();
    if (mExtents.x == 0.0f && mExtents.y == 0.0f && mExtents.z == 0.0f)
    {
        mExtents = scale;
    }
    else
    {
        // mExtents changes here from factors to half sizes: scale (2, 1, 1) with Extents (0.5, 3,
        // 1) gives (1, 3, 1), so the box runs from (-1, -3, -1) to (1, 3, 1).
        mExtents = Vector3(mExtents.x * scale.x, mExtents.y * scale.y, mExtents.z * scale.z);
    }
    mBox = Box(mExtents * -1.0f, mExtents);
    Entity::OnInit(message);
    UpdateRadius();
}

void UseArea::UpdateRadius()
{
    const Box* bounds = GetLocalBounds();
    // Half the diagonal: a box from (-1, -2, -2) to (1, 2, 2) gives radius 3 and height 2. SetBox
    // refreshes neither value, so a subclass that calls it needs this afterwards.
    mRadius = ((bounds->mMax - bounds->mMin) * 0.5f).Length();
    mHeight = bounds->mMax.z;
}

bool UseArea::ReceiveHit(const HitInfo& hit)
{
    // Read before Kill, so the hit that kills the area still answers true.
    const bool wasAlive = IsAlive();
    if (hit.mForced)
    {
        Kill();
    }
    return wasAlive;
}

bool UseArea::InteractionHook4(Entity*, int)
{
    return IsAlive() && mEnabled;
}

void UseArea::SaveState(CheckpointStream& stream)
{
    Entity::SaveState(stream);
    uint8_t record[kStateRecordSize];
    std::memcpy(record, &mBox, 24);
    record[24] = mEnabled ? 1 : 0;
    std::memcpy(record + 25, &mExtents, 12);
    stream.WriteBytes(record, kStateRecordSize);
}

void UseArea::LoadState(CheckpointStream& stream)
{
    // The entity's part is applied as it is read; a spoilt tail puts it back, so the record is taken whole or not at
    // all.
    CheckpointStream before;
    Entity::SaveState(before);
    before.StartReading();
    Entity::LoadState(stream);
    if (stream.HasReadFailed())
    {
        return;
    }
    const int position = stream.GetReadPosition();
    uint8_t record[kStateRecordSize];
    Box box;
    Vector3 extents;
    bool valid = stream.ReadBytes(record, kStateRecordSize);
    if (valid)
    {
        std::memcpy(&box, record, 24);
        std::memcpy(&extents, record + 25, 12);
        // Checked on local copies before any member changes; a NaN or infinity in the box would
        // otherwise spread into the radius.
        valid = record[24] <= 1 && IsFinite(box.mMin) && IsFinite(box.mMax) && IsFinite(extents);
        if (!valid)
        {
            (void)stream.FailRead("Corrupt save game, the use area \"%s\" (byte %d) holds no valid box",
                                  GetName().GetText(), position);
        }
    }
    if (!valid)
    {
        Entity::LoadState(before);
        return;
    }
    mBox = box;
    mEnabled = record[24] != 0;
    mExtents = extents;
    UpdateRadius();
}
