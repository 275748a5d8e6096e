#pragma once

// The program's start-up table: every class registration list and every hook that a higher layer installs in a lower
// one, in one place, run once by the start-up before any object is created by name. Main thread only.
void RunStartupTable();
