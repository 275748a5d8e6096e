#pragma once

#include <string>
#include <vector>

// The sample disc's soldier as a glTF 2.0 file: a skeleton of 42 bones carrying the names the actor code looks up
// (the centre-of-world root, the eye aimers, the pelvis, knees, elbows, the right wrist, the directional pointer, head
// and body bones, the five face bones, and names the hit-zone patterns pick: "Body Left Clavicle", "Arm Left Hand",
// "Leg Right Foot", "Pelvis", "Helmet" and the like), a box around each bone that has a body skinned to it alone, and
// animations keyed 24 times a second: "idle", "walk", "run", "crouch", "prone", "aim", "fire", "reload" and "death",
// then the face animations of SoldierFace.h (an expression pose each and the speech line's jaw). The figure
// stands on +Y and faces +Z; the walk and the run move the root forward (their root motion). Its one material
// ("Cloth") samples the sample image "cloth.png" (not in the file); the buffer is a base64 data URI.
std::string MakeSoldierFigure();

constexpr int kSoldierBones = 42;
extern const char* const kSoldierBoneNames[kSoldierBones];

// The animations, in file order, and those that loop.
extern const std::vector<std::string> kSoldierAnimations;
extern const std::vector<std::string> kSoldierLoopingAnimations;

// The bone sets the soldier's skeleton carries, as "NAME=BONE BONE ...", in order: "Feet", "Hands", "Bags", "Head",
// "Far" (the small bones a distant soldier need not pose), "Face" (the five face bones, in no other set, since face
// animations may drive only the bones of that set alone).
extern const std::vector<std::string> kSoldierBoneSets;
