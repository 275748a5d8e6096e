#pragma once

// Hands the class registry the classes of the game effects' resources: the wave functions, then the light and rumble
// pulses. Calling it again changes nothing. Main thread only.
void RegisterGameEffectClasses();
