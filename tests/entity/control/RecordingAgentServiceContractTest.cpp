/*
 * Runs the shared agent service contract on the recording service, through a maker that owns both
 * service and resource.
 */
#include "tests/support/AIAgentServiceContract.h"
#include "tests/support/RecordingAgentService.h"

namespace
{

struct RecordingMaker
{
    AIAgentService& Service() { return mService; }
    CoreObject* Resource() { return &mResource; }

    RecordingAgentService mService;
    CoreObject mResource;
};

} // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(RecordingAgentService, AIAgentServiceContract, RecordingMaker);
