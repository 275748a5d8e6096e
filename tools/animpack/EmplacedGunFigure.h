#pragma once

#include <string>

// The sample disc's emplaced gun as a glTF 2.0 file: a tripod ("Gun_Root", on the ground), the gun on it
// ("Gun_Body", 1 m up, its barrel forward) and the place its user stands, "Mount_Point", 0.9 m behind the tripod on
// the ground, which marks no body. A box around each bone with a body is skinned to it alone. In glTF's axes the
// gun points along -Z (the engine's +Y once packed), so the mount point sits on +Z. One animation, "idle", keyed 24
// times a second: the gun at rest. Its one material ("Cloth") samples the sample image "cloth.png" (not in the file);
// the buffer is a base64 data URI.
std::string MakeEmplacedGunFigure();

constexpr int kEmplacedGunBones = 3;
extern const char* const kEmplacedGunBoneNames[kEmplacedGunBones];
// How far behind the tripod the mount point stands, in metres.
constexpr float kEmplacedGunMountDistance = 0.9f;
