/*
 * Eight empty functions: calling them, in any order or number, changes nothing.
 */
#include "host/system/HostHardware.h"

void HostResetVif0() {}
void HostResetVif1() {}
void HostResetVu0() {}
void HostResetVu1() {}
void HostResetGsPaths() {}
void HostResetDmaController() {}
void HostEnableVuDBitStop() {}
void HostClearPerformanceCounters() {}
