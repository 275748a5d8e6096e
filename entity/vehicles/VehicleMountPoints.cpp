// The vehicle's passengers: mount points and what rides on them, the soldiers lined up inside it and their
// deployment through the animation state machine, and the crew with the checkpoint record.
#include "anim/skeletal/Skeleton.h"
#include "base/math/Matrix.h"
#include "base/system/Report.h"
#include "core/object/CheckpointStream.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/StateObject.h"
#include "core/streaming/Resource.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/core/EntityFlags.h"
#include "entity/humanoid/HumanoidActor.h"
#include "entity/services/WeaponFunctionService.h"
#include "entity/services/WeaponInstanceService.h"
#include "entity/vehicles/ScriptMethodCall.h"
#include "entity/vehicles/VehicleBase.h"
#include "entity/vehicles/VehicleBaseResource.h"

#include <cstdint>
#include <cstring>

namespace
{

// The pieces of the text between runs of the separator; empty pieces are not kept.
Array<String> SplitRuns(const String& text, char separator)
{
    Array<String> parts;
    const char* cursor = text.GetText();
    // Each round skips separators and then takes one piece, so "a;;b;" gives "a" and "b". After a
    // trailing separator the piece has no length and is dropped by the test below.
    while (*cursor != 0)
    {
        while (*cursor == separator)
        {
            ++cursor;
        }
        const char* start = cursor;
        while (*cursor != 0 && *cursor != separator)
        {
            ++cursor;
        }
        if (cursor > start)
        {
            parts.Add(String(start, static_cast<int>(cursor - start)));
        }
    }
    return parts;
}

// The value of a "key=value" part: what follows its first run of '='; false without one.
bool ValueOfPart(const String& part, String& value)
{
    if (part.Find('=') < 0)
    {
        return false;
    }
    Array<String> pieces = SplitRuns(part, '=');
    // "key=value" gives two pieces; "=value" (no key) gives one, which is the value.
    if (pieces.IsEmpty())
    {
        return false;
    }
    // "key=Door" gives "Door", and "key=a=b" gives "a", the rest being ignored. "key=" leaves the
    // single piece "key" in a text that does not start with '=', so the value is empty and the
    // part is refused.
    value = pieces.GetCount() >= 2 ? pieces[1] : (part.GetText()[0] == '=' ? pieces[0] : String());
    return value.GetLength() > 0;
}

// The soldier's AI agent, the first controller's; null until the AI drives it.
CoreObject* AgentOf(HumanoidActor& soldier)
{
    return soldier.FindAIAgent();
}

// Sleep and wake go to the agent through its script methods, which the AI's agents carry.
void PutToSleep(CoreObject* agent)
{
    if (agent != nullptr)
    {
        (void)CallScriptMethod(agent, "Sleep");
    }
}

} // namespace

// Mount points.

MountPoint* VehicleBase::FindMountPoint(const String& name) const
{
    // The comparison ignores case and the first match wins, so of two mount points declared under
    // one name only the earlier is reached by name.
    for (MountPoint* mountPoint : mMountPoints)
    {
        if (mountPoint->mName.EqualsNoCase(name))
        {
            return mountPoint;
        }
    }
    return nullptr;
}

bool VehicleBase::DeclareMountPointByName(const String& name, const String& attachmentPoint)
{
    ModelSetBinding* binding = GetBinding();
    if (name.GetLength() == 0 || attachmentPoint.GetLength() == 0 || binding == nullptr)
    {
        return false;
    }
    // The attachment point is resolved to a helper index once, here, which is why declaring needs
    // a model. From then on only the index is kept, and UpdateAttachedObjects checks it against
    // the skeleton's helpers whenever it uses it.
    const int index = binding->FindHelper(attachmentPoint);
    if (index < 0)
    {
        return false;
    }
    // The vehicle owns the record through a bare pointer; ClearMountPoints is what deletes it.
    auto* mountPoint = new MountPoint();
    mountPoint->mOwner = this;
    mountPoint->mName = name;
    mountPoint->mAttachmentPoint = index;
    mountPoint->mAlign = true;
    mMountPoints.Add(mountPoint);
    return true;
}

