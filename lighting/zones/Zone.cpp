/*
 * Registers a zone's attributes and keeps its meshes in two lists, plain pointers for readers and
 * counted references that keep the meshes alive; SetStaticMeshes, which the StaticMeshes attribute
 * also names as its setter, brings the two into step.
 */
#include "lighting/zones/Zone.h"

#include "core/object/AttributeTypes.h"
#include "mesh/drawable/DrawableObject.h"

#include <utility>

DROVMARK_DEFINE_CLASS(Zone, CoreObject)
{
    DROVMARK_BASE(KdTreeObject);
    DROVMARK_CLASS_FLAGS(Zone::kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("Zone Description");
    DROVMARK_INT_ATTRIBUTE("ZoneID", mZoneId, -1);
    DROVMARK_OBJECT_REFERENCE_LIST_ATTRIBUTE("StaticMeshes", CoreObject,
                                             DROVMARK_MEMBER_SETTER(mStaticMeshes, SetStaticMeshes));
    DROVMARK_ATTRIBUTE(BoxAttribute, "Boundingbox", DROVMARK_MEMBER(mBounds), Box::Empty);
    DROVMARK_ATTRIBUTE(StringAttribute, "Filename", DROVMARK_MEMBER(mFileName), String());
}

Zone::~Zone() = default;

String Zone::GetName() const
{
    return mOwnName.GetLength() == 0 ? CoreObject::GetName() : mOwnName;
}

bool Zone::SetName(const String& name)
{
    mOwnName = name;
    return true;
}

void Zone::SetStaticMeshes(const Array<CoreObject*>& meshes, int)
{
    // The new list may share meshes with the old one: take the new references first.
    Array<Counted<CoreObject>> held;
    held.Reserve(meshes.GetCount());
    for (CoreObject* mesh : meshes)
    {
        held.Add(Counted<CoreObject>(mesh));
    }
    mHeldMeshes = std::move(held);
    // For the zone's own list the pointers are already in place, and only the references needed
    // renewing.
    if (&meshes != &mStaticMeshes)
    {
        mStaticMeshes.Assign(meshes);
    }
}

DrawableObject* Zone::GetMeshDrawable(int index) const
{
    // The index is not checked here; it has to lie within the mesh list.
    return RttiCast<DrawableObject>(mStaticMeshes[index]);
}
