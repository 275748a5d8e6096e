#pragma once

#include "base/containers/Counted.h"
#include "weapons/triggers/Trigger.h"

#include <cstdint>

class Area;
struct Sphere;

// A trigger whose input is an entity of the chosen kinds inside its area. Between looks it sleeps until the nearest
// qualifying entity within kQueryRadius of the area could have reached it at its top speed, at most kLongestWait;
// entities that join the level shorten the wait at once. Its instigator is the entity found at the last look.
class AreaTrigger : public Trigger
{
    DROVMARK_DECLARE_CLASS(AreaTrigger)

public:
    static constexpr float kQueryRadius = 100.0f;
    static constexpr float kLongestWait = 20.0f;
    // Entities slower than this cannot come nearer.
    static constexpr float kLeastSpeed = 0.001f;
    // How fast an actor can move, world units per second; nothing else moves by itself.
    static constexpr float kActorMaxSpeed = 15.0f;
    // The "TriggeredBy" bits of the mask.
    static constexpr int32_t kByPlayer = 0x1;
    static constexpr int32_t kByFriendly = 0x100;
    static constexpr int32_t kByEnemy = 0x600;
    static constexpr int32_t kByNeutral = 0x800;

    AreaTrigger() = default;
    ~AreaTrigger() override;

    // Set off by another trigger, an area trigger does nothing.
    void OnTriggered(Entity* instigator, Trigger* trigger, int flank) override;
    bool EvaluateInput() override;
    void ScheduleNextCheck() override;
    void ScheduleForEntities(float& timer, const Array<Entity*>& entities) override;
    int32_t GetEntityMask() override { return int32_t(mMask); }

    // The earliest time, in [0, kLongestWait], at which one of the entities could reach the sphere.
    static float ArrivalTime(const Sphere& sphere, const Array<Entity*>& entities);
    // The fastest the entity can move.
    static float GetMaxSpeed(Entity* entity);

    Area* GetArea() const { return mArea.Get(); }
    void SetArea(Area* area);
    // The "TriggeredBy" bits, matched against the entities' flag words.
    uint32_t mMask = 0;

private:
    Area* GetAreaAttribute() const { return mArea.Get(); }
    void SetAreaAttribute(Area* area) { SetArea(area); }
    Counted<Area> mArea;
};
