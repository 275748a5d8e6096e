/*
 * Keeps a clock for a fade and turns it into values. A FadeResource holds the shared data and
 * evaluates its wave functions at a given time, while a FadeInstance owns only a name, a counted
 * reference to the resource and the elapsed time. CreateInstance ties the two together, Advance
 * moves the clock, and ApplyFilter writes the filter's state at that clock into a post-process
 * slot. An instance without a resource counts as finished and shows no filter.
 */
#include "effects/game/Fade.h"

#include "base/system/Report.h"
#include "core/object/AttributeTypes.h"
#include "core/object/ClassRegistry.h"
#include "core/object/CountedLists.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "effects/game/FunctionResource.h"
#include "effects/post/PostProcessPreset.h"
#include "effects/post/PostProcessState.h"

#include <algorithm>
#include <cmath>

DROVMARK_DEFINE_CLASS(FadeResource, Resource)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("Settings");
    DROVMARK_ATTRIBUTE(FloatAttribute, "Duration", DROVMARK_MEMBER_SETTER(mDuration, SetDuration), 1.0f);
    DROVMARK_RESOURCE_REFERENCE_LIST_ATTRIBUTE("Faders", FunctionResource, DROVMARK_MEMBER(mFaders));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("FilterFader", FunctionResource, DROVMARK_MEMBER(mFilterFader));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Filter", PostProcessPreset, DROVMARK_MEMBER(mFilter));
}

FadeResource::FadeResource() = default;

FadeResource::~FadeResource()
{
    // The list holds plain pointers whose counts are kept by hand, so they must be given back
    // here; the Counted members release themselves.
    ReleaseAll(mFaders);
}

void FadeResource::SetDuration(const float& duration, int)
{
    if (!std::isfinite(duration))
    {
        ReportUnder("Fade", "%s: a Duration that is not a finite number (%g) is refused; the fade lasts %g seconds",
                    GetName().GetText(), double(duration), double(mDuration));
        return;
    }
    mDuration = duration;
}

uint32_t FadeResource::GetMemorySize()
{
    return uint32_t(sizeof(*this));
}

CoreObject* FadeResource::CreateInstance(ObjectDatabase* database, bool add)
{
    SendCreateCallback callback(database);
    auto* instance =
        RttiCast<FadeInstance>(ClassRegistry::CreateObject(&FadeInstance::StaticClassDescriptor, callback));
    if (instance == nullptr)
    {
        return nullptr;
    }
    // With no database the instance is still returned, only not added.
    if (add && database != nullptr)
    {
        database->AddObject(instance);
    }
    instance->SetResource(this);
    // SetResource leaves the clock alone, so the start at time 0 comes from this call.
    instance->Reset();
    return instance;
}

float FadeResource::EvaluateFader(int index, float time) const
{
    if (index < 0 || index >= mFaders.GetCount() || mFaders[index] == nullptr)
    {
        return 1.0f;
    }
    return mFaders[index]->Evaluate(time);
}

float FadeResource::EvaluateFilterFader(float time) const
{
    return mFilterFader != nullptr ? mFilterFader->Evaluate(time) : 0.0f;
}

DROVMARK_DEFINE_CLASS(FadeInstance, CoreObject)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Resource", FadeResource, DROVMARK_ACCESSORS(GetResource, SetResource));
}

FadeInstance::FadeInstance() = default;
FadeInstance::~FadeInstance() = default;

String FadeInstance::GetName() const
{
    // Setting an empty name therefore brings the base class's name back.
    return mName.GetLength() != 0 ? mName : CoreObject::GetName();
}

bool FadeInstance::SetName(const String& name)
{
    mName = name;
    return true;
}

void FadeInstance::SetResource(FadeResource* const& resource, int)
{
    mResource = Counted<FadeResource>(resource);
}

void FadeInstance::OnInit(MsgInit&)
{
    Reset();
}

bool FadeInstance::IsFinished() const
{
    // Advance relies on this test: past it the resource is there to read and the duration lies
    // above the time, so the clamp's bounds are in order.
    return mResource == nullptr || mResource->mDuration <= mTime;
}

bool FadeInstance::Advance(float dt)
{
    if (IsFinished())
    {
        return true;
    }
    // A duration below 0 is over already (IsFinished); a NaN step leaves the time where it is.
    const float next = mTime + dt;
    // Only a NaN differs from itself. Stored in mTime, it would make the comparison in IsFinished
    // false from then on.
    if (next == next)
    {
        // With duration 1, time 0.75 and a step of 0.5, 1.25 is clamped to 1 and the call still
        // returns false, so the caller gets one turn at the exact end; the next call returns true.
        mTime = std::clamp(next, 0.0f, mResource->mDuration);
    }
    return false;
}

void FadeInstance::ApplyFilter(PostProcessState& state) const
{
    PostProcessSlot& slot = state.GetSlot(PostProcessState::kSlotFade);
    PostProcessPreset* filter = mResource != nullptr ? mResource->mFilter.Get() : nullptr;
    // Kind, preset and value are set on every call, so nothing stays in the slot from an earlier
    // fade.
    slot.mKind = filter != nullptr ? PostProcessState::kFadeKind : 0;
    if (slot.mPreset.Get() != filter)
    {
        slot.mPreset.Reset(filter);
    }
    slot.mValue = mResource != nullptr ? mResource->EvaluateFilterFader(mTime) : 0.0f;
}
