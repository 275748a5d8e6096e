#pragma once

// The linked meshes' registration: the skinned meshes', then the static mesh on a bone (kLinkedMeshClasses). Calling
// it again changes nothing. Main thread only.
void RegisterMeshLinked();
