/*
 * Defines the shared current-world record, constant-initialized before any dynamic initializer
 * runs.
 */
#include "core/object/GlobalContext.h"

constinit GlobalContext gGlobalContext;
