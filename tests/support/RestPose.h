#pragma once

class AnimatedEntity;

// Poses the entity's main pose from its skeleton's rest placement and computes its bone matrices, as an entity made
// in a test stands before its first animation update (a vehicle's attachment points, a dismount area's door). A
// binding or skeleton missing fails the test.
void PoseAtRest(AnimatedEntity& entity);
