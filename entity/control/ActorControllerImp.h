#pragma once

#include "base/containers/String.h"
#include "core/object/CoreObject.h"

#include <cstdint>

class CheckpointStream;
class HitInfo;
class MsgUpdate;
struct ControlState;

// The base of every controller: the object that fills an actor's or a first-person view's ControlState once per
// simulation update. A controller is a counted engine object that lives in the level's object database while a
// ControllerStack holds it; the game system sends every controller of the database its MsgUpdate before any entity
// is updated, and the owner then reads its top controller's state.
//
// The base cannot be created by name. It keeps no state of its own: GetControlState answers one static ControlState
// shared by every controller that does not override it. Configure records the kind, index and name the controller
// was set up with and answers the controller that is to take this one's place on the stack (null: none; a new
// controller answered holds no reference yet, and the caller that does not push it disposes of it).
class ActorControllerImp : public CoreObject
{
    DROVMARK_DECLARE_CLASS(ActorControllerImp)

public:
    // The kinds GetKind answers.
    static constexpr int32_t kKindDummy = 1;
    static constexpr int32_t kKindAI = 2;
    static constexpr int32_t kKindPad = 3;
    static constexpr int32_t kKindPlayerGhost = 6;

    ActorControllerImp();
    ~ActorControllerImp() override;

    // A controller to push for an owner of the class; no controller class makes one.
    virtual ActorControllerImp* CreateDefaultFor(const String& className);
    // Told when the controller stops being the top of its stack.
    virtual void Deactivate();
    // The actor or view this controller drives; not counted.
    virtual void SetControlled(CoreObject* object);
    virtual ControlState& GetControlState();
    virtual const ControlState& GetConstControlState() const;
    virtual void ResetControlState();
    // Every hit the controlled actor receives.
    virtual void OnHit(const HitInfo& hit);
    // The controlled actor died.
    virtual void OnOwnerDied();
    virtual ActorControllerImp* Configure(int32_t kind, int32_t index, const String& name);
    virtual int32_t GetKind() const;
    // The AI agent that drives the owner, or null.
    virtual CoreObject* GetAgent() const;
    // The kind as 2 bytes (its low 16 bits), the index as 4 and the name as a checkpoint string.
    virtual void SaveState(CheckpointStream& stream);
    // Reads what SaveState wrote and configures the controller with it; a record that cannot be read whole is not
    // applied. A controller that Configure answers is disposed of: a checkpoint restores controllers, it does not
    // make new ones.
    virtual void LoadState(CheckpointStream& stream);
    // Reads the record LoadState would read and applies nothing: how a stack checks a checkpoint's records before it
    // changes anything. A class that adds to SaveState's record adds to this too.
    virtual void CheckState(CheckpointStream& stream) const;
    // The new top of a stack is handed the control state of the controller it replaces.
    virtual void TakeOver(const ControlState& previous);

    CoreObject* GetControlled() const { return mControlled; }
    int32_t GetIndex() const { return mIndex; }
    const String& GetConfiguredName() const { return mName; }

    // The one state shared by every controller that keeps none of its own.
    static ControlState& GetSharedControlState();
    // A new controller of the class (which must be a creatable controller class), made through the registry into
    // the level's object database; null, with a report, otherwise. It holds no reference of the caller's.
    static ActorControllerImp* CreateInLevel(ClassDescriptor* controllerClass);
    // Takes a controller that nothing is to hold out of the level's database (unless the database is being torn
    // down) and destroys it when no other reference holds it.
    static void Dispose(ActorControllerImp* controller);

protected:
    // The base record: kind, index and name. False when it cannot be read whole.
    static bool ReadSettings(CheckpointStream& stream, int32_t& kind, int32_t& index, String& name);

private:
    void OnUpdate(MsgUpdate& message);

    CoreObject* mControlled = nullptr;
    int32_t mKind = 0;
    int32_t mIndex = -1;
    String mName;
};
