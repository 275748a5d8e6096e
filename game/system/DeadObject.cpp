/*
 * Registers the inert script object whose two answers are constants, false and null.
 */
#include "game/system/DeadObject.h"

DROVMARK_DEFINE_CLASS(DeadObject, CoreObject)
{
    DROVMARK_BASE(StateObject);
    DROVMARK_CLASS_FLAGS(DeadObject::kClassFlags);
    DROVMARK_SCRIPT_METHOD(IsAlive, "", "b");
    DROVMARK_SCRIPT_METHOD(GetAI, "", "o");
}
