#pragma once

// The drawn collision and physics instances' registration: the rigid-body library's and the mesh library's, then
// kMeshCollisionClasses. Calling it again changes nothing. Main thread only.
void RegisterMeshCollision();
