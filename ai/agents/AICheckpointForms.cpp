/*
 * Writes and reads the small records that checkpoint code shares: object references, regions and
 * plain numbers. Each reader must take the fields in the order and size its writer used, or
 * everything after them is misread. The readers return false on failure, which lets callers chain
 * them and stop at the first bad one.
 */
#include "ai/agents/AICheckpointForms.h"

#include "ai/squads/perception/AIMarkerInterface.h"
#include "core/object/CheckpointStream.h"
#include "entity/core/Entity.h"
#include "entity/services/AIMarker.h"
#include "entity/services/AIObjectRef.h"

namespace
{

constexpr uint16_t kNoWaypoint = 65535;
constexpr int32_t kMostAreas = 255;

} // namespace

void WriteAIObjectRef(CheckpointStream& stream, const AIObjectRef& object)
{
    stream.WriteObjectId(object.IsValid() ? object.mObject : nullptr);
}

bool ReadAIObjectRef(CheckpointStream& stream, AIObjectRef& object)
{
    CoreObject* found = stream.ReadObjectId();
    // Null can mean no object or a failed read, so failure is tested first; otherwise a spoilt
    // stream would pass for an empty reference.
    if (stream.HasReadFailed())
    {
        return false;
    }
    if (found == nullptr)
    {
        object = AIObjectRef();
        return true;
    }
    // A marker is seen through the markers' interface; any other AI object is an entity, which hands out its own.
    if (auto* marker = RttiCast<AIMarker>(found))
    {
        object = AIMarkerInterface::MakeRef(marker);
        return true;
    }
    auto* entity = RttiCast<Entity>(found);
    if (entity == nullptr)
    {
        return stream.FailRead("Corrupt save game, an AI reference names the %s \"%s\"",
                               found->GetClassDescriptor()->GetName().GetText(), found->GetName().GetText());
    }
    object = entity->GetAIObjectRef();
    return true;
}

void WriteNoRegion(CheckpointStream& stream)
{
    // Ten bytes in all: two for the waypoint, four for the range and four for the area count of 0.
    const uint16_t waypoint = kNoWaypoint;
    stream.WriteBytes(&waypoint, sizeof(waypoint));
    WriteInt(stream, 0);
    WriteInt(stream, 0);
}

bool SkipRegion(CheckpointStream& stream)
{
    uint16_t waypoint = 0;
    int32_t range = 0;
    int32_t areas = 0;
    if (!stream.ReadBytes(&waypoint, sizeof(waypoint)) || !ReadInt(stream, range) || !ReadInt(stream, areas))
    {
        return false;
    }
    // Tested before the read because the buffer below holds 255 bytes, one per area: a count of
    // 300 would overrun it.
    if (areas < 0 || areas > kMostAreas)
    {
        return stream.FailRead("Corrupt save game, a region of %d areas", int(areas));
    }
    uint8_t area[kMostAreas];
    return stream.ReadBytes(area, areas);
}

void WriteInt(CheckpointStream& stream, int32_t value)
{
    stream.WriteBytes(&value, sizeof(value));
}

void WriteFloat(CheckpointStream& stream, float value)
{
    stream.WriteBytes(&value, sizeof(value));
}

bool ReadInt(CheckpointStream& stream, int32_t& value)
{
    return stream.ReadBytes(&value, sizeof(value));
}

bool ReadFloat(CheckpointStream& stream, float& value)
{
    return stream.ReadBytes(&value, sizeof(value));
}
