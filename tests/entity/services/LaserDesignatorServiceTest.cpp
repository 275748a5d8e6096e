/*
 * Runs the shared laser designator contract against the recording designator. The maker owns the
 * service, both resources and the owner entity, and hands the contract plain pointers that hold
 * while the maker lives.
 */
#include "entity/services/LaserDesignatorService.h"

#include "entity/animated/EntityResource.h"
#include "mesh/skinned/SkinnedMeshResource.h"
#include "tests/entity/EntityTestSupport.h"
#include "tests/support/LaserDesignatorServiceContract.h"
#include "tests/support/RecordingLaserDesignator.h"

namespace
{

// The entity tests' recording designator, with any resources for the designator and the missile.
struct RecordingDesignatorMaker
{
    // The two resources are of the same class, so their names are what tells them apart.
    RecordingDesignatorMaker()
    {
        mDesignatorResource->SetName(String("Designator"));
        mMissile->SetName(String("Missile"));
    }

    LaserDesignatorService& Service() { return mService; }
    CoreObject* MakeDesignator(float designationTime)
    {
        // The time is set on the service before the designator is created, because
        // CreateDesignator takes no time of its own.
        mService.mDesignationTime = designationTime;
        return mService.CreateDesignator(mDesignatorResource.Get(), nullptr);
    }
    Resource* Missile() { return mMissile.Get(); }
    Entity* Owner() { return mOwner.Get(); }

    RecordingLaserDesignator mService;
    Counted<EntityResource> mDesignatorResource{new EntityResource()};
    Counted<EntityResource> mMissile{new EntityResource()};
    Counted<TestEntity> mOwner{new TestEntity()};
};

} // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(RecordingLaserDesignator, LaserDesignatorServiceContract, RecordingDesignatorMaker);
