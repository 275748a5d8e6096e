#pragma once

#include "base/image/Colour.h"
#include "base/math/Matrix.h"
#include "base/math/Vector.h"

#include <cstdint>

class ParticleSystemResource;
class ParticleSystemState;
struct LightingRecord;
struct RenderView;

// The drawing of a particle system tree: every live particle of a state becomes a textured quad of four vertices,
// drawn with its system's material, then the child systems draw with their states. A system takes one of two paths:
// the immediate path writes plain billboards (camera-facing, or locked to the world's y or z axis) straight into the
// frame's list in batches; the general path fills the state's cached vertex array and draws it through the material,
// for 3D, stretched and rotated quads, the x axis lock and per-particle depth sorting. The paths differ on purpose
// (which random value flips a particle's texture, the units of the texture rectangle, where the 3D angle comes from):
// each follows its own table. Particles are lit once per system from the drawable's ambient cube.
//
// Drawing allocates nothing per particle: the immediate path writes into the list, the general path reuses the
// state's array (grown only when the count outgrows it), and the depth sort's work lists live on the scratchpad stack
// or, when they do not fit, on the heap. A state holding more particles than one vertex array can index draws its
// first kMaxDrawnParticles. Every path leaves the renderer with the view matrix it found and an identity world
// matrix. Main thread only, inside an open frame.
class ParticleDrawing
{
public:
    enum Path
    {
        kImmediatePath,
        kGeneralPath,
    };

    // Quads in strip order, four vertices each; position, normal, one texture-coordinate set and colour.
    static constexpr int32_t kPrimitiveType = 7;
    static constexpr uint32_t kVertexFormat = 0xe1;
    static constexpr uint32_t kVertexUsage = 2;
    static constexpr int kMaxDrawnParticles = 16384;
    // Degrees to radians: one unit in the last place above the float nearest pi / 180.
    static constexpr float kDegreesToRadians = 0.017453294f;

    // For each texture-rectangle corner, (u, v), (u, v + dv), (u + du, v), (u + du, v + dv), the quad vertex it goes
    // to; the row is the flip part plus the rotation part (CornerRow).
    static const uint8_t kCornerRows[16][4];

    // Draws the system and its children (each with the state the chain pairs with it).
    static void Draw(ParticleSystemResource* resource, RenderView* view, const Matrix4x4& transform,
                     ParticleSystemState* state, const LightingRecord& lights);

    static Path ChoosePath(const ParticleSystemResource& resource);
    // The corner-table row of a particle with the random value r on the path.
    static int CornerRow(uint32_t flags, Path path, float r);
    // The sub-texture frame a particle of that normalised age and random value shows; -1 for the whole texture.
    static int FrameIndex(const ParticleSystemResource& resource, float age, float r);
    // The colour of the record's ambient cube seen along the direction: each side weighted by the squared direction
    // component facing it (the lighting manager's one weighting of the cube), as bytes over 255, opaque.
    static Colour EvaluateLighting(const LightingRecord& lights, const Vector3& direction);
    // The state's particle indices ordered by ascending depth key: the upper half of the float bits of the view
    // matrix's third row dotted with the position. order holds one entry per particle.
    static void SortByDepth(const ParticleSystemState& state, const Matrix4x4& view, int32_t* order);
};
