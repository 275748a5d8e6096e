#pragma once

// Options of the host program itself, which the console took from its own settings. They are taken out of the
// argument list before the game sees it.
//   --headless        no window, sound or pads: the program runs in virtual time (see HostSystem.h)
//   --language=NAME   the console's language setting: japanese, english, french, spanish, german, italian, dutch or
//                     portuguese
//   --disc=PATH       the host folder that stands for the disc in the drive (see host/cdvd/HostCdvd.h)
// Applies the options found and removes them from argv (as main receives it, null after the last); returns the new
// argument count.
[[nodiscard]] int HostTakeOptions(int argc, char** argv);

// True once --headless was taken.
bool HostIsHeadless();

// The folder given with --disc=PATH; null when the option was not given.
const char* HostGetDiscOption();

// Forgets --headless and --disc (a language taken stays in HostConsoleSettings): the starting state, for tests, whose
// argument lists do not live as long as the process.
void HostResetOptions();
