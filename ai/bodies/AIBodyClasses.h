#pragma once

// Registers the engine AI's body classes (the body and weapon interfaces, the body goals, the skill base) in their
// fixed order; the engine AI's registration calls it after its own list. Main thread only.
void RegisterBodyClasses();
