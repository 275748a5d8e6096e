#pragma once

#include <string>

// The sample disc's first-person hands as a glTF 2.0 file: two forearms and hands reaching forward (+Z) from a root
// at the eye, a weapon held in the right hand, and on the weapon the bones fire modes look up: "bullet_eject",
// "muzzle_flash" and "case_eject", and the prefixed "rifle_bullet_eject" and "rifle_muzzle_flash" of the rifle's
// fire modes (no bone turns at rest). A box is skinned to each arm, hand and the weapon. Three animations keyed 24
// times a second: "idle" (2 s of sway), "fire" (0.25 s of recoil: the weapon kicks up and comes back) and "reload"
// (1.5 s: the left hand goes down and comes back). Its one material ("Cloth") samples the sample image "cloth.png"
// (not in the file); the buffer is a base64 data URI.
std::string MakeHandsFigure();

constexpr int kHandsBones = 11;
extern const char* const kHandsBoneNames[kHandsBones];
