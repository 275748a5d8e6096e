#include "entity/control/ControllerStack.h"

#include "core/object/CheckpointStream.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "entity/control/AIControllerImp.h"
#include "entity/control/ControlState.h"
#include "entity/control/JoystickControllerPlayerImp.h"
#include "entity/control/NetworkControllerImp.h"
#include "entity/control/PlayerGhostControllerImp.h"
#include "entity/core/Entity.h"
#include "entity/core/EntityFlags.h"

namespace
{
// The level's database while it is open; null when there is none or it is being torn down.
ObjectDatabase* OpenLevelDatabase()
{
    ObjectDatabase* database = gGlobalContext.mDatabase;
    return database != nullptr && !database->IsClearing() ? database : nullptr;
}

bool IsTornDown()
{
    return gGlobalContext.mDatabase != nullptr && gGlobalContext.mDatabase->IsClearing();
}

// Exactly that class, not a derived one: a stack reuses a controller only for the very class a checkpoint names.
bool IsOfClass(const CoreObject* object, const ClassDescriptor* objectClass)
{
    return object->GetClassDescriptor()->GetNameHash() == objectClass->GetNameHash();
}

// The owner's class answers "Actor" when that class exists (it comes with the actors).
bool IsActor(const CoreObject* owner)
{
    const ClassDescriptor* actorClass = ClassRegistry::FindClass(String("Actor"));
    return owner != nullptr && actorClass != nullptr && owner->GetClassDescriptor()->IsKindOf(actorClass);
}

uint32_t FlagsOf(CoreObject* owner)
{
    const Entity* entity = RttiCast<Entity>(owner);
    return entity != nullptr ? entity->GetFlags() : 0;
}
} // namespace

ControllerStack::~ControllerStack()
{
    PopAll();
    // What PopAll left (no level database, or one being torn down) is only given back.
    mControllers.Clear(false);
}

void ControllerStack::Init(CoreObject* owner)
{
    mOwner = owner;
    PushDefault(owner != nullptr ? owner->GetClassDescriptor()->GetName() : String::Empty);
}

void ControllerStack::PushDefault(const String& className)
{
    if (!mControllers.IsEmpty())
    {
        if (ActorControllerImp* controller = GetTop()->CreateDefaultFor(className))
        {
            controller->SetControlled(mOwner);
            mControllers.Insert(0, Counted<ActorControllerImp>(controller));
        }
        return;
    }
    const uint32_t flags = FlagsOf(mOwner);
    ClassDescriptor* controllerClass = nullptr;
    if (className == "FirstPerson")
    {
        controllerClass = &JoystickControllerPlayerImp::StaticClassDescriptor;
    }
    else if ((flags & kEntityRemote) != 0)
    {
        controllerClass = &NetworkControllerImp::StaticClassDescriptor;
    }
    else if (IsActor(mOwner) && (flags & kEntityPlayer) != 0)
    {
        controllerClass = &PlayerGhostControllerImp::StaticClassDescriptor;
    }
    else if (IsActor(mOwner) && (flags & kEntityAI) != 0)
    {
        controllerClass = &AIControllerImp::StaticClassDescriptor;
    }
    if (controllerClass != nullptr)
    {
        PushNew(controllerClass);
    }
}

void ControllerStack::PushNew(ClassDescriptor* controllerClass)
{
    if (ActorControllerImp* controller = ActorControllerImp::CreateInLevel(controllerClass))
    {
        controller->SetControlled(mOwner);
        mControllers.Insert(0, Counted<ActorControllerImp>(controller));
    }
}

void ControllerStack::Pop()
{
    if (mControllers.IsEmpty() || IsTornDown())
    {
        return;
    }
    Counted<ActorControllerImp> old = mControllers[0];
    mControllers.RemoveAt(0);
    if (mControllers.IsEmpty())
    {
        mControllers.Clear(false);
    }
    else
    {
        mControllers[0]->TakeOver(old->GetControlState());
    }
    old->Deactivate();
    if (ObjectDatabase* database = OpenLevelDatabase(); database != nullptr && database->Contains(old.Get()))
    {
        database->RemoveObject(old.Get());
    }
}

void ControllerStack::PopAll()
{
    while (OpenLevelDatabase() != nullptr && !mControllers.IsEmpty())
    {
        Pop();
    }
}

bool ControllerStack::FindController(int32_t kind, int& index) const
{
    for (int i = 0; i < mControllers.GetCount(); ++i)
    {
        if (mControllers[i]->GetKind() == kind)
        {
            index = i;
            return true;
        }
    }
    index = -1;
    return false;
}

