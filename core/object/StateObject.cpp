/*
 * Supplies do-nothing checkpoint defaults, so stateless classes write and read nothing.
 */
#include "core/object/StateObject.h"

DROVMARK_DEFINE_TYPE_RECORD(StateObject, true) {}

StateObject::~StateObject() = default;

void StateObject::SaveState(CheckpointStream&) {}

void StateObject::LoadState(CheckpointStream&) {}
