/*
 * Registers the humanoid resource with its editable attributes and makes humanoids from it.
 * CreateInstance looks the actor class up by name at each call and leaves construction and binding
 * to CreateBoundInstance.
 */
#include "entity/humanoid/HumanoidActorResource.h"

#include "base/system/Report.h"
#include "core/object/ClassRegistry.h"
#include "core/object/ObjectDatabase.h"
#include "entity/animated/AnimatedEntity.h"
#include "mesh/skinned/SkinnedMeshResource.h"

DROVMARK_DEFINE_CLASS(HumanoidActorResource, EntityResource)
{
    DROVMARK_CLASS_FLAGS(HumanoidActorResource::kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("ExpressionSetResource", ExpressionSetResource,
                                          DROVMARK_MEMBER(mExpressionSet));
    DROVMARK_ATTRIBUTE_CATEGORY("Collision");
    // The defaults of the heights and damage factors repeat the member initialisers in the header.
    // Change both together, or a resource built in code and the registered default will disagree.
    DROVMARK_FLOAT_ATTRIBUTE("Stand Height", mStandHeight, 1.95f);
    DROVMARK_FLOAT_ATTRIBUTE("Crouch Height", mCrouchHeight, 1.3f);
    DROVMARK_FLOAT_ATTRIBUTE("Prone Height", mProneHeight, 0.6f);
    DROVMARK_ATTRIBUTE_CATEGORY("Damage modifiers");
    DROVMARK_FLOAT_ATTRIBUTE("Torso", mTorsoDamage, 1.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Head", mHeadDamage, 1.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Left arm", mLeftArmDamage, 1.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Right arm", mRightArmDamage, 1.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Left leg", mLeftLegDamage, 1.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Right leg", mRightLegDamage, 1.0f);
}

HumanoidActorResource::~HumanoidActorResource() = default;

CoreObject* HumanoidActorResource::CreateInstance(ObjectDatabase* database, bool addToDatabase)
{
    ClassDescriptor* instanceClass = ClassRegistry::FindClass(String(kInstanceClass));
    // The class is found by its name at run time, so a missing one shows up here and not at link
    // time. Returning before CreateBoundInstance keeps a null class from reaching it.
    if (instanceClass == nullptr)
    {
        ReportUnder("Entity", "HumanoidActorResource '%s': the program has no class '%s'; no humanoid is made",
                    GetName().GetText(), kInstanceClass);
        return nullptr;
    }
    return CreateBoundInstance(instanceClass, database, addToDatabase);
}
