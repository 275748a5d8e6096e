#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Packs a list of grass placements into the stored forms a Grass object reads: 16-byte instances (position in steps of
// 0.02, scale / 64, heading in 255ths of a turn, normal / 127, colour) reordered so that every leaf of the culling tree
// covers a run of them, and the tree's 8-byte nodes. Each inner node halves its box at the middle of its longer side on
// x or y, as the grass's walk does; empty halves are left out. The tree is kept no deeper than log2 of its node count
// + 1 (what the grass accepts) by lowering the depth limit until it fits, with at most 1023 instances a leaf.
struct GrassPlacement
{
    float mX = 0.0f;
    float mY = 0.0f;
    float mZ = 0.0f;
    float mScale = 1.0f;
    // Turns about the normal, 0..1.
    float mHeading = 0.0f;
    float mNormal[3] = {0.0f, 0.0f, 1.0f};
    uint8_t mColour[3] = {255, 255, 255};
};

struct PackedGrass
{
    std::vector<uint8_t> mInstances; // 16 bytes each
    std::vector<uint32_t> mNodes;    // two words each
    float mMin[3] = {0.0f, 0.0f, 0.0f};
    float mMax[3] = {0.0f, 0.0f, 0.0f};
};

// False with the reason when the placements cannot be packed (none, or out of the stored range).
bool PackGrass(const std::vector<GrassPlacement>& placements, PackedGrass& out, std::string& error);
// "x y z [scale heading r g b]" per line, '#' starting a comment.
bool ReadPlacements(const std::string& text, std::vector<GrassPlacement>& out, std::string& error);
// The scene text of the packed arrays and boxes: "set" lines for Generated.Nodes, GrassInstances, AABB, DrawBounds.
std::string FormatSceneText(const PackedGrass& packed);
// The grass fuzzer's input form for the packed field, seen from `eye` with a limit.
std::vector<uint8_t> FormatFuzzInput(const PackedGrass& packed, const float eye[3], float limit, bool testVolume);
