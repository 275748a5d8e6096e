/*
 * Publishes a mesh's drawing settings as named attributes. Sorting, prelighting and shadow
 * settings pass through accessors because their values live in mRenderState, while the lightmap
 * factor and the visible distance are bound directly to members. The setters ignore the reason
 * argument, so a default and a later edit reach the render state in the same way.
 */
#include "mesh/drawable/MeshResource.h"

#include "core/object/MsgBase.h"
#include "render/material/Material.h"

DROVMARK_DEFINE_ABSTRACT_CLASS(MeshResource, Resource)
{
    DROVMARK_BASE(DrawableObjectResource);
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("Sorting");
    DROVMARK_ATTRIBUTE(SortOrderAttribute, "Sort Order",
                       DROVMARK_ACCESSORS(GetSortOrderAttribute, SetSortOrderAttribute),
                       static_cast<int32_t>(DrawableRenderState::kDefaultSortOrder));
    // The mode is held as an integer; the two conversion functions translate between it and its
    // text form.
    DROVMARK_ENUM_ATTRIBUTE("Sort Mode", DROVMARK_ACCESSORS(GetSortModeAttribute, SetSortModeAttribute), "SRTM",
                            DrawableRenderState::kSortOff, SortModeFromText, SortModeToText);
    DROVMARK_ATTRIBUTE_CATEGORY("Lighting");
    DROVMARK_ATTRIBUTE(BoolAttribute, "Prelit", DROVMARK_ACCESSORS(GetPrelitAttribute, SetPrelitAttribute), false);
    DROVMARK_ATTRIBUTE(BoolAttribute, "Cast Static Shadows",
                       DROVMARK_ACCESSORS(GetCastStaticShadowsAttribute, SetCastStaticShadowsAttribute), false);
    DROVMARK_ATTRIBUTE(BoolAttribute, "Cast Dynamic Shadows",
                       DROVMARK_ACCESSORS(GetCastDynamicShadowsAttribute, SetCastDynamicShadowsAttribute), false);
    DROVMARK_ATTRIBUTE(BoolAttribute, "Receives Dynamic Shadows",
                       DROVMARK_ACCESSORS(GetReceivesDynamicShadowsAttribute, SetReceivesDynamicShadowsAttribute),
                       false);
    // This default repeats the member's initialiser in the header, so a change to one needs the
    // same change to the other.
    DROVMARK_FLOAT_ATTRIBUTE("Lightmap Density Factor", mLightmapDensityFactor, 1.0f);
    DROVMARK_ATTRIBUTE_CATEGORY("Visibility");
    // The default is the -1 sentinel, not a distance, so readers must test for it before
    // comparing.
    DROVMARK_FLOAT_ATTRIBUTE("Maximum visible distance", mMaximumVisibleDistance, kUnlimitedDistance);
    // Meshes take their loading and set-up before the materials they name (the material layer sits below this one,
    // so the order is entered from here).
    DROVMARK_RELATION_BEFORE(MsgPostLoad, Material);
    DROVMARK_RELATION_BEFORE(MsgInit, Material);
}

MeshResource::~MeshResource() = default;

// Leaves the list as it was, without clearing it, so a caller can gather materials from several
// resources into one array.
void MeshResource::CollectMaterials(Array<Material*>&) {}

void MeshResource::SetSortOrderAttribute(const int32_t& order, int)
{
    mRenderState.SetSortOrder(order);
}

void MeshResource::SetSortModeAttribute(const int32_t& mode, int)
{
    mRenderState.SetSortMode(mode);
}

void MeshResource::SetPrelitAttribute(const bool& on, int)
{
    mRenderState.SetPrelit(on);
}

void MeshResource::SetCastStaticShadowsAttribute(const bool& on, int)
{
    mRenderState.SetCastStaticShadows(on);
}

void MeshResource::SetCastDynamicShadowsAttribute(const bool& on, int)
{
    mRenderState.SetCastDynamicShadows(on);
}

void MeshResource::SetReceivesDynamicShadowsAttribute(const bool& on, int)
{
    mRenderState.SetReceivesDynamicShadows(on);
}

// Reports success for every text, so the stored value is whatever ToInt yields.
bool SortOrderAttributeTraits::Parse(const String& text, int32_t& value)
{
    value = text.ToInt();
    return true;
}

bool SortOrderAttributeTraits::Print(const int32_t& value, String& text)
{
    // The cast matches the %u format; an order of -1 is written as 4294967295.
    text.Format("%u", static_cast<uint32_t>(value));
    return true;
}