Entity* VehicleBase::AsAttachedEntity(const MountPoint& mountPoint)
{
    CoreObject* object = mountPoint.mAttached.Get();
    return object != nullptr ? RttiCast<Entity>(object) : nullptr;
}

void VehicleBase::SetAttached(MountPoint& mountPoint, CoreObject* object)
{
    // The entity that rode here is told first, while the mount point still refers to it; after the
    // Reset it could no longer be reached from here. An attached object that is no Entity is held
    // all the same, but gets no vehicle set.
    if (Entity* previous = AsAttachedEntity(mountPoint))
    {
        previous->SetVehicle(nullptr);
    }
    mountPoint.mAttached.Reset(object);
    if (Entity* entity = AsAttachedEntity(mountPoint))
    {
        entity->SetVehicle(this);
    }
}

bool VehicleBase::AttachToMountPointByName(CoreObject* object, const String& name, bool align)
{
    MountPoint* mountPoint = object != nullptr ? FindMountPoint(name) : nullptr;
    if (mountPoint == nullptr)
    {
        return false;
    }
    // Attaching the object that already rides here changes only the alignment and, for an actor,
    // the mover; its link to the vehicle is not taken away and set again.
    if (mountPoint->mAttached.Get() != object)
    {
        SetAttached(*mountPoint, object);
    }
    mountPoint->mAlign = align;
    Entity* entity = AsAttachedEntity(*mountPoint);
    // From now on UpdateAttachedObjects places the actor, so it gives up its own mover.
    // DetachFromMountPointByName makes sure it has one again.
    if (entity != nullptr && (entity->GetFlags() & kEntityActor) != 0)
    {
        entity->ReleaseMover();
    }
    return true;
}

bool VehicleBase::DetachFromMountPointByName(CoreObject* object, const String& name)
{
    MountPoint* mountPoint = object != nullptr ? FindMountPoint(name) : nullptr;
    if (mountPoint == nullptr)
    {
        return false;
    }
    // The rider is read before SetAttached empties the mount point, because afterwards there would
    // be no entity left to give a mover to.
    Entity* entity = AsAttachedEntity(*mountPoint);
    if (entity != nullptr && (entity->GetFlags() & kEntityActor) != 0)
    {
        entity->EnsureMover();
    }
    SetAttached(*mountPoint, nullptr);
    return true;
}

void VehicleBase::ClearMountPoints()
{
    // Taken out first: an entity let go here may leave the level and call back.
    Array<MountPoint*> mountPoints(mMountPoints);
    mMountPoints.Clear(true);
    for (MountPoint* mountPoint : mountPoints)
    {
        if (Entity* entity = AsAttachedEntity(*mountPoint))
        {
            entity->SetVehicle(nullptr);
        }
        // The record goes only after its entity has been told, since the entity is reached through
        // it.
        delete mountPoint;
    }
}

bool VehicleBase::IsAttached(const Entity* entity) const
{
    for (const MountPoint* mountPoint : mMountPoints)
    {
        // An empty mount point holds null, so without the test for null a null entity would count
        // as attached to it.
        if (entity != nullptr && mountPoint->mAttached.Get() == entity)
        {
            return true;
        }
    }
    return false;
}

