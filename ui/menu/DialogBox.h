#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "base/system/PadReading.h"
#include "ui/screen/FadeTrackSet.h"
#include "ui/screen/MenuScreen.h"
#include "ui/screen/ScreenRectangle.h"
#include "ui/text/AnimatedStyledText.h"

#include <cstdint>
#include <memory>
#include <vector>

class Typeface;

// The one modal message panel: a header, a wrapped body and a footer row of controls, each a pad button picture and
// a label. It opens and closes with fixed keyframed animations and reports the key of the control the player chose.
// Its typeface and texture are the game system's "DialogBox" objects. The owner calls Update and HandleInput once a
// frame and Draw after the page; the fade clock starts at 0 with the box, so the first Update opens it. Main thread
// only.
class DialogBox : public ScreenRectangle
{
public:
    // Fade tracks.
    static constexpr int kTrackBackground = 0;
    static constexpr int kTrackWidth = 1;
    static constexpr int kTrackHeight = 2;
    static constexpr int kTrackHeader = 3;
    static constexpr int kTrackBody = 4;
    static constexpr int kTrackFooter = 5;
    static constexpr int kTrackTop = 6;
    static constexpr int kTrackBottom = 7;
    static constexpr int kTrackFirstBump = 10;
    // Events.
    static constexpr int kEventOpened = 0;
    static constexpr int kEventClosing = 1;
    static constexpr int kEventClosed = 2;
    // mResult while nothing was chosen.
    static constexpr int32_t kNoResult = -2;
    static constexpr float kBodyWrapWidth = 340.0f;

    struct DialogControl
    {
        AnimatedStyledText mControlText;
        int32_t mKeyCode = -1;
    };

    DialogBox();
    ~DialogBox() override;
    DialogBox(const DialogBox&) = delete;
    DialogBox& operator=(const DialogBox&) = delete;

    void SetHeader(const String& header);
    void SetText(const String& text);
    void AddControl(int32_t keyCode, const String& label);
    void RemoveControl(int32_t keyCode);
    void ClearControls();
    int GetControlCount() const { return int(mControls.size()); }
    const DialogControl& GetControl(int index) const { return *mControls[size_t(index)]; }
    bool IsOpened() const;
    void Update(float dt);
    // The first pad's reading.
    void HandleInput(const PadReading& pad);
    void Draw();
    void StartOpenAnimation();
    void StartCloseAnimation();
    void AnimateResize();
    // The box's rectangle from its texts when it sizes itself, else mBoxRect.
    MenuRectF GetTargetRect();
    // The auto-sized box for a header and a body of those layout heights.
    static MenuRectF GetAutoSizedRect(bool hasHeader, float headerHeight, float bodyHeight);

    FadeTrackSet mFades;
    bool mWaitForClose = true;
    bool mDone = false;
    MenuRectF mBoxRect;
    bool mAutoSize = true;
    bool mBlurBackground = true;
    int32_t mDefaultResult = kNoResult;
    int32_t mResult = kNoResult;
    float mAutoCloseTime = -1.0f;
    AnimatedStyledText mHeader;
    AnimatedStyledText mBody;
    std::vector<std::unique_ptr<DialogControl>> mControls;
    bool mKeyHeldAtOpen = false;
    // The game system's "DialogBox" typeface when the box was made; the texts set later use it.
    Counted<Typeface> mTypeface;

private:
    void Open();
    void SetUpText(AnimatedStyledText& text, const char* style, const String& content);
    void Bump(int control);
    // The header's text rectangle of the box in menu coordinates.
    TextRect HeaderRect() const;
    bool mHasHeader = false;
};
