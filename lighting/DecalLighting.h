#pragma once

// Decals take one colour per mark from the lights around it. The decal layer sits below the lighting and reaches it
// only through its light-colour hook, which the lighting library's registration installs (lighting/LightingLibrary.h).

#include "base/image/Colour.h"

struct Box;
struct RenderView;
struct Vector3;

// The colour of a mark whose world box and normal are given: the view's lighting manager gathers the lights that
// reach the box into an ambient cube and shades the normal with it. A view without a lighting manager leaves the
// mark unlit.
Colour LightDecal(RenderView* view, const Box& worldBox, const Vector3& worldNormal);

// Makes every decal instance light its new marks through LightDecal.
void InstallDecalLighting();
