#pragma once

// The renderer's registration: the core's, then the textures, fonts and typefaces, materials, render zones and their
// managers; and its hooks: the materials' layered draw (the projected passes of render/material/MaterialPasses.h) and
// the drawn crash screen (render/screen/CrashScreenPainter.h, which installs the crash handler again). Calling it again
// changes nothing. Main thread only.
void RegisterRender();
