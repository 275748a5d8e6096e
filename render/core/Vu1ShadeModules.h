#pragma once

#include "render/core/Vu1ModuleBatch.h"

#include <cstdint>

// The routines of the VU1 texture-coordinate, lighting, fog and alpha modules (STQ*, LIGHT_*, FOG_*, ALPHA_*,
// RGB_X_ALPHA). Each fills or changes, in place, the output vertices of the pass that the start or copy modules
// began; they run on the main thread inside a VU1 program start. Colours and alphas keep the GS scale (128 = 1.0).
//
// The per-vertex steps below are the ones the combined modules repeat in their single walk.

void RegisterVu1ShadeModuleRoutines();

// STQ0-STQ3: texture-coordinate set 0-3 times the vertex's q.
void VuStqFromSetVertex(const Vu1ModuleBatch& batch, uint32_t vertex, uint32_t set);
// STQ_REFLECTION with its two parameter quadwords.
void VuStqReflectionVertex(const Vu1ModuleBatch& batch, uint32_t vertex, const VuVector& p0, const VuVector& p1);
// LIGHT_PRELIT: the DIFFUSE quadword.
void VuLightPrelitVertex(const Vu1ModuleBatch& batch, uint32_t vertex);
// LIGHT_CUBIC's colour, clamped, before truncation.
VuVector VuCubicColour(const Vu1ModuleBatch& batch, uint32_t vertex);
// ALPHA_INTENSITY: alpha from the current colour's gain over DIFFUSE.
void VuAlphaIntensityVertex(const Vu1ModuleBatch& batch, uint32_t vertex);
// ALPHA_FADE_RANGE's factor f for the parameter quadword.
float VuFadeFactor(const Vu1ModuleBatch& batch, uint32_t vertex, const VuVector& parameter);

// ALPHA_NONE, ALPHA_FIXED and the alpha scalings: the vertex's alpha word.
void VuSetAlpha(const Vu1ModuleBatch& batch, uint32_t vertex, int32_t alpha);
// RGBA words of a colour on the GS scale: each channel truncated.
void VuSetRgb(Qword& rgba, const VuVector& colour);
