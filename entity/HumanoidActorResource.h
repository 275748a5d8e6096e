#pragma once

#include "base/containers/Counted.h"
#include "core/object/ClassRegistration.h"
#include "entity/EntityResource.h"

class ObjectDatabase;

// The resource of humanoids: an entity resource with the set of facial expressions its humanoids' faces use. Its
// instances are third-person humanoids made by class name, so a level whose program lacks that class gets none (a
// report says so). Registered as "HumanoidActorResource", made by name. Main thread only.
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

    // The expression set: null until the face's resources exist in the program.
    Resource* GetExpressionSet() const { return mExpressionSet.Get(); }
    void SetExpressionSet(Resource* set) { mExpressionSet.Reset(set); }

private:
    Counted<Resource> mExpressionSet;
};
