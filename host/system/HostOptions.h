#pragma once

// Options of the host program itself, which the console took from its own settings. They are taken out of the
// argument list before the game sees it.
//   --language=NAME   the console's language setting: japanese, english, french, spanish, german, italian, dutch or
//                     portuguese
// Applies the options found and removes them from argv; returns the new argument count.
int HostTakeOptions(int argc, char** argv);
