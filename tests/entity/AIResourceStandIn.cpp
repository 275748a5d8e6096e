#include "tests/entity/AIResourceStandIn.h"

namespace ai_test
{
DROVMARK_DEFINE_CLASS(AIIndividualResource, CoreObject) {}
} // namespace ai_test
