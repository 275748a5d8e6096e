/*
 * Registers the test soldier as a class derived from HumanoidActor.
 */
#include "tests/weapons/objects/ObjectiveTestSupport.h"

namespace objective_test
{

DROVMARK_DEFINE_CLASS(ObjectiveSoldier, HumanoidActor) {}

} // namespace objective_test
