#include "core/object/CoreStruct.h"

DROVMARK_DEFINE_TYPE_RECORD(CoreStruct, true) {}

CoreStruct::~CoreStruct() = default;

void CoreStruct::ReplaceReferences(CoreObject*, CoreObject*) {}

void CoreStruct::CollectReferences(Array<CoreObject*>&) {}