void VehicleBase::ProcessMountPointDeclares(VehicleBaseResource& resource)
{
    const Array<String>& declares = resource.GetMountPointDeclares();
    const Array<Resource*>& attached = resource.GetAttachedObjects();
    // Declaration i belongs to attached object i. With three declarations and two objects,
    // declaration 2 is reported and skipped; objects beyond the last declaration are never made.
    for (int i = 0; i < declares.GetCount(); ++i)
    {
        const char* text = declares[i].GetText();
        Array<String> parts = SplitRuns(declares[i], ';');
        String name;
        String attachmentPoint;
        // The parts count by position and their keys are not looked at: "key=Rear;key=Hatch"
        // declares mount point "Rear" at attachment point "Hatch". Parts after the second are
        // ignored.
        if (parts.GetCount() < 2 || !ValueOfPart(parts[0], name) || !ValueOfPart(parts[1], attachmentPoint))
        {
            ReportUnder("Entity",
                        "VehicleBaseResource '%s': mount point declaration %d \"%s\" is not "
                        "\"key=mount point;key=attachment point\"; it is skipped",
                        resource.GetName().GetText(), i, text);
            continue;
        }
        // This test stands before the declaring, so an entry without an object leaves no empty
        // mount point behind.
        if (i >= attached.GetCount() || attached[i] == nullptr)
        {
            ReportUnder("Entity",
                        "VehicleBaseResource '%s': mount point declaration %d \"%s\" has no attached object; "
                        "it is skipped",
                        resource.GetName().GetText(), i, text);
            continue;
        }
        (void)DeclareMountPointByName(name, attachmentPoint);
        CoreObject* object = attached[i]->CreateInstance(gGlobalContext.mDatabase, true);
        if (object == nullptr)
        {
            ReportUnder("Entity",
                        "VehicleBaseResource '%s': the attached object '%s' of mount point '%s' cannot be made",
                        resource.GetName().GetText(), attached[i]->GetName().GetText(), name.GetText());
            continue;
        }
        (void)AttachToMountPointByName(object, name, true);
    }
}

void VehicleBase::UpdateAttachedObjects()
{
    ModelSetBinding* binding = GetBinding();
    Skeleton* skeleton = binding != nullptr ? binding->GetSkeleton() : nullptr;
    if (skeleton == nullptr)
    {
        return;
    }
    const Array<OrientationHelper>& helpers = skeleton->GetHelpers();
    // Taken once, so that all riders of this call are placed from the same vehicle position.
    const Matrix4x4 world = GetWorldTransform();
    for (MountPoint* mountPoint : mMountPoints)
    {
        CoreObject* object = mountPoint->mAttached.Get();
        const int point = mountPoint->mAttachmentPoint;
        // The index was found when the mount point was declared, but the helpers are those of the
        // current skeleton, so the range is tested again before it is used to index them.
        if (object == nullptr || point < 0 || point >= MountPoint::kMaxAttachmentPoint || point >= helpers.GetCount())
        {
            continue;
        }
        const OrientationHelper& helper = helpers[point];
        // Read from left to right: the helper's offset within its bone, the bone within the model,
        // the model within the world. Another order would put the rider elsewhere as soon as a
        // bone or the vehicle is turned.
        const Matrix4x4 placed = helper.mOffset * binding->GetBoneMatrix(helper.mBone) * world;
        WorldNode* node = RttiCast<WorldNode>(object);
        if (node == nullptr)
        {
            continue;
        }
        Matrix4x4 result = placed;
        // An unaligned rider takes only the position: its own world transform is kept and row 3,
        // the translation, is replaced. An aligned one also turns with the attachment point.
        if (!mountPoint->mAlign)
        {
            result = node->GetWorldTransform();
            result.SetRow3(3, placed.GetTranslation());
        }
        // Entities go through Teleport, which subclasses override to do more than set a transform,
        // and their velocity is cleared because the vehicle alone carries them. A plain node has
        // its transform written directly.
        if (Entity* entity = RttiCast<Entity>(object))
        {
            Quaternion rotation;
            rotation.FromMatrix4x4(result);
            entity->Teleport(result.GetTranslation(), rotation, true);
        }
        else
        {
            node->SetLocalTransform(result);
            node->SetChanged();
        }
    }
}

void VehicleBase::DeclareMountPointScript(const char* name, const char* attachmentPoint)
{
    (void)DeclareMountPointByName(String(name), String(attachmentPoint));
}

void VehicleBase::AttachToMountPointScript(CoreObject* object, const char* name, bool align)
{
    (void)AttachToMountPointByName(object, String(name), align);
}

void VehicleBase::DetachFromMountPointScript(CoreObject* object, const char* name)
{
    (void)DetachFromMountPointByName(object, String(name));
}

