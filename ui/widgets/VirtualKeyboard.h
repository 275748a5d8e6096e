#pragma once

#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "base/system/PadReading.h"
#include "render/text/StyledText.h"
#include "render/text/Typeface.h"
#include "render/texture/Texture.h"
#include "ui/screen/FadeTrackSet.h"
#include "ui/screen/ScreenRectangle.h"
#include "ui/text/AnimatedStyledText.h"

#include <cstdint>

class KeyboardDevice;

// The modal on-screen keyboard in the lower part of the screen: the left stick (or the d-pad) picks one of eight
// groups of four characters around a 3 x 3 grid, the face buttons pick a character of the group, R1 and R2 switch to
// capitals and to numbers and symbols, L1 adds a space and L2 cycles the last character's accents; the centre of the
// grid offers enter, cancel, space and backspace. A USB keyboard types too. The input mode and the sales region decide
// which characters a name may hold. Texts are Windows-1252. The owner opens it, feeds it the pad and the keyboard and
// steps it each frame until it is accepted or cancelled. Main thread only.
class VirtualKeyboard : public ScreenRectangle
{
public:
    enum State
    {
        kWaitingForRelease = 0,
        kEntering = 1,
        kEnterChosen = 2,
        kAccepted = 3,
        kCancelChosen = 4,
        kCancelled = 5,
    };
    static constexpr int kCentre = 8;
    static constexpr int kNoLimit = 2147483647;

    struct Cell
    {
        int mGroup = kCentre;
        float mRect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        float mWeight = 0.0f;
        bool mSelected = false;
    };

    VirtualKeyboard();

    // The typeface is the game system's "DialogBox"; the fallback stands in where the system has none.
    void Open(Typeface* fallback = nullptr);
    // The USB keyboard's events of this frame (none without a keyboard), then the pad state.
    void HandleInput(const PadReading& pad, KeyboardDevice* keyboard);
    void Update(float seconds);
    void Draw();
    bool AddChar(uint8_t c);
    bool Backspace();
    bool IsCharAllowed(uint8_t c) const;
    int GetMaxLength() const;

    void SetDescription(const String& text);
    void SetText(const String& text) { mEditText = text; }
    void SetInputMode(int mode) { mInputMode = mode; }
    void SetMaxLength(int length) { mMaxLength = length; }
    bool IsDone() const { return mState == kAccepted || mState == kCancelled; }

    // The character of the table (0 for an empty place or an index outside it).
    static uint8_t GetTableChar(int group, int index, int charSet);
    // What the accent cycle would make of the text's last character; the character itself when nothing changes.
    uint8_t GetNextAccent() const;
    // The region the name rules follow: the application's (1 Europe, 2 America).
    static int GetRegion();
    // Tests and the fuzzer set the region; -1 follows the application's again.
    static void SetRegionOverride(int region) { sRegionOverride = region; }

    Cell mCells[9];
    String mEditText;
    // Channel 0 pulses the input line's last character, 200 + c the character c in its cell.
    FadeTrackSet mFade;
    StyledText mDescriptionText;
    StyledText mInputText;
    int mState = kWaitingForRelease;
    int mInputMode = 0;
    int mCharSet = 0;
    int mGroup = kCentre;
    int mMaxLength = kNoLimit;
    float mStickAngle = 0.0f;
    float mStickMagnitude = 0.0f;
    PadReading mPadState = {};
    PadReading mPreviousPadState = {};
    bool mFirstFrameDone = false;
    float mCursorX = kNoWrapWidth;
    Counted<Texture> mKeyboardTexture;
    Counted<Typeface> mTypeface;
    AnimatedStyledText mHints[4][2];
    bool mHintEnabled[4][2] = {};
    float mHintBrightness[4][2] = {};
    // Left, top, right, bottom in menu units.
    float mPanel[4] = {0.0f, 240.0f, 512.0f, 448.0f};

private:
    bool IsHeld(const PadReading& pad, int key) const;
    bool IsPressed(int key) const;
    void StepStick();
    void CycleAccent();
    void UpdateHints();
    void DrawInputLine(const Colour& white);
    void DrawGrid();
    void DrawCell(const Cell& cell);
    void DrawPulsed(StyledText& text, int channel, float x, float y, Colour colour);

    StyledText mCellText;
    static int sRegionOverride;
};
