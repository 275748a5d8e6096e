#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "entity/control/ActorControllerImp.h"

#include <cstdint>

class CheckpointStream;
class CoreObject;

// Who controls an actor or a first-person view: a stack of controllers, each held by one reference, whose top
// (element 0) is the controller whose ControlState the owner reads. Switching control (a player, the AI, a cut scene,
// the network) pushes a controller, moves one to the top or pops one, and the new top takes over the control state
// of the controller it replaces. Embedded in its owner, which it does not count.
//
// Controllers live in the level's object database (gGlobalContext.mDatabase): the stack makes new ones there and
// takes popped ones out. While that database is being torn down the stack pops nothing (the database lets go of its
// objects itself); a stack destroyed then only gives back its references.
//
// A checkpoint names its controllers by class. Load refuses a record whose names are not all creatable controller
// classes, or that is cut short or spoilt: the stream reports it and fails, and the stack stays as it was.
class ControllerStack
{
public:
    ControllerStack() = default;
    ~ControllerStack();

    ControllerStack(const ControllerStack&) = delete;
    ControllerStack& operator=(const ControllerStack&) = delete;

    // Takes the owner and pushes its default controller (PushDefault with the owner's class name).
    void Init(CoreObject* owner);
    // On an empty stack the owner's default: a pad controller for a FirstPerson view, a network controller for a
    // remote entity, a player-ghost controller for a player's actor, an AI controller for an AI actor, else none.
    void PushDefault(const String& className);
    // Makes a controller of the class in the level's database for the owner and puts it on top, without taking over
    // the state of the one it covers (as a new default does); a class that is no controller is reported, nothing
    // pushed.
    void Push(ClassDescriptor* controllerClass) { PushNew(controllerClass); }
    // Removes the top controller; the next one takes over its control state, and it leaves the level's database.
    void Pop();
    // Pops every controller while the level's database exists and is not being torn down.
    void PopAll();
    // The index of the first controller from the top of the kind, or -1; true when there is one.
    bool FindController(int32_t kind, int& index) const;
    // Gives control to a controller of the kind: one below the top is moved up; otherwise the top may reconfigure
    // itself or answer a new controller, which is pushed. True when the top changed.
    bool SetController(int32_t kind, int32_t index, const String& name);
    // Takes the first controller of the kind away (moving it to the top first, so that the one beneath takes over its
    // state); false when there is none.
    bool RemoveController(int32_t kind);

    // The count, the owner's class name, every controller's class name from the top down, then their states.
    void Save(CheckpointStream& stream);
    // Rebuilds the stack from a record written by Save: a controller of a class the stack holds already is kept (the
    // same object), others are made; what the record does not name is popped. False, with the stream failed and the
    // stack unchanged, for a record that cannot be read or names a class that is no controller.
    [[nodiscard]] bool Load(CheckpointStream& stream);

    CoreObject* GetOwner() const { return mOwner; }
    int GetCount() const { return mControllers.GetCount(); }
    bool IsEmpty() const { return mControllers.IsEmpty(); }
    ActorControllerImp* GetController(int index) const { return mControllers[index].Get(); }
    // The top controller, or null.
    ActorControllerImp* GetTop() const { return mControllers.IsEmpty() ? nullptr : mControllers[0].Get(); }
    // What the owner reads: the top controller's state, or with no controller the shared state, reset first, so
    // that the owner behaves as if no input were given.
    const ControlState& GetTopControlState() const;

private:
    // Makes a controller of the class in the level's database for the owner and puts it on top.
    void PushNew(ClassDescriptor* controllerClass);

    CoreObject* mOwner = nullptr; // not counted
    Array<Counted<ActorControllerImp>> mControllers;
};
