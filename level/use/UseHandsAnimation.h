#pragma once

#include "base/math/Quaternion.h"
#include "base/math/Vector.h"

class Actor;
class FirstPerson;
class String;

// What the use actions ask of a player's first-person hands animation (and of the player's own model, whose
// animation times the rope's glide). The hands' own answers come from the view's model-set binding; a test, a fuzzer
// or a benchmark installs scripted ones in their place (the program never installs any). Main thread only.
class UseHandsAnimation
{
public:
    virtual ~UseHandsAnimation() = default;

    // The length in seconds of the hands' animation state of that name in the current model set, and how far it moves
    // the motion bone ("center_of_world_bone") from its first to its last frame (zero without that bone); false when
    // the hands have no state of that name.
    virtual bool MeasureState(FirstPerson& view, const String& state, float& length, Vector3& displacement) = 0;
    // The name of the hands' current animation state; empty without one.
    virtual String GetCurrentStateName(FirstPerson& view) = 0;
    // Whether the model sets of the actor's hands (its view's binding, else its own) include one of that name, and
    // when asked, whether its parts are loaded.
    virtual bool HasModelSet(Actor& actor, const String& name, bool mustBeLoaded) = 0;
    // The length in seconds of the animation the hands play now, and of the one the actor's own model plays now; 0
    // without one.
    virtual float GetCurrentLength(FirstPerson& view) = 0;
    virtual float GetOwnCurrentLength(Actor& actor) = 0;
    // Where the motion bone stands at the first or the last frame of a state of a hands model set (empty names: the
    // current set, its default state), measured from the state's first frame; false without that state.
    virtual bool MeasureBoneOffset(FirstPerson& view, const String& modelSet, const String& state, bool lastFrame,
                                   Vector3& offset) = 0;
    // The motion bone's rotation relative to the hands' root bone in their current pose; the identity without the
    // bone or a pose.
    virtual Quaternion GetMotionBoneRotation(FirstPerson& view) = 0;
    // Whether the hands show the set the current weapon and the running use want (FirstPerson::IsHandsModelSetCurrent).
    virtual bool IsUseAnimationCurrent(FirstPerson& view) = 0;
    // Sets a hands animation variable by the game's id (AnimationNames.h).
    virtual void SetVariable(FirstPerson& view, int id, float value) = 0;

    // The installed answers, else the hands' own.
    static UseHandsAnimation& Get();
    // Null goes back to the hands' own.
    static void Install(UseHandsAnimation* answers);
};

// The hands' model set of a player's use kind (1 "Ladder.", 2 "Rope.", 3 "Peek.", 4 "Crawl.") followed by "Hands",
// with the actor's current weapon index; false (empty name, index -1) for an actor that is not a player, one without
// a first-person view (a remote player: the climbs drive the view), or hands without that set, loaded or not.
bool FindUseHandsAnimation(Actor& actor, int kind, String& name, int& weaponIndex);
