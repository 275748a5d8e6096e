/*
 * Registers the editable settings of a dismount area and builds placed areas from them.
 * CreateInstance makes the object, hands it this resource and starts it with MsgInit, while
 * CollectResources submits the two model sets to streaming. The attribute defaults repeat the
 * member initialisers in the header, so the two must be changed together.
 */
#include "level/use/DismountAreaResource.h"

#include "anim/skeletal/Skeleton.h"
#include "anim/statemachine/AnimationStateManager.h"
#include "base/math/Box.h"
#include "base/math/Matrix.h"
#include "core/object/AttributeTypes.h"
#include "core/object/ClassRegistry.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "level/use/DismountAreaInstance.h"
#include "mesh/skinned/SkinnedMeshResource.h"

namespace
{

using ModelSetAttribute = StructureAttribute<ModelSet, ModelSet::kFileWidth>;

} // namespace

DROVMARK_DEFINE_CLASS(DismountAreaResource, Resource)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("Settings");
    DROVMARK_ATTRIBUTE(ModelSetAttribute, "Soldier ModelSet", DROVMARK_MEMBER(mSoldierModelSet), ModelSet());
    DROVMARK_ATTRIBUTE(ModelSetAttribute, "Area ModelSet", DROVMARK_MEMBER(mAreaModelSet), ModelSet());
    DROVMARK_FLOAT_ATTRIBUTE("Dismount length", mDismountLength, kDefaultDismountLength);
    DROVMARK_BOOL_ATTRIBUTE("Allow turn", mAllowTurn, false);
    DROVMARK_BOOL_ATTRIBUTE("Teleport soldier", mTeleportSoldier, false);
    DROVMARK_BOOL_ATTRIBUTE("Active by default", mActiveByDefault, true);
    DROVMARK_BOOL_ATTRIBUTE("Allow damage", mAllowDamage, true);
}

DismountAreaResource::~DismountAreaResource() = default;

CoreObject* DismountAreaResource::CreateInstance(ObjectDatabase* database, bool addToDatabase)
{
    SendCreateCallback callback(database);
    auto* area = RttiCast<DismountAreaInstance>(
        ClassRegistry::CreateObject(&DismountAreaInstance::StaticClassDescriptor, callback));
    if (area == nullptr)
    {
        return nullptr;
    }
    if (addToDatabase && database != nullptr)
    {
        database->AddObject(area);
    }
    // The resource goes in before MsgInit is sent, so the area's init handling can already read
    // it. With a null database the area is still created and initialised, just not added anywhere.
    area->SetResource(this);
    MsgInit init(nullptr, database);
    (void)area->SendMessage(init);
    return area;
}

void DismountAreaResource::CollectResources(StreamingRequest* request)
{
    for (ModelSet* entry : {&mAreaModelSet, &mSoldierModelSet})
    {
        // An entry with only a model, or only a state machine, is passed over rather than
        // submitted half filled.
        if (IsComplete(*entry))
        {
            entry->SubmitToStreaming(request, Matrix4x4::Identity, Box::Unit, 0);
        }
    }
}
