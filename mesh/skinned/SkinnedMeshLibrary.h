#pragma once

// The skinned meshes' registration: the animation library's and the mesh library's, then the console skinned mesh as
// the regular skinned mesh's class (InstallSkinnedMeshResourcePS2), the skinned mesh classes, and the blend shapes and
// skin nodes (kSkinnedDeformClasses). Calling it again changes nothing. Main thread only.
void RegisterMeshSkinned();
