#pragma once

// The animation library's registration: the collision library's, then the state machine's resources and messages
// (kAnimationClasses), the skeleton, the keyed object animations, the six blend kinds and the ragdoll resource.
// Calling it again changes nothing. Main thread only.
void RegisterAnim();
