/*
 * Holds the settings a controller was configured with, carries them through checkpoints, and makes
 * or disposes of controllers in the level's database. SaveState writes the record that LoadState
 * and CheckState both read through ReadSettings, so the layout has one reader. LoadState applies
 * it through the virtual Configure, so a derived class's own set-up runs on load as well. Input
 * hooks such as OnHit and TakeOver do nothing until a derived class overrides them.
 */
#include "entity/control/ActorControllerImp.h"

#include "base/containers/Counted.h"
#include "base/system/Report.h"
#include "core/object/CheckpointStream.h"
#include "core/object/ClassRegistration.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "entity/control/ControlState.h"

DROVMARK_DEFINE_ABSTRACT_CLASS(ActorControllerImp, CoreObject)
{
    DROVMARK_MESSAGE_HANDLER(MsgUpdate, OnUpdate);
}

ActorControllerImp::ActorControllerImp() = default;

ActorControllerImp::~ActorControllerImp() = default;

// The state is built on the first call and lives on; a write through one controller that uses it
// shows in the others that do.
ControlState& ActorControllerImp::GetSharedControlState()
{
    static ControlState state;
    return state;
}

ActorControllerImp* ActorControllerImp::CreateDefaultFor(const String&)
{
    return nullptr;
}

void ActorControllerImp::Deactivate() {}

void ActorControllerImp::SetControlled(CoreObject* object)
{
    mControlled = object;
}

ControlState& ActorControllerImp::GetControlState()
{
    return GetSharedControlState();
}

const ControlState& ActorControllerImp::GetConstControlState() const
{
    return GetSharedControlState();
}

void ActorControllerImp::ResetControlState() {}

void ActorControllerImp::OnHit(const HitInfo&) {}

void ActorControllerImp::OnOwnerDied()
{
    // The call is virtual, so a controller with its own state decides here what death resets.
    ResetControlState();
}

ActorControllerImp* ActorControllerImp::Configure(int32_t kind, int32_t index, const String& name)
{
    mKind = kind;
    mIndex = index;
    mName = name;
    return nullptr;
}

int32_t ActorControllerImp::GetKind() const
{
    return mKind;
}

CoreObject* ActorControllerImp::GetAgent() const
{
    return nullptr;
}

void ActorControllerImp::SaveState(CheckpointStream& stream)
{
    // The configured kind is saved, not GetKind's answer: an AIControllerImp configured with kind
    // 3 stores 3 although its GetKind gives 2. Kinds from 0 to 65535 load back unchanged.
    const uint16_t kind = static_cast<uint16_t>(mKind);
    stream.WriteBytes(&kind, sizeof kind);
    stream.WriteBytes(&mIndex, sizeof mIndex);
    stream.WriteString(mName);
}

bool ActorControllerImp::ReadSettings(CheckpointStream& stream, int32_t& kind, int32_t& index, String& name)
{
    uint16_t storedKind = 0;
    int32_t storedIndex = 0;
    String storedName;
    stream.ReadBytes(&storedKind, sizeof storedKind);
    stream.ReadBytes(&storedIndex, sizeof storedIndex);
    stream.ReadString(storedName);
    // One check covers the three reads; the caller's variables are written only when the whole
    // record was read.
    if (stream.HasReadFailed())
    {
        return false;
    }
    kind = storedKind;
    index = storedIndex;
    name = storedName;
    return true;
}

void ActorControllerImp::LoadState(CheckpointStream& stream)
{
    int32_t kind = 0;
    int32_t index = 0;
    String name;
    if (!ReadSettings(stream, kind, index, name))
    {
        return;
    }
    // An AIControllerImp given kind 3 makes a pad controller in the level here; undisposed, it
    // would stay in the database without a stack holding it.
    if (ActorControllerImp* replacement = Configure(kind, index, name))
    {
        Dispose(replacement);
    }
}

void ActorControllerImp::CheckState(CheckpointStream& stream) const
{
    int32_t kind = 0;
    int32_t index = 0;
    // The values are dropped, but the read moves the stream past the base record, so a derived
    // check starts at its own bytes.
    String name;
    // A failure stays with the stream, where the caller looks.
    ReadSettings(stream, kind, index, name);
}

void ActorControllerImp::TakeOver(const ControlState&) {}

void ActorControllerImp::OnUpdate(MsgUpdate&) {}

ActorControllerImp* ActorControllerImp::CreateInLevel(ClassDescriptor* controllerClass)
{
    EnsureClassRegistered();
    if (controllerClass == nullptr || !controllerClass->IsKindOf(&StaticClassDescriptor))
    {
        ReportUnder("Controller", "Class '%s' is no controller; no controller is made",
                    controllerClass != nullptr ? controllerClass->GetName().GetText() : "");
        return nullptr;
    }
    AddToDatabaseInitCallback callback(gGlobalContext.mDatabase);
    // A class of the family makes objects of the family, so the cast fails only where nothing was made.
    ActorControllerImp* controller =
        RttiCast<ActorControllerImp>(ClassRegistry::CreateObject(controllerClass, callback));
    if (controller == nullptr)
    {
        ReportUnder("Controller", "Controller class '%s' cannot be made", controllerClass->GetName().GetText());
    }
    return controller;
}

void ActorControllerImp::Dispose(ActorControllerImp* controller)
{
    if (controller == nullptr)
    {
        return;
    }
    // Held while it leaves the database, whose reference may be its only one.
    Counted<ActorControllerImp> held(controller);
    ObjectDatabase* database = gGlobalContext.mDatabase;
    // A controller already out of the database is accepted too. The held reference ends on return
    // and may destroy it, so the caller must not use its pointer afterwards.
    if (database != nullptr && !database->IsClearing() && database->Contains(controller))
    {
        database->RemoveObject(controller);
    }
}
