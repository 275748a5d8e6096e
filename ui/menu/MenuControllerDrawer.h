#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "core/object/ClassRegistration.h"
#include "render/text/StyledText.h"
#include "render/texture/Texture.h"
#include "ui/screen/FadeTrackSet.h"
#include "ui/screen/MenuScreen.h"
#include "ui/widgets/MenuImage.h"

class PlayerProfile;

// The panel of the controller configuration screen that slides up from the bottom with the grid of the functions a
// button can take: 11 slots in 3 columns of 4 rows (slot s in column s / 4, row s % 4), slot 3 empty. While open, the
// menu keys move its highlight between the slots that hold a function; cross chooses the highlighted one, start keeps
// the captured key's own function. Main thread only, inside the running menu.
class MenuControllerDrawer : public MenuImage
{
    DROVMARK_DECLARE_CLASS(MenuControllerDrawer)

public:
    static constexpr int kSlots = 11;
    static constexpr int kEmptySlot = 3;
    static constexpr int kFirstHighlight = 5;
    static constexpr float kTop = 455.0f;
    static constexpr float kOpenTop = 270.0f;

    MenuControllerDrawer();

    // The stripe texture repeated down the panel, the highlight texture and the slots' rectangles; names, one per
    // slot, the functions' names (empty when there was no profile).
    void Setup(const Array<String>* names, const MenuWidgetStyle& style);
    void Update(int32_t elapsedMs) override;
    void Draw() override;
    bool HasDisappeared() const override { return true; }
    void Show() override {}
    void Hide() override {}

    // Slides up with the highlight on slot 5; the captured key's own slot (-1 when it has none) is what "keep" keeps.
    void Open(int32_t key);
    void Close();
    // The chosen slot's function; -1 before a choice, or when the choice keeps a key that had no slot.
    int32_t GetSelectedFunction() const;
    bool IsOpen() const { return mOpen; }
    bool IsChosen() const { return mChosen; }
    int GetHighlightSlot() const { return mHighlightSlot; }
    int GetOriginalSlot() const { return mOriginalSlot; }
    float GetVerticalPosition() const;

    // The function of a slot (-1 for the empty slot and outside the grid).
    static int32_t GetSlotFunction(int slot);
    // The slot a key can move the highlight to: in the grid and not empty.
    static bool IsSelectable(int slot);
    // Slot 0 to 11's rectangle (the twelfth is never shown).
    static MenuRectF GetSlotRect(int slot);
    // The first slot whose function the profile binds to the key; -1 when none or without a profile.
    static int FindRemapSlotOfKey(PlayerProfile* profile, int32_t key);

private:
    void MoveHighlight(int slot, float seconds);

    FadeTrackSet mTracks;
    Counted<Typeface> mTypeface;
    const Array<String>* mNames = nullptr;
    Counted<Texture> mHighlight;
    int32_t mOriginalSlot = -1;
    int32_t mHighlightSlot = kFirstHighlight;
    bool mOpen = false;
    bool mChosen = false;
    StyledText mSlotText;
};
