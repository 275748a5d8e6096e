#pragma once

#include <string>
#include <vector>

// The sample disc's soldier's face, made procedurally: the face animations that the soldier's glTF file carries (one
// pose of the face bones per expression, held for a second, and the jaw of the speech line following its syllables),
// and the object file text (make_core_file) of its blend-shape channel animations, its expressions, its expression set
// "SoldierFace", its lip-sync animation and the speech sound both are named after. The face bones are those the
// face controller looks up; they form the skeleton's bone set "Face" and no other, so face animations can move them.
// Build machine only.

// One turn of a face bone in a face animation: about the axis of its parent's frame.
struct SoldierFaceTurn
{
    const char* mBone;
    float mAxis[3];
    float mAngle;
};

struct SoldierFaceAnimation
{
    std::string mName;
    float mSeconds;
};

// The expressions (the neutral one first, then "angry", "sad", "frown", "fear" and "blink"), each a face animation of
// the name "face_" + expression, and the speech line.
extern const std::vector<std::string> kSoldierExpressions;
constexpr const char* kSoldierSpeech = "speech_hello";
// The face animations: one per expression, then the speech line's.
std::vector<SoldierFaceAnimation> SoldierFaceAnimations();
// The face bones' turns of the face animation at t seconds.
std::vector<SoldierFaceTurn> SoldierFaceTurns(const std::string& animation, float t);
// How far the mouth is open in the speech line at t seconds: 0 between its syllables, up to 1 within them.
float SoldierSpeechOpening(float t);

// The object file text; the bone animations are referred to in the skeleton's file "chars/soldier/soldier", the
// sound's file is "cdrom0:SOUND/SPEECH.VAG".
std::string MakeSoldierFaceText();
