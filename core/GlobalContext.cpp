/*
 * Defines the global context; constinit rules out dynamic initialization, so start-up order cannot
 * matter.
 */
#include "core/GlobalContext.h"

constinit GlobalContext gGlobalContext;
