/*
 * Runs the shared weapon function contract against the entity tests' fire mode, built to the clip
 * sizes asked for.
 */
#include "entity/services/WeaponFunctionService.h"

#include "base/containers/Counted.h"
#include "tests/entity/ActorTestSupport.h"
#include "tests/support/WeaponFunctionServiceContract.h"

#include <vector>

namespace
{

// The entity tests' recording fire mode.
struct TestFireModeMaker
{
    WeaponFunctionService* Make(int32_t clipSize, int32_t clips)
    {
        Counted<actor_test::TestFireMode> mode(new actor_test::TestFireMode());
        mode->mSpec.mClipSize = clipSize;
        // Spare capacity counts rounds, not clips: 3 clips of 10 give 30.
        mode->mSpec.mSpareCapacity = clips * clipSize;
        // This reference keeps the returned plain pointer valid after the local one goes.
        mModes.push_back(mode);
        return mode.Get();
    }

    std::vector<Counted<actor_test::TestFireMode>> mModes;
};

} // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(TestFireMode, WeaponFunctionServiceContract, TestFireModeMaker);