// Soldiers.

bool VehicleBase::LineUpSoldier(HumanoidActor* soldier, const char* mountPoint)
{
    // A null name becomes the empty one, which DeclareMountPointByName never accepts. No mount
    // point is found then, and the soldier is refused before anything about him is changed.
    const String name(mountPoint != nullptr ? mountPoint : "");
    if (soldier == nullptr || FindMountPoint(name) == nullptr)
    {
        return false;
    }
    // A line-up's number is the order in which its mount point first received a soldier. The first
    // name gets index 0, which the animation texts address as 1.
    int index = -1;
    for (int i = 0; i < mLineUpNames.GetCount(); ++i)
    {
        if (mLineUpNames[i] == name)
        {
            index = i;
            break;
        }
    }
    if (index < 0)
    {
        mLineUpNames.Add(name);
        index = mLineUpNames.GetCount() - 1;
    }
    // The names and the lists are parallel arrays, so every name needs a list at the same index
    // before the soldier can be added.
    while (mLineUps.GetCount() < mLineUpNames.GetCount())
    {
        mLineUps.Add(Array<Counted<HumanoidActor>>());
    }
    soldier->SetVisible(false);
    soldier->SetImmortal(true);
    soldier->ReleaseMover();
    PutToSleep(AgentOf(*soldier));
    // The counted reference keeps the soldier alive while he waits; DismountSoldier or
    // ReplaceReferences takes it out again.
    mLineUps[index].Add(Counted<HumanoidActor>(soldier));
    return true;
}

void VehicleBase::KeepLineUpsAsleep()
{
    for (Array<Counted<HumanoidActor>>& list : mLineUps)
    {
        for (Counted<HumanoidActor>& soldier : list)
        {
            // A soldier may have had no agent when he was lined up, and then nothing was put to
            // sleep. Asking again here catches an agent that came later or has woken since.
            CoreObject* agent = soldier != nullptr ? AgentOf(*soldier) : nullptr;
            bool sleeping = false;
            // The agent is told to sleep only when it answered that it is awake; if the question
            // could not be put, it is left alone.
            if (agent != nullptr && CallScriptMethodForBool(agent, "IsSleeping", sleeping) && !sleeping)
            {
                PutToSleep(agent);
            }
        }
    }
}

bool VehicleBase::SetDismountAreaActive(int lineUp, bool active)
{
    if (lineUp < 0 || lineUp >= mLineUpNames.GetCount())
    {
        return false;
    }
    // The mount point is looked up by name at each call and not remembered, because
    // ClearMountPoints deletes the records while the line-up names stay.
    MountPoint* mountPoint = FindMountPoint(mLineUpNames[lineUp]);
    CoreObject* area = mountPoint != nullptr ? mountPoint->mAttached.Get() : nullptr;
    // Only the dismount area itself, not a class made from it; it lives with the level's objects above.
    if (area == nullptr || area->GetClassDescriptor()->GetName() != "DismountAreaInstance")
    {
        return false;
    }
    ScriptValue argument[kMaxScriptMethodArguments];
    argument[0].mBool = active;
    return CallScriptMethod(area, "SetActive", argument);
}

bool VehicleBase::DismountSoldier(int lineUp)
{
    if (lineUp < 0 || lineUp >= mLineUpNames.GetCount() || lineUp >= mLineUps.GetCount())
    {
        return false;
    }
    MountPoint* mountPoint = FindMountPoint(mLineUpNames[lineUp]);
    Array<Counted<HumanoidActor>>& list = mLineUps[lineUp];
    if (mountPoint == nullptr || list.IsEmpty())
    {
        return false;
    }
    // The last soldier lined up leaves first: of A, B and C, C goes out and then B. The local
    // reference holds him once the list has given up its own.
    Counted<HumanoidActor> soldier = list[list.GetCount() - 1];
    list.RemoveAt(list.GetCount() - 1);
    Entity* area = AsAttachedEntity(*mountPoint);
    if (area != nullptr && soldier != nullptr)
    {
        // LineUpSoldier's immortality and sleep are undone before he is sent to the area, so he is
        // awake when he is told to use it.
        soldier->SetImmortal(false);
        if (CoreObject* agent = AgentOf(*soldier))
        {
            (void)CallScriptMethod(agent, "WakeUp");
        }
        (void)soldier->UseEntity(area);
    }
    return true;
}

