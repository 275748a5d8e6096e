#include "entity/services/AIManagerService.h"

#include "tests/support/AIManagerServiceContract.h"
#include "tests/support/RecordingServices.h"

#include <string>

namespace
{

// The recording fake the entity tests use.
struct RecordingMaker
{
    AIManagerService& Service() { return mServices.mAIManager; }
    CoreObject* AddFaction(const char* name)
    {
        mServices.mAIManager.mFactions[name] = &mFaction;
        return &mFaction;
    }

    RecordingServices mServices;
    // Any object stands for a faction here.
    CoreObject mFaction;
};

} // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(RecordingAIManager, AIManagerServiceContract, RecordingMaker);
