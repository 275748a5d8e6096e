#pragma once

// The mesh library's registration: the renderer's, then the drawables' classes with the cache messages, the console
// static mesh as the regular static mesh's class (InstallConsoleStaticMesh), the static mesh classes, and the decals,
// stencil shadows and 2D shapes. Calling it again changes nothing. Main thread only.
void RegisterMesh();
