#pragma once

// The main processor's units that the program's entry resets before anything else runs: the vector units and their
// interfaces, the graphics synthesiser's transfer paths, the DMA controller and the performance counters. Until the
// host's graphics path stands in for them they hold no state, and resetting them does nothing.

void HostResetVif0();
void HostResetVif1();
void HostResetVu0();
void HostResetVu1();
void HostResetGsPaths();
void HostResetDmaController();
// Makes a D bit in a vector unit's microprogram stop the unit (both units).
void HostEnableVuDBitStop();
// Clears the control register and both counters of the performance counter unit.
void HostClearPerformanceCounters();
