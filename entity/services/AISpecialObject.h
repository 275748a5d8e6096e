#pragma once

#include <cstdint>

class AICollectableObject;
class AIEmplacedWeapon;
class AIIdleObject;
class AIOrderedObject;

// What every object an individual can reserve and use has in common, whatever its kind (a collectable to pick up, an
// emplaced weapon or peek position to man, a place to idle at, a place for an ordered use): the kind it is, the
// posture a user takes and the value of using it. An individual holds at most one of them (its special object) and
// asks for the kind's own operations through the casts. World objects carry a kind as a base part. Main thread only.
class AISpecialObject
{
public:
    // The posture ids of the AI's posture records (ai/bodies/AIPosture.h), which the AI turns these into.
    static constexpr int32_t kPostureAny = 0;
    static constexpr int32_t kPostureStanding = 1;
    static constexpr int32_t kPostureCrouched = 2;
    static constexpr int32_t kPostureProne = 3;

    virtual ~AISpecialObject() = default;

    // The object as its kind; none when it is of another.
    virtual AICollectableObject* AsCollectableObject() { return nullptr; }
    virtual AIEmplacedWeapon* AsEmplacedWeapon() { return nullptr; }
    virtual AIIdleObject* AsIdleObject() { return nullptr; }
    virtual AIOrderedObject* AsOrderedObject() { return nullptr; }

    // The posture a user must take: any, unless the object asks for one.
    virtual int32_t GetRequiredPosture() { return kPostureAny; }
    // What using it is worth to an individual; -1 for an object that is not used.
    virtual float GetUseValue() { return -1.0f; }
};

// A place to idle at: the kind adds nothing to the interface but the cast.
class AIIdleObject : public AISpecialObject
{
public:
    AIIdleObject* AsIdleObject() override { return this; }
};
