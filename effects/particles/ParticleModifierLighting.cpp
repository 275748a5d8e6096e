/*
 * Mixes each particle's colour half and half with light looked up by position. UpdateParticles
 * searches the cached cells and, on a miss, samples the lighting manager, has ComputeCellColour
 * turn the record into a colour and stores it. The boxes and colours are parallel arrays: an index
 * must mean the same cell in both, so they have to grow together. The cache lives in the modifier,
 * so its cost and contents depend on every state updated through it.
 */
#include "effects/particles/ParticleModifierLighting.h"

#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "effects/particles/ParticleSystemState.h"
#include "lighting/LightingManager.h"
#include "render/core/LightingRecord.h"

DROVMARK_DEFINE_CLASS(ParticleModifierLighting, ParticleModifier)
{
    DROVMARK_ATTRIBUTE_CATEGORY("Attributes");
    DROVMARK_FLOAT_ATTRIBUTE("GridSize", mGridSize, 1.0f);
}

ParticleModifierLighting::~ParticleModifierLighting() = default;

void ParticleModifierLighting::DeclareChannels(ParticleSystemState& state)
{
    state.mChannelMask |= 0x84;
}

// The fourth sum is not used and the result is opaque; UpdateParticles puts the particle's own
// alpha in afterwards.
Colour ParticleModifierLighting::ComputeCellColour(const LightingRecord& record, const Vector3& direction)
{
    float sums[4];
    LightingManager::WeighAmbientCube(record, direction, LightingManager::CubeSides::Both, sums);
    // Bytes to the 0..1 floats the colour is made from; the conversion saturates, a NaN giving 0.
    constexpr float kByte = 1.0f / 255.0f;
    return Colour::FromFloatsOpaque(sums[0] * kByte, sums[1] * kByte, sums[2] * kByte);
}

void ParticleModifierLighting::UpdateParticles(ParticleSystemState& state, const ParticleTimes&)
{
    ObjectDatabase* database = gGlobalContext.mDatabase;
    auto* manager =
        database != nullptr
            ? static_cast<LightingManager*>(database->FindManagerOfClass(&LightingManager::StaticClassDescriptor))
            : nullptr;
    const Vector3* positions = state.GetPositions();
    Colour* colours = state.GetColours();
    if (manager == nullptr || positions == nullptr || colours == nullptr)
    {
        return;
    }
    // Velocities are optional here: they only choose the direction from which a new cell's light
    // is seen.
    const Vector3* velocities = state.GetVelocities();
    const Vector3 grid(mGridSize, mGridSize, mGridSize);
    for (int i = 0; i < state.mCount; ++i)
    {
        const Vector3& p = positions[i];
        const Colour c = colours[i];
        // Searches linearly from the newest cell, and cells may overlap, so the newest match wins.
        // The index ends at -1 when no cell holds the particle, also with an empty cache.
        int cell = mCellBoxes.GetCount() - 1;
        for (; cell >= 0; --cell)
        {
            const Box& box = mCellBoxes[cell];
            if (box.mMin.x <= p.x && p.x <= box.mMax.x && box.mMin.y <= p.y && p.y <= box.mMax.y && box.mMin.z <= p.z &&
                p.z <= box.mMax.z)
            {
                break;
            }
        }
        Colour light;
        if (cell >= 0)
        {
            // The cached alpha is just that of the latest user; the final colour takes its alpha
            // from the particle.
            mCellColours[cell].SetAlpha(c.GetAlpha());
            light = mCellColours[cell];
        }
        else
        {
            // The box reaches one grid size to each side: with size 1, a particle at x = 3 opens a
            // cell from 2 to 4.
            const Box box(p - grid, p + grid);
            const LightingRecord record = manager->LightBounds(box, false, nullptr);
            Vector3 direction(0.0f, 0.0f, 0.0f);
            // A particle at rest keeps the zero direction, as a zero vector cannot be normalised.
            // The direction of the particle that opens the cell decides the colour for all later
            // ones in it.
            if (velocities != nullptr && velocities[i].LengthSquared() > 0.0f)
            {
                direction = velocities[i];
                direction.Normalise();
            }
            light = ComputeCellColour(record, direction);
            light.SetAlpha(c.GetAlpha());
            mCellBoxes.Add(box);
            mCellColours.Add(light);
        }
        // Half way from the particle's colour to the light's, rounding down; the alpha stays the particle's.
        auto half = [](uint8_t from, uint8_t to)
        { return uint8_t(int32_t(from) + (((int32_t(to) - int32_t(from)) * 128) >> 8)); };
        // From 100 towards 201 the step is 12928 >> 8 = 50, giving 150; from 201 towards 100 it is
        // -51, also giving 150.
        colours[i] = Colour(half(c.GetRed(), light.GetRed()), half(c.GetGreen(), light.GetGreen()),
                            half(c.GetBlue(), light.GetBlue()), c.GetAlpha());
    }
}
