#pragma once

// The routines of INIT_DIRECT (the start of the text programs) and DIRECT_KICK_TO_GS (the one module of the
// direct-kick program, which forwards GS packets from the display list to the GS).
void RegisterDirectKickModuleRoutines();
