/*
 * Defines the one shared register block, zeroed before any code runs.
 */
#include "host/gs/registers/HostGsRegisters.h"

HostGsRegisters gHostGsRegisters = {};
