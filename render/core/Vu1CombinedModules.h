#pragma once

// The routines of the combined VU1 modules 79-92: each does in one walk over the vertices what the sequence of
// modules it replaces does one module after another (the composer puts it where that sequence stood). Module 88
// (ALPHA_NONE, ALPHA_MUL_2, ALPHA_FADE_RANGE, RGB_X_ALPHA) is the exception: its alpha is 255 f where the sequence's
// is 256 f, and its colour is scaled by f directly, so it is a module of its own rather than a fusion.
//
// Main thread, inside a VU1 program start, like every module routine.

void RegisterVu1CombinedModuleRoutines();

// Whether the combined modules run their fused walk (the default) or the modules of their sequence one after
// another, for comparison. Module 88 is the same either way. Answers the previous setting.
bool SetVu1CombinedModulesFused(bool fused);
bool AreVu1CombinedModulesFused();
