/*
 * Supplies the default behaviour of drawables and the text names of the sort modes. A class that
 * draws must provide its bounds, its render state and Draw; the base builds a single record from
 * them and counts as visible at any distance. The state setters all pass through ChangeState or
 * ChangeBit, which end in the class's own SetRenderState.
 */
#include "mesh/drawable/DrawableObject.h"

DROVMARK_DEFINE_TYPE_RECORD(DrawableObject, true) {}

DrawableObject::~DrawableObject() = default;

void DrawableObject::AddToDrawList(RenderView*, Array<DrawRecord>& records)
{
    DrawRecord record;
    record.mDrawable = this;
    records.Add(record);
    // The bounds are written straight into the stored entry, so this must follow the Add.
    GetBounds(records.GetLast().mBounds);
}

void DrawableObject::DrawForShadow(RenderView*) {}

void DrawableObject::Prefetch(StreamingRequest*) {}

bool DrawableObject::IsInVisibleRange(const Vector3&)
{
    return true;
}

bool DrawableObject::IsVisible() const
{
    return true;
}

bool DrawableObject::ChangeState(bool (DrawableRenderState::*change)(int32_t), int32_t value)
{
    // The state is handed out as const, so the change is made on a copy and reaches the drawable
    // only through SetRenderState, which may refuse it. GetRenderState must not return null here.
    DrawableRenderState state = *GetRenderState();
    (state.*change)(value);
    return SetRenderState(state);
}

bool DrawableObject::ChangeBit(uint32_t bit, bool on)
{
    DrawableRenderState state = *GetRenderState();
    state.SetBit(bit, on);
    return SetRenderState(state);
}

bool DrawableObject::SetSortOrder(int32_t order)
{
    return ChangeState(&DrawableRenderState::SetSortOrder, order);
}

bool DrawableObject::SetSortMode(int32_t mode)
{
    return ChangeState(&DrawableRenderState::SetSortMode, mode);
}

bool DrawableObject::SetPrelit(bool on)
{
    return ChangeBit(DrawableRenderState::kPrelit, on);
}

// This setter and the next three are named by number, but the flags they write tell their effect:
// casting dynamic shadows, casting static shadows, receiving dynamic shadows and an unusable
// material.
bool DrawableObject::SetStateBit7(bool on)
{
    return ChangeBit(DrawableRenderState::kCastDynamicShadows, on);
}

bool DrawableObject::SetStateBit8(bool on)
{
    return ChangeBit(DrawableRenderState::kCastStaticShadows, on);
}

bool DrawableObject::SetStateBit9(bool on)
{
    return ChangeBit(DrawableRenderState::kReceivesDynamicShadows, on);
}

bool DrawableObject::SetStateBit10(bool on)
{
    return ChangeBit(DrawableRenderState::kMaterialUnusable, on);
}

namespace
{
// In the order the text is compared with them.
struct SortModeName
{
    const char* mText;
    int32_t mMode;
};
// One table serves both directions, so a new mode needs a single row. Reading "backtofront" gives
// kSortBackToFront, which is written back as "BackToFront".
constexpr SortModeName kSortModeNames[] = {
    {"FrontToBack", DrawableRenderState::kSortFrontToBack},
    {"BackToFront", DrawableRenderState::kSortBackToFront},
    {"Off", DrawableRenderState::kSortOff},
};
} // namespace

bool SortModeFromText(const String& text, int32_t& mode)
{
    for (const SortModeName& name : kSortModeNames)
    {
        if (text.EqualsNoCase(name.mText))
        {
            mode = name.mMode;
            return true;
        }
    }
    return false;
}

bool SortModeToText(int32_t mode, String& text)
{
    for (const SortModeName& name : kSortModeNames)
    {
        if (name.mMode == mode)
        {
            text = name.mText;
            return true;
        }
    }
    return false;
}
