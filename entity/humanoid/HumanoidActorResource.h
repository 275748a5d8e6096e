#pragma once

#include "base/containers/Counted.h"
#include "core/object/ClassRegistration.h"
#include "entity/animated/EntityResource.h"
#include "entity/face/ExpressionSet.h"

class ObjectDatabase;

// The resource of humanoids: an entity resource with the set of facial expressions its humanoids' faces use, and the
// body every humanoid bound to it takes (its stance heights and the damage factors of its body parts). Its instances
// are third-person humanoids made by class name, so a level whose program lacks that class gets none (a report says
// so). Registered as "HumanoidActorResource", made by name. Main thread only.
class HumanoidActorResource : public EntityResource
{
    DROVMARK_DECLARE_CLASS(HumanoidActorResource)

public:
    static constexpr uint32_t kClassFlags = 1;
    // The class its instances are made of.
    static constexpr const char* kInstanceClass = "ThirdPersonHumanoidActor";

    HumanoidActorResource() = default;
    ~HumanoidActorResource() override;

    // A third-person humanoid bound to the resource, added to the database when asked; null with a report when the
    // program has no such class.
    CoreObject* CreateInstance(ObjectDatabase* database, bool addToDatabase) override;

    // Stance heights in metres and damage factors, with the humanoid's own defaults.
    float mStandHeight = 1.95f;
    float mCrouchHeight = 1.3f;
    float mProneHeight = 0.6f;
    float mTorsoDamage = 1.0f;
    float mHeadDamage = 1.0f;
    float mLeftArmDamage = 1.0f;
    float mRightArmDamage = 1.0f;
    float mLeftLegDamage = 1.0f;
    float mRightLegDamage = 1.0f;

    // The expressions of its humanoids' faces; null for none.
    ExpressionSetResource* GetExpressionSet() const { return mExpressionSet.Get(); }
    void SetExpressionSet(ExpressionSetResource* set) { mExpressionSet.Reset(set); }

private:
    Counted<ExpressionSetResource> mExpressionSet;
};
