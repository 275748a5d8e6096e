#pragma once

class AnimationPlayer;
class AnimationStateMachine;

// Moves an entity's animation over when it changes model set: the new machine takes the old one's state (found by
// name in the new definition), its time and the variables both definitions name, and the player restarts with that
// state's animation. The old machine's concurrent tracks are aborted (their owners hear each abort text) and the new
// machine starts without any. True when the new machine now runs the old state, or when both machines share their
// definition and owner (nothing to move); false, with nothing changed, when the old machine has no state or the new
// definition no state of that name. Main thread only.
bool TransferAnimationState(AnimationStateMachine* oldMachine, AnimationStateMachine* newMachine,
                            AnimationPlayer& player);
