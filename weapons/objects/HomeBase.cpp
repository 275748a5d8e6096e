/*
 * Places home bases in the world and decides whether a flag can be secured at one. A
 * HomeBaseResource supplies the faction and creates instances that keep a counted reference to it;
 * each instance adds the cylinder's size and a plain pointer to the flag it holds. IsInside only
 * answers a question and records nothing, so a caller that secures or releases a flag has to say
 * so through SetHeldFlag.
 */
#include "weapons/objects/HomeBase.h"

#include "base/math/Matrix.h"
#include "base/system/Report.h"
#include "core/object/ClassRegistry.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "entity/core/EntityFlags.h"
#include "weapons/objects/FlagInstance.h"
#include "weapons/objects/RelationFlagsAttribute.h"

#include <cmath>

DROVMARK_DEFINE_CLASS(HomeBaseResource, Resource)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("Settings");
    DROVMARK_ATTRIBUTE(RelationFlagsAttribute, "Faction", DROVMARK_MEMBER(mFaction), kDefaultFaction);
}

DROVMARK_DEFINE_CLASS(HomeBaseInstance, WorldNode)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Resource", HomeBaseResource, DROVMARK_MEMBER(mResource));
    DROVMARK_ATTRIBUTE(FloatAttribute, "Radius", DROVMARK_MEMBER_SETTER(mRadius, SetRadius), kDefaultRadius);
    DROVMARK_ATTRIBUTE(FloatAttribute, "Height", DROVMARK_MEMBER_SETTER(mHeight, SetHeight), kDefaultHeight);
    DROVMARK_ATTRIBUTE_DEFAULT("General.Name is identifier", true);
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
    DROVMARK_SCRIPT_METHOD(GetFlag, "", "o");
}

namespace
{

bool IsSize(float value)
{
    // Zero counts as a size, leaving a cylinder without width or height; NaN and the infinities
    // fail the first test.
    return std::isfinite(value) && value >= 0.0f;
}

} // namespace

CoreObject* HomeBaseResource::CreateInstance(ObjectDatabase* database, bool addToDatabase)
{
    SendCreateCallback callback(database);
    auto* base =
        RttiCast<HomeBaseInstance>(ClassRegistry::CreateObject(&HomeBaseInstance::StaticClassDescriptor, callback));
    if (base == nullptr)
    {
        return nullptr;
    }
    if (addToDatabase && database != nullptr)
    {
        database->AddObject(base);
    }
    base->SetResource(this);
    return base;
}

HomeBaseInstance::~HomeBaseInstance()
{
    // The flag holds the base by plain pointer too: it must not keep naming a base that is gone.
    if (mHeldFlag != nullptr && mHeldFlag->GetHomeBase() == this)
    {
        // Skipped when the flag already names another base, whose link must outlive this one.
        mHeldFlag->ForgetHomeBase();
    }
}

String HomeBaseInstance::GetName() const
{
    // An empty mName counts as no name, so setting an empty string brings the node's name back.
    return mName.GetLength() != 0 ? mName : WorldNode::GetName();
}

bool HomeBaseInstance::SetName(const String& name)
{
    mName = name;
    return true;
}

uint32_t HomeBaseInstance::GetFaction() const
{
    const HomeBaseResource* resource = mResource.Get();
    return resource != nullptr ? resource->mFaction : HomeBaseResource::kDefaultFaction;
}

void HomeBaseInstance::SetRadius(float radius)
{
    if (!IsSize(radius))
    {
        ReportUnder("Weapons", "The radius %g of home base '%s' is not a size; it stays %g", double(radius),
                    GetName().GetText(), double(mRadius));
        return;
    }
    mRadius = radius;
}

void HomeBaseInstance::SetHeight(float height)
{
    if (!IsSize(height))
    {
        ReportUnder("Weapons", "The height %g of home base '%s' is not a size; it stays %g", double(height),
                    GetName().GetText(), double(mHeight));
        return;
    }
    mHeight = height;
}

CoreObject* HomeBaseInstance::GetFlag() const
{
    return mHeldFlag;
}

bool HomeBaseInstance::IsInside(FlagInstance& flag)
{
    // A base that holds a flag refuses that same flag too, so this cannot tell whether the held
    // one is still in place.
    if (!flag.IsFriendOf(GetFaction()) || mHeldFlag != nullptr)
    {
        return false;
    }
    // Only the node's translation is used: rotating or scaling the node neither tilts nor resizes
    // the cylinder.
    const Vector3 d = flag.GetPosition() - GetWorldTransform().GetTranslation();
    // Both ends belong to the cylinder: at the default height, offsets from -0.2 to 2 pass.
    if (d.z < -kBelowOrigin || d.z > mHeight)
    {
        return false;
    }
    // Squares are compared, which needs no root: with radius 1, an offset of (0.5, 0.5) gives 0.5
    // and is inside, while (1, 1) gives 2 and is not.
    return d.x * d.x + d.y * d.y <= mRadius * mRadius;
}

void HomeBaseInstance::OnInit(MsgInit&)
{
    (void)ReapplyAttributes();
    mHeldFlag = nullptr;
    // The counted reference goes through its own setter again, as every attribute with one does.
    SetResource(mResource.Get());
}
