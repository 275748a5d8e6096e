#pragma once

#include "base/containers/Counted.h"
#include "collision/world/CollisionResource.h"
#include "core/object/CoreStruct.h"

#include <cstdint>

// One part of an entity's coarse hit model: the hit zone the part stands for, its collision shape and its placement
// in the entity's model space (three rotation rows, then the translation row). Object files hold the zone, the shape
// reference and the twelve placement words as raw 32-bit words. The animated entity decides how the parts are used in
// hit tests. Main thread only.
class SimplifiedHitModelPart : public CoreStruct
{
    DROVMARK_DECLARE_DERIVED_TYPE_RECORD(SimplifiedHitModelPart)

public:
    static constexpr int kPlacementWords = 12;
    // The part's width in object files: zone, shape reference, placement.
    static constexpr uint32_t kFileWidth = 4 + 4 + kPlacementWords * 4;

    SimplifiedHitModelPart() = default;
    // The shape is shared (one more reference); zone and placement are copied.
    SimplifiedHitModelPart(const SimplifiedHitModelPart& other);
    SimplifiedHitModelPart& operator=(const SimplifiedHitModelPart& other);
    ~SimplifiedHitModelPart() override;

    // Equal zones, the same shape and the twelve placement words equal bit for bit.
    bool operator==(const SimplifiedHitModelPart& other) const;

    void ReadBinary(CoreStreamReader& reader) override;
    // "zone|shape|w0 ... w11": the shape by its path name, the placement as twelve numbers.
    bool FromText(const String& text) override;
    bool ToText(String& text) const override;
    void ReplaceReferences(CoreObject* oldObject, CoreObject* newObject) override;
    void CollectReferences(Array<CoreObject*>& list) override;

    int32_t mZone = 0;
    Counted<CollisionResource> mShape;
    float mPlacement[kPlacementWords] = {};
};
