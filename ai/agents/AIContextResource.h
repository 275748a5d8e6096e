#pragma once

#include "base/containers/String.h"
#include "core/object/ClassRegistration.h"
#include "core/streaming/Resource.h"

#include <cstdint>

// A named bundle of manner settings that an individual applies while a goal, an order or an alert level is in force:
// how to plan paths, which posture, which skill context the body gets, when to reload, whether to attack and how fast
// to move. Found by its name ("General.Name is identifier"). The enumerations read their names ignoring case; "Path"
// keeps its value for other text, "Posture" and "Reload" refuse it, and "Attack" reads any text but "Never" and "Aim"
// as Always. Main thread only.
class AIContextResource : public Resource
{
    DROVMARK_DECLARE_CLASS(AIContextResource)

public:
    static constexpr uint32_t kClassFlags = 2;
    enum Path : int32_t
    {
        kPathCover = 0,
        kPathTactical = 1,
        kPathFastest = 2,
    };
    enum Posture : int32_t
    {
        kPostureCommonSense = 0,
        kPostureFast = 1,
        kPostureStealth = 2,
    };
    enum SkillContext : int32_t
    {
        kSkillUnspecified = 0,
        kSkillRelaxed = 1,
        kSkillCautious = 2,
        kSkillAggressive = 3,
        kSkillHurried = 4,
        kSkillPanic = 5,
    };
    enum Reload : int32_t
    {
        kReloadNever = 0,
        kReloadNormal = 1,
        kReloadDeplete = 2,
    };
    enum Attack : int32_t
    {
        kAttackNever = 0,
        kAttackAim = 1,
        kAttackAlways = 2,
    };

    uint32_t GetMemorySize() override { return sizeof(*this); }

    // No reader of its own.
    String mUnnamed;
    int32_t mPath = kPathFastest;
    String mScan;
    int32_t mPosture = kPostureCommonSense;
    int32_t mSkillContext = kSkillUnspecified;
    int32_t mReload = kReloadNormal;
    int32_t mAttack = kAttackAlways;
    float mSpeedModifier = 1.0f;
};
