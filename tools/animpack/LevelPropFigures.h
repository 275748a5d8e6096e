#pragma once

#include <string>

// The sample disc's two animated level props as glTF 2.0 files, rigid boxes each skinned wholly to one bone and
// sampling the sample image "cloth.png" (not in the file; the buffer is a base64 data URI), keyed 24 times a second.
// Distances in metres, in glTF's axes (+Y up; the engine's +Z once packed).
//
// The door: "Door_Frame" (the hinge post, standing on the ground at the origin) and "Door_Leaf" (1 m wide and
// 2.1 m high, hinged on the post and reaching along +X). "closed" holds the leaf shut; "open" swings it a quarter
// turn about the hinge in 1.5 s and holds it there.
std::string MakeDoorFigure();

// The lever: "Lever_Base" (a block on the ground) and "Lever_Handle" (0.5 m long, pivoting on the block's top about
// X). "rest" holds the handle upright; "up" throws it forward by 60 degrees in 0.5 s, "down" brings it back.
std::string MakeLeverFigure();

constexpr float kDoorOpenSeconds = 1.5f;
constexpr float kLeverThrowSeconds = 0.5f;
