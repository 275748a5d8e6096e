/*
 * Lets the AI treat a marker as a target through the same interface as other objects. MakeRef
 * pairs a marker with the one shared instance, which then receives the object back in each query
 * and casts it to a marker again. A null object or one of another type gets a fallback answer
 * instead of a failure.
 */
#include "ai/squads/perception/AIMarkerInterface.h"

#include "base/math/Quaternion.h"
#include "entity/services/AIMarker.h"
#include "entity/services/AINearestWaypointService.h"

#include <cmath>

namespace
{

AIMarker* AsMarker(CoreObject* object)
{
    return object != nullptr ? RttiCast<AIMarker>(object) : nullptr;
}

// The second axis of the marker's world transform: the way it faces.
Vector3 Facing(AIMarker* marker)
{
    // Without a marker the direction is +y, which gives a heading and pitch of zero.
    return marker != nullptr ? marker->GetWorldTransform().GetRow3(1) : Vector3(0.0f, 1.0f, 0.0f);
}

} // namespace

AIMarkerInterface& AIMarkerInterface::Instance()
{
    static AIMarkerInterface instance;
    return instance;
}

AIObjectRef AIMarkerInterface::MakeRef(AIMarker* marker)
{
    // No marker gives a default reference, not one that pairs this interface with null.
    return marker != nullptr ? AIObjectRef(&Instance(), marker) : AIObjectRef();
}

bool AIMarkerInterface::IsValid(CoreObject* object) const
{
    return AsMarker(object) != nullptr;
}

int AIMarkerInterface::GetKind(CoreObject*) const
{
    // The kind does not depend on the object, so it says nothing about validity; IsValid does
    // that.
    return kKind;
}

bool AIMarkerInterface::IsVisibleFromWaypoint(CoreObject* object, uint16_t waypoint) const
{
    AIMarker* marker = AsMarker(object);
    // Without navigation data (or a waypoint of its own) nothing stands between the two.
    AINearestWaypointService* navigation = AINearestWaypointService::Get();
    if (marker == nullptr || navigation == nullptr)
    {
        return true;
    }
    // Any class other than hidden counts as visible.
    return navigation->GetVisibilityClass(marker->mWaypoint, waypoint, 0) != kHidden;
}

int AIMarkerInterface::GetTargetPointCount(CoreObject*) const
{
    return 1;
}

Vector3 AIMarkerInterface::GetTargetPoint(CoreObject* object, int) const
{
    return GetPosition(object);
}

float AIMarkerInterface::GetClearanceRadius(CoreObject*, int) const
{
    // The tolerance an aim at the marker's point allows.
    return 0.5f;
}

Vector3 AIMarkerInterface::GetPosition(CoreObject* object) const
{
    AIMarker* marker = AsMarker(object);
    // The origin is also a possible marker position, so callers that must tell the two apart need
    // IsValid.
    return marker != nullptr ? marker->GetWorldTransform().GetTranslation() : Vector3();
}

uint16_t AIMarkerInterface::GetWaypoint(CoreObject* object) const
{
    AIMarker* marker = AsMarker(object);
    return marker != nullptr ? marker->mWaypoint : kNoWaypoint;
}

float AIMarkerInterface::GetHeading(CoreObject* object) const
{
    const Vector3 facing = Facing(AsMarker(object));
    // Heading is measured from +y towards -x: facing -x gives atan2(1, 0), a quarter turn.
    return WrapAngle(std::atan2(-facing.x, facing.y));
}

float AIMarkerInterface::GetPitch(CoreObject* object) const
{
    const Vector3 facing = Facing(AsMarker(object));
    // Dividing height by horizontal length makes the pitch independent of the axis's length, so a
    // uniformly scaled marker keeps its angle.
    return WrapAngle(std::atan2(facing.z, std::sqrt(facing.x * facing.x + facing.y * facing.y)));
}

Vector3 AIMarkerInterface::GetViewPosition(CoreObject* object) const
{
    return GetPosition(object);
}

Vector3 AIMarkerInterface::GetViewDirection(CoreObject* object) const
{
    return Facing(AsMarker(object));
}

String AIMarkerInterface::GetName(CoreObject* object) const
{
    AIMarker* marker = AsMarker(object);
    // The base class names objects that are not markers.
    return marker != nullptr ? marker->GetName() : AIObjectInterface::GetName(object);
}

Entity* AIMarkerInterface::GetEntity(CoreObject*) const
{
    // A marker is no entity: the marker itself is the reference's object.
    return nullptr;
}
