/*
 * Gives the abstract checkpoint interface its type record and its destructor.
 */
#include "entity/core/CheckpointMembers.h"

DROVMARK_DEFINE_TYPE_RECORD(CheckpointMembers, true) {}

CheckpointMembers::~CheckpointMembers() = default;
