/*
 * Describes a weapon to the attribute system, manages the references it holds and submits its
 * resources for streaming. The fire mode lists are filled by attributes and hold raw counted
 * pointers, while the two model sets are attached later through the setters and count themselves.
 * That split explains why the destructor, CollectReferences and ReplaceReferences treat the two
 * groups differently.
 */
#include "weapons/WeaponResource.h"

#include "core/object/CountedLists.h"
#include "core/streaming/StreamingRequest.h"
#include "weapons/WeaponFunctionResource.h"

DROVMARK_DEFINE_CLASS(WeaponResource, Resource)
{
    DROVMARK_CLASS_FLAGS(WeaponResource::kClassFlags);
    DROVMARK_ATTRIBUTE_DEFAULT("General.Name is identifier", true);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_RESOURCE_REFERENCE_LIST_ATTRIBUTE("Functions", WeaponFunctionResource, DROVMARK_MEMBER(mFunctions));
    DROVMARK_RESOURCE_REFERENCE_LIST_ATTRIBUTE("Functions for Corwell", WeaponFunctionResource,
                                               DROVMARK_MEMBER(mCorwellFunctions));
    DROVMARK_RESOURCE_REFERENCE_LIST_ATTRIBUTE("Functions for Kovra", WeaponFunctionResource,
                                               DROVMARK_MEMBER(mKovraFunctions));
    DROVMARK_ATTRIBUTE_CATEGORY("CloseCombat");
    DROVMARK_FLOAT_ATTRIBUTE("Damage", mCloseCombatDamage, 40.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Range", mCloseCombatRange, 1.8f);
}

WeaponResource::~WeaponResource()
{
    // The arrays hold plain pointers, so their references must be released by hand. The model sets
    // need no line here because Counted gives them back when the members are destroyed.
    ReleaseAll(mFunctions);
    ReleaseAll(mCorwellFunctions);
    ReleaseAll(mKovraFunctions);
}

CoreObject* WeaponResource::CreateInstance(ObjectDatabase*, bool)
{
    return nullptr;
}

uint32_t WeaponResource::GetMemorySize()
{
    const size_t references = size_t(mFunctions.GetCapacity()) + size_t(mCorwellFunctions.GetCapacity()) +
                              size_t(mKovraFunctions.GetCapacity());
    return static_cast<uint32_t>(sizeof(*this) + references * sizeof(WeaponFunctionResource*));
}

void WeaponResource::CollectReferences(Array<CoreObject*>& objects)
{
    Resource::CollectReferences(objects);
    // The model sets are no attributes, so they are added by hand after the base class has run.
    // Either entry may be null, as a weapon can lack a set.
    objects.Add(mFirstPersonModelSet.Get());
    objects.Add(mThirdPersonModelSet.Get());
}

void WeaponResource::ReplaceReferences(CoreObject* oldObject, CoreObject* newObject)
{
    Resource::ReplaceReferences(oldObject, newObject);
    if (oldObject == nullptr || oldObject == newObject)
    {
        return;
    }
    // A replacement that is null or of another class gives null here, and a slot that held the old
    // object is then emptied.
    auto* newSet = newObject != nullptr ? RttiCast<WeaponModelSetResource>(newObject) : nullptr;
    // Both slots are compared, since the same set may sit in each.
    for (Counted<WeaponModelSetResource>* set : {&mFirstPersonModelSet, &mThirdPersonModelSet})
    {
        if (set->Get() != nullptr && static_cast<CoreObject*>(set->Get()) == oldObject)
        {
            set->Reset(newSet);
        }
    }
}

void WeaponResource::SubmitStreaming(StreamingRequest* request, const Matrix4x4& transform, const Box& bounds,
                                     bool firstPerson, bool thirdPerson)
{
    // The two view flags are independent, so a call with both set streams both model sets.
    if (firstPerson && mFirstPersonModelSet != nullptr)
    {
        mFirstPersonModelSet->SubmitStreaming(request, transform, bounds);
    }
    if (thirdPerson && mThirdPersonModelSet != nullptr)
    {
        mThirdPersonModelSet->SubmitStreaming(request, transform, bounds);
    }
    auto submit = [&](const Array<WeaponFunctionResource*>& list)
    {
        // The lists may contain null entries, which are passed over.
        for (WeaponFunctionResource* function : list)
        {
            if (function != nullptr)
            {
                function->SubmitStreaming(request, firstPerson);
            }
        }
    };
    submit(mFunctions);
    if (firstPerson)
    {
        submit(mKovraFunctions);
        submit(mCorwellFunctions);
    }
}

int32_t WeaponResource::GetWeaponType() const
{
    // Only the first entry decides: a null there gives 0 even when later fire modes exist.
    if (mFunctions.IsEmpty() || mFunctions[0] == nullptr)
    {
        return 0;
    }
    return mFunctions[0]->mWeaponType;
}

void WeaponResource::SetFirstPersonModelSet(WeaponModelSetResource* set)
{
    // Setting the set already held leaves its reference count alone.
    if (mFirstPersonModelSet.Get() != set)
    {
        mFirstPersonModelSet.Reset(set);
    }
}

void WeaponResource::SetThirdPersonModelSet(WeaponModelSetResource* set)
{
    if (mThirdPersonModelSet.Get() != set)
    {
        mThirdPersonModelSet.Reset(set);
    }
}
