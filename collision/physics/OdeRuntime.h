#pragma once

// The rigid-body library's process-wide state. The library asks to be initialised once before its first call and
// closed once after its last; OdeRuntimeOpen does the first on its first call (any later call does nothing) and has
// the second done when the process exits. Every user of the library calls it before its first library call
// (PhysicsWorld's construction does). It also checks that the library was built with the precision this program was
// compiled for, and ends the process with a report when not: a mismatch would read every number wrongly.
//
// The library's messages, errors and internal errors go through the program's report path: a message is reported once
// per kind (category "Physics") and the program goes on; an error or an internal error ends the program through the
// system's fatal error (or, without a system object, a report and a failure status), as the library would have ended
// it itself.
//
// Main thread only: the library's per-thread data is made for the calling thread alone.
void OdeRuntimeOpen();
bool OdeRuntimeIsOpen();
