#pragma once

#include "entity/services/AIObjectRef.h"

class AIMarker;

// How the AI sees a marker (kind 1): a point of the default faction with one target point and nothing to perceive,
// fight or hurt, which sees a waypoint unless the visibility from its own waypoint hides it completely. One static
// instance; AIManager::MarkerRef makes the references. Main thread only.
class AIMarkerInterface final : public AIObjectInterface
{
public:
    static constexpr int kKind = 1;
    // The grade of waypoint visibility at which nothing is seen.
    static constexpr int kHidden = 3;

    static AIMarkerInterface& Instance();
    // A reference to the marker through this interface; a null marker gives a reference that designates nothing.
    static AIObjectRef MakeRef(AIMarker* marker);

    bool IsValid(CoreObject* object) const override;
    int GetKind(CoreObject* object) const override;
    bool IsVisibleFromWaypoint(CoreObject* object, uint16_t waypoint) const override;
    int GetTargetPointCount(CoreObject* object) const override;
    Vector3 GetTargetPoint(CoreObject* object, int index) const override;
    float GetClearanceRadius(CoreObject* object, int mode) const override;
    Vector3 GetPosition(CoreObject* object) const override;
    uint16_t GetWaypoint(CoreObject* object) const override;
    float GetHeading(CoreObject* object) const override;
    float GetPitch(CoreObject* object) const override;
    Vector3 GetViewPosition(CoreObject* object) const override;
    Vector3 GetViewDirection(CoreObject* object) const override;
    String GetName(CoreObject* object) const override;
    Entity* GetEntity(CoreObject* object) const override;
};
