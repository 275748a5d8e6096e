#pragma once

#include <string>

// The sample disc's skinned figure as a glTF 2.0 file: a chain of five bones (Hips, Spine, Chest, Neck, Head)
// standing on +Y, a box around each bone skinned to it alone, and two animations keyed 24 times a second: "idle" (2 s
// of breathing and looking about) and "walk" (1 s of one step forward along +Z: the hips move 0.8 units, bob and
// sway, the chain counter-turns). The file is self-contained: its buffer is a base64 data URI.
std::string MakeBoneChainFigure();
