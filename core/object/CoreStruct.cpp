/*
 * Supplies the defaults for structures without text form or references, leaving only ReadBinary
 * for a derived one to implement.
 */
#include "core/object/CoreStruct.h"

DROVMARK_DEFINE_TYPE_RECORD(CoreStruct, true) {}

CoreStruct::~CoreStruct() = default;

bool CoreStruct::FromText(const String&)
{
    return false;
}

bool CoreStruct::ToText(String&) const
{
    return false;
}

void CoreStruct::ReplaceReferences(CoreObject*, CoreObject*) {}

// Leaves entries already in the list alone.
void CoreStruct::CollectReferences(Array<CoreObject*>&) {}
