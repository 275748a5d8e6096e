#include "entity/services/AIManagerService.h"

#include "tests/support/AIManagerServiceContract.h"
#include "tests/support/RecordingServices.h"

#include <string>
#include <tuple>

namespace
{

// The recording fake the entity tests use.
struct RecordingMaker
{
    static constexpr int kStimulusPool =
        static_cast<int>(std::tuple_size<decltype(RecordingAIManager::mStimuli)>::value);
    AIManagerService& Service() { return mServices.mAIManager; }
    // The fake hands a given-back record out at once.
    void Step() {}
    int DangerAreaCount() const { return static_cast<int>(mServices.mAIManager.mDangerAreas.size()); }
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
