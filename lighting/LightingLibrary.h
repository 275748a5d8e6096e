#pragma once

// The lighting library's registration: the animation library's and the mesh library's, then the lights, the lighting
// manager and light zones (kLightingClasses), the zones, portals and occluders, and the projectors; and its hooks:
// the drawable registry's into the current visibility system (VisibilitySystem::InstallRegistryHooks) and the decals'
// light colour (InstallDecalLighting). Calling it again changes nothing. Main thread only.
void RegisterLighting();
