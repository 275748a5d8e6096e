#pragma once

// The collision library's registration: the core's, then the collision world, its instances and resources, the AABB
// trees and mesh BSPs (kCollisionClasses). Calling it again changes nothing. Main thread only.
void RegisterCollision();