// The state machine's questions and events.

bool VehicleBase::EvaluateAnimationQuery(int condition, const String& expression)
{
    // The request is only marked as done here and stays raised, so a second question in the same
    // phase gets the same answer. DeploySoldiers raises both bits, and each is acknowledged by its
    // own condition.
    if (condition == kConditionDoor && (mAnimationSignals & kRequestDoor) != 0)
    {
        mAnimationSignalsDone |= kRequestDoor;
        return true;
    }
    if (condition == kConditionDeploy && (mAnimationSignals & kRequestDeploy) != 0)
    {
        mAnimationSignalsDone |= kRequestDeploy;
        return true;
    }
    if (condition == kConditionMoving && (mAnimationState & kStateMoving) != 0)
    {
        return true;
    }
    // This test looks at the expression text alone, whatever the condition number; both characters
    // ask the same question.
    if (expression.GetLength() == 1 &&
        (expression.GetText()[0] == kExpressionHasAmmo || expression.GetText()[0] == kExpressionHasAmmoToo))
    {
        WeaponInstanceService* weapon = GetCurrentWeapon();
        if (weapon == nullptr || weapon->GetFireModeCount() == 0 || weapon->GetFireMode(0) == nullptr)
        {
            return false;
        }
        WeaponFunctionService* mode = weapon->GetFireMode(0);
        // Spare rounds count too: an empty clip with 30 rounds in reserve still answers true. Only
        // the first fire mode is asked.
        return mode->GetClipCount() > 0 || mode->GetSpareAmmo() > 0;
    }
    return false;
}

bool VehicleBase::TestCondition(CoreObject* sender, const String& name, int id)
{
    // False can mean "no" as well as "not a vehicle's question", so the actor is asked in both
    // cases and may still answer true.
    if (EvaluateAnimationQuery(id, name))
    {
        return true;
    }
    return Actor::TestCondition(sender, name, id);
}

int VehicleBase::HandleAnimationText(const String& text)
{
    // "Deactivate " has to come before "Activate ": the search ignores case and finds a word
    // anywhere in the text, so "Deactivate 1" also contains "activate " and would otherwise switch
    // the area on.
    static const char* const kWords[] = {"Deactivate ", "Activate ", "Dismount "};
    for (int word = 0; word < 3; ++word)
    {
        if (text.FindNoCase(kWords[word]) < 0)
        {
            continue;
        }
        // "Activate 3" has its digit at index 9, and '3' - '1' is line-up 2. Only one character is
        // read, so "Activate 12" addresses line-up 0. A '0' gives -1, and the methods called below
        // refuse any number out of range.
        const int length = static_cast<int>(std::strlen(kWords[word]));
        // The digit follows the word, which starts the text; a text too short addresses no line-up.
        const int lineUp = length < text.GetLength() ? text.GetText()[length] - '1' : -1;
        switch (word)
        {
            case 0:
                return SetDismountAreaActive(lineUp, false) ? 1 : 0;
            case 1:
                return SetDismountAreaActive(lineUp, true) ? 1 : 0;
            default:
                return DismountSoldier(lineUp) ? 1 : 0;
        }
    }
    // -1 says that the text holds none of the words, whereas 0 says that it was a vehicle's text
    // but could not be carried out.
    return -1;
}

int VehicleBase::OnAnimationEvent(CoreObject* sender, const String& text)
{
    const int handled = HandleAnimationText(text);
    // A vehicle text that failed returns its 0 here and is not offered to the actor.
    return handled >= 0 ? handled : Actor::OnAnimationEvent(sender, text);
}

// Reference rewiring.

