#pragma once

#include "base/math/Vector.h"

// The USB headset as the HUD sees it: whether one is there and the drawing of its state icon. Online play installs
// the real one; until then the installed headset is a fake that has no headset and draws nothing. Main thread only.
class HeadSet
{
public:
    virtual ~HeadSet() = default;
    // Whether the headset object exists (a headset is plugged in): the HUD draws its indicator only then.
    virtual bool IsPresent() const = 0;
    // Draws the headset's state icon with its top-left corner at a pixel position of the current view.
    virtual void DrawIndicator(const Vector2& position) = 0;
};

// The headset installed; never null (the fake without a headset by default).
HeadSet& GetHeadSet();
// Installs a headset (null puts the fake back) and answers the one installed before; not owned.
HeadSet* SetHeadSet(HeadSet* headset);
