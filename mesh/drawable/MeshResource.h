#pragma once

#include "base/containers/Array.h"
#include "base/math/Box.h"
#include "core/object/AttributeTypes.h"
#include "core/object/ClassRegistration.h"
#include "core/streaming/Resource.h"
#include "mesh/drawable/DrawableObjectResource.h"

#include <cstdint>

class Material;

// The abstract base of the mesh resources (static, skinned, multi-part and level-of-detail meshes): a resource whose
// geometry draws from a world matrix, with the designer's drawing settings: sorting, prelighting, shadow
// participation (all in its render state), a lightmap density factor and the largest distance at which it is seen.
// Shared level data, main thread only.
class MeshResource : public Resource, public DrawableObjectResource
{
    DROVMARK_DECLARE_CLASS(MeshResource)

public:
    static constexpr uint32_t kClassFlags = 4;
    // The maximum visible distance that means "unlimited".
    static constexpr float kUnlimitedDistance = -1.0f;

    MeshResource() = default;
    ~MeshResource() override;

    // The bounds in model space.
    virtual const Box* GetLocalBounds() = 0;
    // Adds the resource's materials to the list; nothing here.
    virtual void CollectMaterials(Array<Material*>& materials);

    float GetLightmapDensityFactor() const { return mLightmapDensityFactor; }
    float GetMaximumVisibleDistance() const { return mMaximumVisibleDistance; }

    // The accessors of the designer attributes kept in the render state.
    int32_t GetSortOrderAttribute() const { return static_cast<int32_t>(mRenderState.GetSortOrder()); }
    void SetSortOrderAttribute(const int32_t& order, int reason);
    int32_t GetSortModeAttribute() const { return static_cast<int32_t>(mRenderState.GetSortMode()); }
    void SetSortModeAttribute(const int32_t& mode, int reason);
    bool GetPrelitAttribute() const { return mRenderState.IsSet(DrawableRenderState::kPrelit); }
    void SetPrelitAttribute(const bool& on, int reason);
    bool GetCastStaticShadowsAttribute() const { return mRenderState.IsSet(DrawableRenderState::kCastStaticShadows); }
    void SetCastStaticShadowsAttribute(const bool& on, int reason);
    bool GetCastDynamicShadowsAttribute() const { return mRenderState.IsSet(DrawableRenderState::kCastDynamicShadows); }
    void SetCastDynamicShadowsAttribute(const bool& on, int reason);
    bool GetReceivesDynamicShadowsAttribute() const
    {
        return mRenderState.IsSet(DrawableRenderState::kReceivesDynamicShadows);
    }
    void SetReceivesDynamicShadowsAttribute(const bool& on, int reason);

protected:
    float mLightmapDensityFactor = 1.0f;
    float mMaximumVisibleDistance = kUnlimitedDistance;
};

// The "Sort Order" attribute's value: a number read as the text's integer and written unsigned.
struct SortOrderAttributeTraits
{
    using ValueType = int32_t;
    static constexpr uint32_t kTypeCode = MakeTypeCode("SRTO");
    static constexpr uint32_t kBinaryForm = MakeBinaryForm(4, 4);
    [[nodiscard]] static bool Parse(const String& text, int32_t& value);
    static bool Print(const int32_t& value, String& text);
};
using SortOrderAttribute = TypedAttribute<SortOrderAttributeTraits>;