void VehicleBase::ReplaceReferences(CoreObject* oldObject, CoreObject* newObject)
{
    Actor::ReplaceReferences(oldObject, newObject);
    if (oldObject == nullptr || oldObject == newObject)
    {
        return;
    }
    for (Array<Counted<HumanoidActor>>& list : mLineUps)
    {
        // The last soldier fills the gap and the list shrinks by one. Walking from the end means
        // that the one moved down has already been compared, so none is missed. The order of those
        // left can change: removing A from A, B, C leaves C, B.
        for (int i = list.GetCount() - 1; i >= 0; --i)
        {
            if (static_cast<CoreObject*>(list[i].Get()) == oldObject)
            {
                list[i] = list[list.GetCount() - 1];
                list.RemoveAt(list.GetCount() - 1);
            }
        }
        if (list.IsEmpty())
        {
            list.Clear(true);
        }
    }
    for (MountPoint* mountPoint : mMountPoints)
    {
        if (mountPoint->mAttached.Get() == oldObject)
        {
            // Going through SetAttached takes the vehicle from the old entity and gives it to the
            // new one; a null replacement leaves the mount point empty.
            SetAttached(*mountPoint, newObject);
        }
    }
    if (mCrew.Get() == oldObject)
    {
        mCrew.Reset(newObject);
    }
}

// Crew and checkpoints.

void VehicleBase::SetCrew(CoreObject* crew)
{
    if (mCrew.Get() != crew)
    {
        mCrew.Reset(crew);
    }
}

void VehicleBase::SaveState(CheckpointStream& stream)
{
    Actor::SaveState(stream);
    // A crew that is no StateObject has nothing to record and is saved as 0, like no crew at all.
    StateObject* crewState = mCrew != nullptr ? RttiCast<StateObject>(mCrew.Get()) : nullptr;
    const uint8_t hasCrew = crewState != nullptr ? 1 : 0;
    stream.WriteBytes(&hasCrew, 1);
    if (crewState != nullptr)
    {
        // The record follows its byte directly. LoadState reads actor, byte and crew in this same
        // order, so the two methods must change together.
        crewState->SaveState(stream);
    }
}

void VehicleBase::LoadState(CheckpointStream& stream)
{
    // The actor's part is applied as it is read, and so is the crew's record after it; a spoilt rest puts both back,
    // so the record is taken whole or not at all.
    StateObject* crewState = mCrew != nullptr ? RttiCast<StateObject>(mCrew.Get()) : nullptr;
    // Both copies have to be taken before the first read, because loading overwrites the very
    // state they keep.
    CheckpointStream before;
    Actor::SaveState(before);
    CheckpointStream crewBefore;
    if (crewState != nullptr)
    {
        crewState->SaveState(crewBefore);
    }
    Actor::LoadState(stream);
    if (stream.HasReadFailed())
    {
        return;
    }
    uint8_t hasCrew = 0;
    if (!stream.ReadBytes(&hasCrew, 1))
    {
        (void)stream.FailRead("Corrupt save game, the crew byte of vehicle '%s' is missing", GetName().GetText());
        Actor::LoadState(before);
        return;
    }
    if (hasCrew > 1)
    {
        (void)stream.FailRead("Corrupt save game, vehicle '%s' has crew byte %u", GetName().GetText(),
                              static_cast<unsigned>(hasCrew));
        Actor::LoadState(before);
        return;
    }
    // A save made without a crew also takes away the crew the vehicle holds now; no record follows
    // the byte, so nothing more is read.
    if (hasCrew == 0)
    {
        mCrew = nullptr;
        return;
    }
    if (crewState == nullptr)
    {
        // The crew's record that follows has nobody to read it: the rest of the stream would be out of step.
        (void)stream.FailRead("Corrupt save game, vehicle '%s' has no crew to take the saved crew's state",
                              GetName().GetText());
        Actor::LoadState(before);
        return;
    }
    crewState->LoadState(stream);
    if (stream.HasReadFailed())
    {
        // By now both the actor's part and some of the crew's may have been overwritten, so both
        // are put back from their copies.
        crewState->LoadState(crewBefore);
        Actor::LoadState(before);
    }
}
