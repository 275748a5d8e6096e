#pragma once

// Puts the routine of every VU1 module behind its host call (VuModuleHostCall), so that the module code block's
// host-call instructions run them. Each module family registers its own; this registers them all. Idempotent.
void RegisterVu1ModuleRoutines();
