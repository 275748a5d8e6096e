/*
 * Defines the one shared register block, zeroed at start.
 */
#include "host/gs/HostGsRegisters.h"

HostGsRegisters gHostGsRegisters = {};
