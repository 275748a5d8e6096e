#pragma once

// The rigid-body library's registration: the collision library's, then the physics world and its instances
// (kPhysicsClasses). Calling it again changes nothing. Main thread only.
void RegisterCollisionPhysics();
