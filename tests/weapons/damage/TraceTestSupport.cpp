/*
 * Defines the runtime class data that TraceActor declares in its header.
 */
#include "tests/weapons/damage/TraceTestSupport.h"

namespace trace_test
{

DROVMARK_DEFINE_CLASS(TraceActor, Actor) {}

} // namespace trace_test
