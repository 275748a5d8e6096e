#pragma once

#include "base/containers/String.h"
#include "base/math/Vector.h"

#include <cstdint>

class AIObjectInterface;
class CoreObject;
class Entity;

// How the AI sees an object of the world: the object and the interface through which the AI reads it (a humanoid's
// health, position and faction, ...). A reference that designates nothing answers through the default interface
// ("Default"), whose answers are neutral; a reference is valid when its interface says so.
struct AIObjectRef
{
    AIObjectInterface* mInterface = nullptr;
    CoreObject* mObject = nullptr;

    AIObjectRef() = default;
    AIObjectRef(AIObjectInterface* interface, CoreObject* object) : mInterface(interface), mObject(object) {}

    void Set(AIObjectInterface* interface, CoreObject* object)
    {
        mInterface = interface;
        mObject = object;
    }
    // Back to designating nothing; the object word is kept but no longer consulted.
    void Reset() { mInterface = nullptr; }
    bool IsValid() const;

    // The interface that answers for this reference: its own, or the default one when it designates nothing.
    AIObjectInterface& Answers() const;
    bool IsAlive() const;
    // Whether this side's faction is hostile to the other's. Never towards itself (both words equal), and never when
    // either side has no faction.
    bool IsEnemyOf(const AIObjectRef& other) const;

    // The same reference: the same interface and the same object.
    friend bool operator==(const AIObjectRef& a, const AIObjectRef& b)
    {
        return a.mInterface == b.mInterface && a.mObject == b.mObject;
    }
};

// The AI's view of one kind of object; the AI folder and the entity classes implement it (one static instance per
// kind, holding no state). Every query receives the reference's object; the base answers are the neutral ones of an
// object the AI knows nothing of, so a kind overrides only what it knows. The queries keep their fixed order, as
// callers name them by position. Positions and names come by value, as most kinds compute them; the faction is the
// AI's faction object (AIManagerService::FindFaction).
class AIObjectInterface
{
public:
    static constexpr uint16_t kNoWaypoint = 65535;

    virtual ~AIObjectInterface() = default;

    // Whether a reference through this interface names a usable object.
    virtual bool IsValid(CoreObject* object) const = 0;

    virtual int GetKind(CoreObject* object) const;                                   // 0
    virtual CoreObject* GetFaction(CoreObject* object) const;                        // 1
    virtual CoreObject* GetSquad(CoreObject* object) const;                          // 2
    virtual float GetHealth(CoreObject* object) const;                               // 3
    virtual float GetHealthFraction(CoreObject* object) const;                       // 4
    virtual bool KnowsOf(CoreObject* object, const AIObjectRef& other) const;        // 5
    virtual bool HasConfirmed(CoreObject* object, const AIObjectRef& other) const;   // 6
    virtual bool IsPerceiving(CoreObject* object, const AIObjectRef& other) const;   // 7
    virtual bool IsVisibleFromWaypoint(CoreObject* object, uint16_t waypoint) const; // 8
    virtual bool IsSurprised(CoreObject* object) const;                              // 9
    virtual float GetSurprise(CoreObject* object) const;                             // 10
    virtual bool IsFiring(CoreObject* object) const;                                 // 11
    virtual int GetTargetPointCount(CoreObject* object) const;                       // 12
    virtual Vector3 GetTargetPoint(CoreObject* object, int index) const;             // 13
    virtual int GetPointCount(CoreObject* object, int pointSet) const;               // 14
    virtual Vector3 GetPoint(CoreObject* object, int pointSet, int index) const;     // 15
    virtual float GetClearanceRadius(CoreObject* object, int mode) const;            // 16
    virtual float GetAttackRangeMin(CoreObject* object) const;                       // 17
    virtual float GetWeaponRange(CoreObject* object) const;                          // 18
    virtual float GetOffensiveCapability(CoreObject* object) const;                  // 19
    virtual float GetDefensiveCapability(CoreObject* object) const;                  // 20
    virtual bool IsPlayer(CoreObject* object) const;                                 // 21
    virtual Vector3 GetPosition(CoreObject* object) const;                           // 22
    virtual uint16_t GetWaypoint(CoreObject* object) const;                          // 23
    virtual float GetHeading(CoreObject* object) const;                              // 24
    virtual float GetPitch(CoreObject* object) const;                                // 25
    virtual Vector3 GetVelocity(CoreObject* object) const;                           // 26
    virtual float GetSpeed(CoreObject* object) const;                                // 27
    virtual float GetHeight(CoreObject* object) const;                               // 28
    virtual float GetRadius(CoreObject* object) const;                               // 29
    virtual Vector3 GetViewPosition(CoreObject* object) const;                       // 30
    virtual Vector3 GetViewDirection(CoreObject* object) const;                      // 31
    virtual String GetName(CoreObject* object) const;                                // 32
    virtual Entity* GetEntity(CoreObject* object) const;                             // 33
    virtual String GetDebugText(CoreObject* object) const;                           // 34

    // The interface of references that designate nothing.
    static AIObjectInterface& Default();
};

inline bool AIObjectRef::IsValid() const
{
    return mInterface != nullptr && mInterface->IsValid(mObject);
}

inline AIObjectInterface& AIObjectRef::Answers() const
{
    return mInterface != nullptr ? *mInterface : AIObjectInterface::Default();
}