bool ControllerStack::SetController(int32_t kind, int32_t index, const String& name)
{
    if (mControllers.IsEmpty())
    {
        return false;
    }
    ActorControllerImp* top = GetTop();
    int found = -1;
    Counted<ActorControllerImp> candidate;
    if (!FindController(kind, found) || found == 0)
    {
        candidate = Counted<ActorControllerImp>(top->Configure(kind, index, name));
    }
    else
    {
        candidate = mControllers[found];
    }
    // A top that set itself up again (and answered nothing, or itself) stays where it is.
    if (candidate == nullptr || candidate == top)
    {
        return false;
    }
    const ControlState previous = top->GetControlState();
    top->Deactivate();
    candidate->SetControlled(mOwner);
    if (ActorControllerImp* replacement = candidate->Configure(kind, index, name))
    {
        // The candidate is the one asked for; a further controller it answers has no place on the stack.
        ActorControllerImp::Dispose(replacement);
    }
    candidate->TakeOver(previous);
    if (found > 0)
    {
        mControllers.RemoveAt(found);
    }
    mControllers.Insert(0, candidate);
    return true;
}

bool ControllerStack::RemoveController(int32_t kind)
{
    int found = -1;
    if (!FindController(kind, found))
    {
        return false;
    }
    if (found > 0)
    {
        Counted<ActorControllerImp> controller = mControllers[found];
        mControllers.RemoveAt(found);
        mControllers.Insert(0, controller);
    }
    Pop();
    return true;
}

const ControlState& ControllerStack::GetTopControlState() const
{
    if (const ActorControllerImp* top = GetTop())
    {
        return top->GetConstControlState();
    }
    ControlState& shared = ActorControllerImp::GetSharedControlState();
    shared.Reset();
    return shared;
}

void ControllerStack::Save(CheckpointStream& stream)
{
    const int32_t count = mControllers.GetCount();
    stream.WriteBytes(&count, sizeof count);
    stream.WriteString(mOwner != nullptr ? mOwner->GetClassDescriptor()->GetName() : String::Empty);
    for (const Counted<ActorControllerImp>& controller : mControllers)
    {
        stream.WriteString(controller->GetClassDescriptor()->GetName());
    }
    for (const Counted<ActorControllerImp>& controller : mControllers)
    {
        controller->SaveState(stream);
    }
}

bool ControllerStack::Load(CheckpointStream& stream)
{
    // The whole record is checked before the stack changes: first the count and the classes. A record refused there
    // fails the stream, since where the controllers' states end can no longer be known.
    int32_t count = 0;
    String ownerClass;
    stream.ReadBytes(&count, sizeof count);
    stream.ReadString(ownerClass);
    if (stream.HasReadFailed())
    {
        return false;
    }
    // Each class takes a 4-byte name, so no record holds more than the bytes left allow.
    if (count < 0 || count > (stream.GetSize() - stream.GetReadPosition()) / 4)
    {
        return stream.FailRead("Corrupt save game, %d controllers", count);
    }
    ActorControllerImp::EnsureClassRegistered();
    Array<ClassDescriptor*> classes;
    for (int i = 0; i < count; ++i)
    {
        String className;
        if (!stream.ReadString(className))
        {
            return false;
        }
        ClassDescriptor* controllerClass = ClassRegistry::FindClass(className);
        const bool creatable = controllerClass != nullptr && controllerClass->GetRttiNode() != nullptr &&
                               !controllerClass->GetRttiNode()->IsAbstract();
        if (!creatable || !controllerClass->IsKindOf(&ActorControllerImp::StaticClassDescriptor))
        {
            return stream.FailRead("Corrupt save game, class '%s' is no controller", className.GetText());
        }
        classes.Add(controllerClass);
    }

    // The controllers, top first: those of the stack are taken in order, the others made (for the owner).
    Array<Counted<ActorControllerImp>> left(mControllers);
    Array<Counted<ActorControllerImp>> loaded;
    Array<ActorControllerImp*> made;
    // Each made controller leaves the database while the list still holds it, and goes with the list.
    auto disposeMade = [&made, &loaded]()
    {
        for (ActorControllerImp* controller : made)
        {
            ActorControllerImp::Dispose(controller);
        }
        loaded.Clear(false);
    };
    for (ClassDescriptor* controllerClass : classes)
    {
        int reuse = 0;
        while (reuse < left.GetCount() && !IsOfClass(left[reuse].Get(), controllerClass))
        {
            ++reuse;
        }
        if (reuse < left.GetCount())
        {
            loaded.Add(left[reuse]);
            left.RemoveAt(reuse);
            continue;
        }
        ActorControllerImp* controller = ActorControllerImp::CreateInLevel(controllerClass);
        if (controller == nullptr)
        {
            disposeMade();
            return false;
        }
        made.Add(controller);
        loaded.Add(Counted<ActorControllerImp>(controller));
        controller->SetControlled(mOwner);
    }

    // Then the states, read once without being applied.
    const int states = stream.GetReadPosition();
    for (const Counted<ActorControllerImp>& controller : loaded)
    {
        controller->CheckState(stream);
    }
    if (stream.HasReadFailed() || !stream.SetReadPosition(states))
    {
        disposeMade();
        return false;
    }

    mControllers = left;
    PopAll();
    mControllers = loaded;
    for (const Counted<ActorControllerImp>& controller : loaded)
    {
        controller->LoadState(stream);
    }
    return true;
}
