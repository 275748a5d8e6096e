#pragma once

#include "core/object/ClassRegistration.h"
#include "ui/widgets/MenuText.h"

#include <cstdint>

struct PadReading;

// A text widget that, once chosen, lets the player move the whole picture on the television with the d-pad or the
// left stick while a frame marks the screen's edges; cross keeps the new place, triangle puts the old one back. It
// holds the menu manager's input focus from Activate until the frame has faded and every key is released. The cross
// that chose it is ignored until it is let go. The offset stays within 100 units across and 32 down of the video
// mode's default. Main thread only.
class MenuCenterScreen : public MenuText
{
    DROVMARK_DECLARE_CLASS(MenuCenterScreen)

public:
    void Draw() override;
    void Activate() override;
    // One pad reading while the widget has the input focus; true when it gave the focus back, and the manager's own
    // pad handling then reads the same reading.
    bool HandlePad(const PadReading& reading);

    uint8_t GetOverlayAlpha() const { return mOverlayAlpha; }
    bool IsAdjusting() const { return mAdjusting; }

private:
    float mSavedOffset[2] = {0.0f, 0.0f};
    uint8_t mOverlayAlpha = 0;
    bool mAdjusting = false;
    bool mArmed = false;
    bool mFinished = false;
};
