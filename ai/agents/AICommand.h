#pragma once

#include "ai/agents/AISignal.h"
#include "base/containers/String.h"
#include "entity/services/AIObjectRef.h"

#include <cstdint>

class CoreObject;

// One order of an agent's command queue: a fixed-size record copied by value into and out of queues, given by a
// mission script (issuer level 2) or by a squad to its member (level 0). The command-activated goals adopt its
// priority; a goal that carries it out removes it when its plan ends unless completeOnEnd is clear. The numbers,
// heading and text mean what the goals that read each type say.
struct AICommand
{
    enum Type : int32_t
    {
        kCustom = 0,
        kReportToScript = 1,
        kDelay = 2,
        kPatrol = 3,
        kWander = 4,
        kMoveTo = 5,
        kWatch = 6,
        kTakeCover = 7,
        kSuppress = 8,
        kEngage = 9,
        kAttackMarker = 10,
        kReadyWeapon = 11,
        kMoveUp = 12,
        kFlee = 13,
        kCloseCombatAttack = 14,
        kUseOrderedObject = 15,
        kUseEmplacedWeapon = 16,
        kUseIdleObject = 17,
        kTalk = 18,
        kSay = 19,
        kPlayAnimation = 20,
        kCollectObject = 21,
        kAdvance = 22,
        kAttackTo = 23,
        kDefend = 24,
        kEscort = 25,
        kLeapfrog = 26,
        kFlank = 27,
        kPursue = 28,
        kNone = 29,
    };
    static constexpr int32_t kIssuerSquad = 0;
    static constexpr int32_t kIssuerScript = 2;
    static constexpr int32_t kMaxObjects = 15;

    // The debug name of a type ("cmd_patrol"); "invalid" for the types without one and for any other number.
    static const char* GetTypeName(int32_t type);
    // A valid target and an engage, close-combat or emplaced-weapon order.
    bool IsTargetOrder() const;
    // Appends while fewer than 15 are held; later ones are ignored.
    void AddObject(CoreObject* object);
    bool RefersTo(const AIObjectRef& object) const { return mTarget == object || mSignal.RefersTo(object); }

    int32_t mType = kNone;
    int32_t mIssuerLevel = kIssuerSquad;
    float mPriority = 0.0f;
    bool mCompleteOnEnd = true;
    AIObjectRef mTarget;
    float mValue1 = 0.0f;
    float mValue2 = 0.0f;
    AISignal mSignal;
    // The emplaced weapon or other special object of the order, as the entity that is it.
    CoreObject* mSpecialObject = nullptr;
    int32_t mObjectCount = 0;
    // Sixteen places, of which 15 are used.
    CoreObject* mObjects[16] = {};
    String mContextName;
    String mText;
    float mHeading = 0.0f;
    float mValue3 = -1.0f;
    float mSpeed = -1.0f;
};
