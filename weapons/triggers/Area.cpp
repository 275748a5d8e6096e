#include "weapons/triggers/Area.h"

DROVMARK_DEFINE_ABSTRACT_CLASS(Area, WorldNode) {}
