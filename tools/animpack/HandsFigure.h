#pragma once

#include <string>
#include <vector>

// The sample disc's first-person hands as a glTF 2.0 file: a skeleton of arms from the shoulders and a rifle in the
// right hand, with the bones the first-person view looks up: "camera_loc" (the eye, keyed a quarter turn about x in
// every animation so that the view looks along its forward axis) and the rifle's "Directional_Pointer_Bone" at its
// muzzle, and on the rifle the places the fire modes look up ("bullet_eject", "muzzle_flash", "case_eject" and the
// rifle's prefixed "rifle_bullet_eject" and "rifle_muzzle_flash"). Each bone with a body has a box around it skinned to
// it alone. In glTF's axes the eye stands 1.6 m above the root on +Y and looks along -Z (the engine's +Y once packed);
// the arms reach forward below it. Animations keyed 24 times a second: "idle", "walk", "sprint", the walks back, to
// either side and on the four diagonals ("walk_back", "walk_left", "walk_right", "walk_forward_left",
// "walk_forward_right", "walk_back_left", "walk_back_right"), the sprints to either side and forward on the diagonals
// ("sprint_left", "sprint_right", "sprint_forward_left", "sprint_forward_right"), "fire", "reload_start",
// "reload_stop", "grenade", "melee", "grenade_pull", "grenade_throw", "climb" and "draw", and the uses' own: the
// climb a rung up and down ("climb_up", "climb_down", the root going 1 m), "ladder_mount", "ladder_dismount", "stow"
// (the rifle taken out of sight), "vault" (the root going 1.5 m forward), "crawl" (0.8 m forward a second),
// "crawl_still" and "peek". Its one material ("Cloth")
// samples the sample image "cloth.png" (not in the file); the buffer is a base64 data URI.
std::string MakeHandsFigure();

constexpr int kHandsBones = 17;
extern const char* const kHandsBoneNames[kHandsBones];

// The animations, in file order, and those that loop.
extern const std::vector<std::string> kHandsAnimations;
extern const std::vector<std::string> kHandsLoopingAnimations;
