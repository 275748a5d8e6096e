/*
 * Registers the abstract shape base with its bounds and group attributes, and supplies the empty
 * streaming hook and the bounded material counter.
 */
#include "collision/world/CollisionResource.h"

#include "base/math/Matrix.h"
#include "core/object/AttributeTypes.h"

DROVMARK_DEFINE_ABSTRACT_CLASS(CollisionResource, Resource)
{
    DROVMARK_BASE(CollisionInterface);
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_ATTRIBUTE(BoxAttribute, "LocalBounds", DROVMARK_MEMBER(mLocalBounds), Box::Infinite);
    DROVMARK_ATTRIBUTE(UIntAttribute, "CollisionGroup", DROVMARK_MEMBER(mGroup), CollisionInterface::kDefaultGroup);
}

CollisionResource::~CollisionResource() = default;

void CollisionResource::SubmitStreaming(StreamingRequest&, const Matrix4x4&) {}

// With count 4, type 3 adds to counters[3] and type 4 is skipped; a null array counts nothing.
void CollisionResource::CountOneMaterial(uint16_t type, uint32_t* counters, int count)
{
    if (counters != nullptr && static_cast<int>(type) < count)
    {
        ++counters[type];
    }
}
