#pragma once

// The rigid-body library's process-wide state. The library asks to be initialised once before its first call and
// closed once after its last; OdeRuntimeOpen does the first on its first call (any later call does nothing) and has
// the second done when the process exits. Every user of the library calls it before its first library call
// (PhysicsWorld's construction does). It also checks that the library was built with the precision this program was
// compiled for, and ends the process with a report when not: a mismatch would read every number wrongly.
//
// Main thread only: the library's per-thread data is made for the calling thread alone.
void OdeRuntimeOpen();
bool OdeRuntimeIsOpen();
