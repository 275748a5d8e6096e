#pragma once

#include <string>
#include <vector>

// The sample disc's character-select head as a glTF 2.0 file: three bones standing on +Y ("Upper_Back", "Neck",
// "Head", none turned at rest), boxes for the shoulders, the neck and the head with eyes, eyelids, a nose and a mouth
// skinned wholly to their bones, four morph targets (the left and the right eyelid closed, a smile, a frown) and a
// "rest" animation. The face looks toward the character select's default camera: the whole figure is turned about
// the vertical axis through the bones. Its one material samples "cloth.png" (not in the file).
//
// Beside it, the object file text (make_core_file) of the head's moods and of the composed mesh the character
// select's resources name: one blend-shape animation per mood ("head_enter", "head_idle", "head_accept",
// "head_reject"; one channel per morph target, in the targets' order), the state machine "HeadStates" (one state,
// "Rest", playing the skeleton's "rest") and the multi-part mesh "MenuHead" whose one part is the blend-shape mesh
// "head_mesh_shapes" of "chars/menuhead/head_mesh" on the skeleton "head" of "chars/menuhead/head". Build machine
// only.
std::string MakeMenuHeadFigure();
std::string MakeMenuHeadMoodsText();

constexpr int kMenuHeadBones = 3;
extern const char* const kMenuHeadBoneNames[kMenuHeadBones];
// The bones' heights above the ground (glTF's +Y).
extern const float kMenuHeadBoneHeights[kMenuHeadBones];
constexpr int kMenuHeadShapes = 4;
extern const char* const kMenuHeadShapeNames[kMenuHeadShapes];

// One mood: its name, length and each channel's weight at t seconds.
struct MenuHeadMood
{
    std::string mName;
    float mSeconds;
};
std::vector<MenuHeadMood> MenuHeadMoods();
float MenuHeadMoodWeight(const std::string& mood, int channel, float t);
