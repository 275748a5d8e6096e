#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "core/object/ClassRegistration.h"
#include "core/streaming/Resource.h"
#include "entity/animated/ModelSet.h"
#include "entity/animated/SimplifiedHitModelPart.h"

#include <cstdint>

class AnimatedEntity;
class ClassDescriptor;
class MsgInit;
class ObjectDatabase;
class SkinnedMeshResource;
class SoundResource;
struct StreamingRequest;

// The resource that describes one kind of animated entity: the base model every look starts from, its named looks
// (model sets), its coarse hit model and the sounds it plays by name. Designers write these into object files; the
// level makes entities from them. Actor, humanoid, sentry-bot and vehicle resources derive from it. Its names are
// identifiers by default. Main thread only.
class EntityResource : public Resource
{
    DROVMARK_DECLARE_CLASS(EntityResource)

public:
    static constexpr uint32_t kClassFlags = 10;

    EntityResource() = default;
    // The sounds are released, then the hit-model parts and the model sets destroyed, then the base model released.
    ~EntityResource() override;

    // The attribute sweep, then the base model, every sound and every model set; the hit-model parts only through
    // the sweep.
    void ReplaceReferences(CoreObject* oldObject, CoreObject* newObject) override;
    // An animated entity bound to the resource (not yet placed: MsgInit places it), added to the database when asked.
    CoreObject* CreateInstance(ObjectDatabase* database, bool addToDatabase) override;
    // The object and the capacities of its three lists, in bytes.
    uint32_t GetMemorySize() override;
    // The base model, then every model set with the identity transform and the unit box.
    virtual void SubmitModels(StreamingRequest* request);
    virtual void SubmitSounds(StreamingRequest* request);

    // The first sound of the list named so, without regard to case; null when none.
    SoundResource* FindSound(const String& name) const;
    // Every model set has a name (true with none).
    bool AllModelSetsNamed() const;
    // Appends a copy of the source; with a base model the copy's primary mesh is the base model, and a different mesh
    // of the source becomes the copy's extra mesh. The copy's skeleton is the source mesh's.
    bool AddModelSet(const ModelSet& source);
    // Each model set without a skeleton takes its primary mesh's. MsgInit does it; an entity that binds the resource
    // before the resource's own MsgInit (one placed in a level, initialised in the database's order) does it first.
    void LinkModelSkeletons();

    SkinnedMeshResource* GetBaseModel() const { return mBaseModel.Get(); }
    const Array<ModelSet>& GetModelSets() const { return mModelSets; }
    Array<ModelSet>& GetModelSets() { return mModelSets; }
    const Array<SimplifiedHitModelPart>& GetHitModel() const { return mHitModel; }
    const Array<SoundResource*>& GetSounds() const { return mSounds; }

protected:
    // The attributes, then LinkModelSkeletons.
    void OnInit(MsgInit& message);
    // The instance of a derived resource: made of the class through the registry with the database as creation
    // callback, added to the database when asked, then bound to this resource; null when nothing was made.
    AnimatedEntity* CreateBoundInstance(ClassDescriptor* instanceClass, ObjectDatabase* database, bool addToDatabase);

    Counted<SkinnedMeshResource> mBaseModel;
    Array<ModelSet> mModelSets;
    Array<SimplifiedHitModelPart> mHitModel;
    // Bare pointers that hold counted references: the reference-list attribute writes the list by offset, so it and
    // this class count them through CountedLists.h; the destructor gives them back.
    Array<SoundResource*> mSounds;
};
