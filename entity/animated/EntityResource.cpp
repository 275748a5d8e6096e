/*
 * Loads the description of an animated entity from attributes, makes entities bound to it and
 * hands its meshes and sounds to streaming. MsgInit fills the members first and then completes the
 * model sets' skeletons, since those come from the loaded meshes. Both creation paths go through
 * the class registry and end with an entity that points back here through SetResource. Meshes are
 * held by counted references, whereas the sound list holds bare pointers whose counts this class
 * must keep itself.
 */
#include "entity/animated/EntityResource.h"

#include "anim/skeletal/Skeleton.h"
#include "anim/statemachine/AnimationStateManager.h"
#include "base/math/Matrix.h"
#include "core/object/ClassRegistry.h"
#include "core/object/CountedLists.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/streaming/StreamingRequest.h"
#include "entity/animated/AnimatedEntity.h"
#include "mesh/skinned/SkinnedMeshResource.h"
#include "sound/SoundResource.h"

DROVMARK_DEFINE_CLASS(EntityResource, Resource)
{
    DROVMARK_CLASS_FLAGS(EntityResource::kClassFlags);
    DROVMARK_ATTRIBUTE_DEFAULT("General.Name is identifier", true);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("BaseModel", SkinnedMeshResource, DROVMARK_MEMBER(mBaseModel));
    DROVMARK_RECORD_ARRAY_ATTRIBUTE("Model Sets", ModelSet, ModelSet::kFileWidth, DROVMARK_MEMBER(mModelSets));
    DROVMARK_RECORD_ARRAY_ATTRIBUTE("HitModel", SimplifiedHitModelPart, SimplifiedHitModelPart::kFileWidth,
                                    DROVMARK_MEMBER(mHitModel));
    DROVMARK_RESOURCE_REFERENCE_LIST_ATTRIBUTE("Sounds", SoundResource, DROVMARK_MEMBER(mSounds));
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
}

EntityResource::~EntityResource()
{
    ReleaseAll(mSounds);
}

void EntityResource::ReplaceReferences(CoreObject* oldObject, CoreObject* newObject)
{
    Resource::ReplaceReferences(oldObject, newObject);
    // The base class has already seen the call; a null or unchanged object leaves this class's own
    // references alone.
    if (oldObject == nullptr || oldObject == newObject)
    {
        return;
    }
    if (mBaseModel.Get() != nullptr && static_cast<CoreObject*>(mBaseModel.Get()) == oldObject)
    {
        // A null replacement clears the base model instead of leaving the old one held.
        mBaseModel.Reset(newObject != nullptr ? RttiCast<SkinnedMeshResource>(newObject) : nullptr);
    }
    ReplaceCountedEntries(mSounds, oldObject, newObject != nullptr ? RttiCast<SoundResource>(newObject) : nullptr);
    for (ModelSet& set : mModelSets)
    {
        set.ReplaceReferences(oldObject, newObject);
    }
}

CoreObject* EntityResource::CreateInstance(ObjectDatabase* database, bool addToDatabase)
{
    SendCreateCallback callback(database);
    auto* entity =
        RttiCast<AnimatedEntity>(ClassRegistry::CreateObject(&AnimatedEntity::StaticClassDescriptor, callback));
    if (entity == nullptr)
    {
        return nullptr;
    }
    // Binding comes before the entity joins the database, the reverse of CreateBoundInstance.
    entity->SetResource(this);
    if (addToDatabase && database != nullptr)
    {
        database->AddObject(entity);
    }
    return entity;
}

AnimatedEntity* EntityResource::CreateBoundInstance(ClassDescriptor* instanceClass, ObjectDatabase* database,
                                                    bool addToDatabase)
{
    SendCreateCallback callback(database);
    auto* entity = RttiCast<AnimatedEntity>(ClassRegistry::CreateObject(instanceClass, callback));
    if (entity == nullptr)
    {
        return nullptr;
    }
    // Without a database the entity is still made and bound, just not registered.
    if (addToDatabase && database != nullptr)
    {
        database->AddObject(entity);
    }
    entity->SetResource(this);
    return entity;
}

uint32_t EntityResource::GetMemorySize()
{
    // Capacity is counted, not length, so reserved but unused slots are included. Sounds add only
    // their pointers, not the size of the sound objects.
    return static_cast<uint32_t>(sizeof(*this) + size_t(mModelSets.GetCapacity()) * sizeof(ModelSet) +
                                 size_t(mHitModel.GetCapacity()) * sizeof(SimplifiedHitModelPart) +
                                 size_t(mSounds.GetCapacity()) * sizeof(SoundResource*));
}

void EntityResource::SubmitModels(StreamingRequest* request)
{
    if (request == nullptr)
    {
        return;
    }
    if (mBaseModel.Get() != nullptr)
    {
        request->Submit(mBaseModel.Get());
    }
    for (ModelSet& set : mModelSets)
    {
        set.SubmitToStreaming(request, Matrix4x4::Identity, Box::Unit, 0);
    }
}

void EntityResource::SubmitSounds(StreamingRequest* request)
{
    if (request == nullptr)
    {
        return;
    }
    for (SoundResource* sound : mSounds)
    {
        // The list may contain empty entries, so each one is checked before use, here and in
        // FindSound.
        if (sound != nullptr)
        {
            request->Submit(sound);
        }
    }
}

SoundResource* EntityResource::FindSound(const String& name) const
{
    for (SoundResource* sound : mSounds)
    {
        if (sound != nullptr && sound->GetName().EqualsNoCase(name))
        {
            return sound;
        }
    }
    return nullptr;
}

bool EntityResource::AllModelSetsNamed() const
{
    for (const ModelSet& set : mModelSets)
    {
        if (!set.HasName())
        {
            return false;
        }
    }
    return true;
}

// With base model B, a source using mesh M gives a copy with primary B, extra M and M's skeleton.
// A source using B itself adds no extra, and one without a mesh takes B's skeleton. Without a base
// model the copy keeps the source's own mesh. The answer is true in every case.
bool EntityResource::AddModelSet(const ModelSet& source)
{
    ModelSet copy(source);
    if (mBaseModel.Get() != nullptr)
    {
        copy.mModel = mBaseModel;
        copy.mSkeleton.Reset(mBaseModel->GetSkeleton());
    }
    if (source.mModel.Get() != nullptr)
    {
        if (source.mModel.Get() != copy.mModel.Get())
        {
            copy.mExtraModels.Add(source.mModel);
        }
        // Runs after the base model step so that the source mesh's skeleton replaces the base
        // model's.
        copy.mSkeleton.Reset(source.mModel->GetSkeleton());
    }
    mModelSets.Add(copy);
    return true;
}

void EntityResource::OnInit(MsgInit& message)
{
    // The attributes must come first: they fill the model sets that the linking step walks
    // through.
    ApplyAttributes(message);
    LinkModelSkeletons();
}

void EntityResource::LinkModelSkeletons()
{
    for (ModelSet& set : mModelSets)
    {
        // A skeleton already present is kept, so running this twice is harmless. A set without a
        // mesh is passed over and stays without a skeleton.
        if (set.mSkeleton.Get() == nullptr && set.mModel.Get() != nullptr)
        {
            set.mSkeleton.Reset(set.mModel->GetSkeleton());
        }
    }
}
