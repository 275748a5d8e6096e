#pragma once

#include "entity/services/AIObjectRef.h"

class Actor;

// How the AI sees the game's actors: one static instance per kind, answering every query from the actor itself and,
// for an AI-driven actor (the AI flag set and an agent on its first controller), from its agent's knowledge through
// AIThreatService. The base is the answer of every actor kind and has no instance of its own (kind 0).
class AIObjectInterfaceZor : public AIObjectInterface
{
public:
    // Valid while it names an actor, dead or alive: the AI forgets an actor that dies through a valid reference.
    bool IsValid(CoreObject* object) const override;

    CoreObject* GetFaction(CoreObject* object) const override;
    CoreObject* GetSquad(CoreObject* object) const override;
    float GetHealth(CoreObject* object) const override;
    float GetHealthFraction(CoreObject* object) const override;
    bool KnowsOf(CoreObject* object, const AIObjectRef& other) const override;
    bool HasConfirmed(CoreObject* object, const AIObjectRef& other) const override;
    bool IsPerceiving(CoreObject* object, const AIObjectRef& other) const override;
    bool IsSurprised(CoreObject* object) const override;
    float GetSurprise(CoreObject* object) const override;
    bool IsFiring(CoreObject* object) const override;
    int GetTargetPointCount(CoreObject* object) const override;
    Vector3 GetTargetPoint(CoreObject* object, int index) const override;
    int GetPointCount(CoreObject* object, int pointSet) const override;
    Vector3 GetPoint(CoreObject* object, int pointSet, int index) const override;
    float GetClearanceRadius(CoreObject* object, int mode) const override;
    float GetWeaponRange(CoreObject* object) const override;
    float GetOffensiveCapability(CoreObject* object) const override;
    float GetDefensiveCapability(CoreObject* object) const override;
    bool IsPlayer(CoreObject* object) const override;
    Vector3 GetPosition(CoreObject* object) const override;
    uint16_t GetWaypoint(CoreObject* object) const override;
    float GetHeading(CoreObject* object) const override;
    Vector3 GetVelocity(CoreObject* object) const override;
    float GetSpeed(CoreObject* object) const override;
    float GetHeight(CoreObject* object) const override;
    float GetRadius(CoreObject* object) const override;
    Vector3 GetViewPosition(CoreObject* object) const override;
    Vector3 GetViewDirection(CoreObject* object) const override;
    String GetName(CoreObject* object) const override;
    Entity* GetEntity(CoreObject* object) const override;
    String GetDebugText(CoreObject* object) const override;

protected:
    static Actor* AsActor(CoreObject* object);
    // The agent of an AI-driven actor, else null.
    static CoreObject* DrivingAgent(Actor* actor);
    // The threat record of the other reference in the agent's knowledge: whether there is one, with its confirmed
    // flag and perception value.
    static bool FindThreat(CoreObject* object, const AIObjectRef& other, bool& confirmed, float& perception);
};

// Third-person humanoid actors (soldiers) and the players' humanoids: kind 2.
class AIHumanoidInterfaceZor : public AIObjectInterfaceZor
{
public:
    static constexpr int kKind = 2;
    static AIHumanoidInterfaceZor& Instance();

    int GetKind(CoreObject*) const override { return kKind; }
    // Either side at no waypoint, else by the pair's visibility class against the humanoid's stance.
    bool IsVisibleFromWaypoint(CoreObject* object, uint16_t waypoint) const override;
    // A moving humanoid keeps three times the room.
    float GetClearanceRadius(CoreObject* object, int mode) const override;
    float GetHeading(CoreObject* object) const override;
};

// Turret actors: kind 5, seen from no waypoint and never moving; without a skinned model the centre of the box is
// its one target point.
class AITurretInterfaceZor : public AIObjectInterfaceZor
{
public:
    static constexpr int kKind = 5;
    static AITurretInterfaceZor& Instance();

    int GetKind(CoreObject*) const override { return kKind; }
    int GetTargetPointCount(CoreObject* object) const override;
    Vector3 GetTargetPoint(CoreObject* object, int index) const override;
    float GetSpeed(CoreObject*) const override { return 0.0f; }
};

// Sentry bots: kind 6, seen from every waypoint.
class AISentryBotInterfaceZor : public AIObjectInterfaceZor
{
public:
    static constexpr int kKind = 6;
    static AISentryBotInterfaceZor& Instance();

    int GetKind(CoreObject*) const override { return kKind; }
    bool IsVisibleFromWaypoint(CoreObject*, uint16_t) const override { return true; }
};

// Vehicles: those that claim the waypoints under them (wheeled vehicles; kind 4) and the others, which fly (drop
// ships; kind 6). Both are seen from every waypoint, and a reference is valid while the vehicle is alive.
class AIVehicleInterfaceZor : public AIObjectInterfaceZor
{
public:
    static constexpr int kKind = 4;
    static AIVehicleInterfaceZor& Instance();

    bool IsValid(CoreObject* object) const override;
    int GetKind(CoreObject*) const override { return kKind; }
    bool IsVisibleFromWaypoint(CoreObject*, uint16_t) const override { return true; }
};

class AIFlyingVehicleInterfaceZor : public AIVehicleInterfaceZor
{
public:
    static constexpr int kKind = 6;
    static AIFlyingVehicleInterfaceZor& Instance();

    int GetKind(CoreObject*) const override { return kKind; }
};
