/*
 * Slides a tutorial hint box in from above the view, holds it, slides it back out, and rings the
 * pad button that the hint is about. DrawTutorialHint does a frame's work: it takes a request from
 * mHudState through QueueHint, advances the front queue entry by the time step, and draws it. The
 * queue holds at most the shown hint and one waiting. The text is laid out again when
 * mHintTextChanged is set, which happens when the front entry changes. SetUpTutorial has to run
 * before that, as it gives the batch its texture and the text its parser.
 */
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "entity/view/HudState.h"
#include "game/profile/PlayerProfile.h"
#include "game/text/QJLocalizer.h"
#include "render/text/Typeface.h"
#include "render/texture/Texture.h"
#include "ui/hud/PlayerHud.h"
#include "ui/menu/ZORMenu.h"
#include "ui/screen/MenuScreen.h"
#include "ui/text/GameStyledTextParser.h"

#include <cmath>

namespace
{
// HintQueueEntry::mHint indexes the table directly, so the order of the rows must stay. A
// kHintCount larger than the list would leave zeroed rows with a null mText.
struct HintRow
{
    int mFunction; // -1: no button
    const char* mText;
};

// The tutorial's hints by number: the controller function whose button the box highlights, and the text.
constexpr HintRow kHints[PlayerHud::kHintCount] = {
    {6, "$Tutorial.Fire primary weapon"},
    {13, "$Tutorial.Crouch"},
    {12, "$Tutorial.Reload weapon"},
    {14, "$Tutorial.Zoom weapon"},
    {2, "$Tutorial.Look around"},
    {0, "$Tutorial.Walk around"},
    {7, "$Tutorial.Secondary fire"},
    {5, "$Tutorial.Sprint"},
    {-1, "$Tutorial.Stamina"},
    {8, "$Tutorial.Close combat move"},
    {8, "$Tutorial.Use emplaced weapons"},
    {10, "$Tutorial.Grenade throwing"},
    {10, "$Tutorial.Grenade cooking"},
};

struct HighlightRow
{
    // Compared with the result of PlayerProfile::GetBinding. No row may use -1, which
    // DrawTutorialHint takes as no key.
    int32_t mKey;
    // Left, top, right and bottom in texels, unlike the arguments of TexelRect, which are a
    // position and a size.
    HudRect mRect;
};

// The buttons' highlights in the "hud_tutorial" texture, by key code; the sticks' axes light the stick.
constexpr HighlightRow kHighlights[] = {
    {10, {170, 56, 186, 64}},     {8, {168, 64, 185, 72}},      {14, {186, 109, 201, 127}},
    {100, {186, 109, 201, 127}},  {-100, {186, 109, 201, 127}}, {101, {186, 109, 201, 127}},
    {-101, {186, 109, 201, 127}}, {11, {231, 56, 248, 64}},     {9, {231, 64, 248, 72}},
    {15, {216, 109, 231, 127}},   {103, {216, 109, 231, 127}},  {-103, {216, 109, 231, 127}},
    {102, {216, 109, 231, 127}},  {-102, {216, 109, 231, 127}}, {4, {237, 82, 247, 91}},
    {5, {245, 92, 255, 101}},     {6, {237, 102, 247, 111}},    {7, {228, 92, 238, 101}},
};

// The upper strip of 72 and the lower edge of 44 add up to this, so a box moved up by it lies
// wholly above the view.
constexpr float kBoxHeight = 116.0f;
constexpr float kTextWidth = 320.0f;
// Phases advance by adding one, so these values must stay consecutive. An entry below kPhaseHold
// is still sliding in.
constexpr int kPhaseHold = 1;
constexpr int kPhaseFadeOut = 2;
constexpr int kPhaseDone = 3;

// Eases the slide at both ends: 0.25 gives 0.0625 · 2.5 = 0.156, and 0.5 stays 0.5. Levels outside
// 0 to 1 are clamped.
float Smoothstep(float level)
{
    return level <= 0.0f ? 0.0f : level >= 1.0f ? 1.0f : level * level * (3.0f - 2.0f * level);
}
} // namespace

// The pointer leads into the constant table and stays valid. A key without a picture gives null,
// and the hint is then drawn with no ring.
const HudRect* PlayerHud::GetHintHighlight(int32_t keyCode)
{
    for (const HighlightRow& row : kHighlights)
    {
        if (row.mKey == keyCode)
        {
            return &row.mRect;
        }
    }
    return nullptr;
}

// Both slides last one second, and the hold lasts as long as the request asked. The hold can be
// zero once QueueHint has cut it short.
float PlayerHud::GetHintPhaseDuration(const HintQueueEntry& entry)
{
    return entry.mPhase == kPhaseHold ? entry.mHold : 1.0f;
}

void PlayerHud::SetUpTutorial()
{
    // With no database both resources are null, and DrawTutorialHint then leaves the text's
    // typeface as it is.
    ObjectDatabase* database = gGlobalContext.mDatabase;
    auto* texture = database != nullptr ? RttiCast<Texture>(database->FindObject(
                                              &Texture::StaticClassDescriptor, String("hud_tutorial"), String(), true))
                                        : nullptr;
    auto* typeface = database != nullptr ? RttiCast<Typeface>(database->FindObject(&Typeface::StaticClassDescriptor,
                                                                                   String("tutorial"), String(), true))
                                         : nullptr;
    mTutorialTexture = texture;
    mTutorialBatch.SetTexture(texture, kTutorialCapacity);
    mTutorialTypeface.Reset(typeface);
    mHintText.SetParser(&GetGameStyledTextParser());
}

void PlayerHud::QueueHint()
{
    const int32_t request = mHudState->mMessageItem;
    if (request == HudState::kNoMessage)
    {
        return;
    }
    HintQueueEntry entry;
    entry.mHint = request;
    entry.mHold = mHudState->mMessageValue;
    // With nothing on show the request goes straight to the front, so its text has to be laid out
    // in this frame.
    if (mHintQueue.IsEmpty())
    {
        mHintQueue.Add(entry);
        mHintTextChanged = true;
        return;
    }
    // The shown hint ends after its current phase, and the new one waits in place of any waiting before.
    mHintQueue.Resize(2);
    mHintQueue[1] = entry;
    // Hold alone is shortened, so a slide under way is not cut. A hint 0.4 s into its slide in
    // runs the other 0.6 s, leaves the hold at the next positive time step, and slides out for a
    // second.
    mHintQueue[0].mHold = 0.0f;
}

void PlayerHud::DrawTutorialHint(const PlayerHudFrame& frame)
{
    QueueHint();
    if (mHintQueue.IsEmpty())
    {
        return;
    }
    // This reference must not be used after RemoveAt below, which shifts or empties the queue.
    HintQueueEntry& shown = mHintQueue[0];
    shown.mTimer += frame.mTimeStep;
    if (shown.mTimer > GetHintPhaseDuration(shown))
    {
        // One call advances by one phase at most and drops the time left over, so a long frame
        // cannot skip a phase.
        shown.mPhase += 1;
        shown.mTimer = 0.0f;
        if (shown.mPhase >= kPhaseDone)
        {
            mHintQueue.RemoveAt(0);
            mHintTextChanged = true;
        }
    }
    if (mHintTextChanged)
    {
        mHintTextChanged = false;
        if (mTutorialTypeface)
        {
            mHintText.SetTypeface(mTutorialTypeface.Get());
        }
        (void)mHintText.SetMaxWidth(kTextWidth);
        (void)mHintText.SetStyle(String("normal"));
        // After a removal the front is the hint that waited, or nothing, in which case the old
        // text is cleared.
        const int hint = mHintQueue.IsEmpty() ? -1 : mHintQueue[0].mHint;
        // A number outside the table shows no text.
        (void)mHintText.SetText(hint >= 0 && hint < kHintCount ? ExpandLocalizedText(String(kHints[hint].mText))
                                                               : String());
    }
    if (mHintQueue.IsEmpty())
    {
        return;
    }
    (void)mHintText.Update(frame.mTimeStep);
    // Fetched anew, because the removal above may have put another hint at the front.
    const HintQueueEntry& entry = mHintQueue[0];
    const float duration = GetHintPhaseDuration(entry);
    // The slide in counts up from 0 to 1 and the slide out counts back down. The test for a
    // duration of zero comes before the divisions.
    const float level = entry.mPhase == kPhaseHold      ? 1.0f
                        : duration <= 0.0f              ? 1.0f
                        : entry.mPhase == kPhaseFadeOut ? 1.0f - entry.mTimer / duration
                                                        : entry.mTimer / duration;
    // Level 0 gives -116, level 0.5 gives -58 and level 1 gives 0.
    const float top = Smoothstep(level) * kBoxHeight - kBoxHeight;
    mHintClock += frame.mTimeStep;
    const HudAnchor& anchor = GetAnchor(kAdjustBottom);
    // The box keeps its colours under the HUD's fade.
    const Colour white(255, 255, 255, 255);
    const float w = mViewWidth;
    mTutorialBatch.Begin();
    mTutorialBatch.AddQuad(mTutorialBatch.TexelRect(192, 1, 32, 1), {0.0f, top, w, top + 72.0f}, anchor, white);
    // The lower edge has three pieces. The outer two are stretched to fit the view, while the
    // middle one keeps its 29 by 44 texels and so stays undistorted.
    mTutorialBatch.AddQuad(mTutorialBatch.TexelRect(192, 0, 17, 44), {0.0f, top + 72.0f, w - 163.0f, top + 116.0f},
                           anchor, white);
    mTutorialBatch.AddQuad(mTutorialBatch.TexelRect(209, 0, 29, 44),
                           {w - 163.0f, top + 72.0f, w - 134.0f, top + 116.0f}, anchor, white);
    mTutorialBatch.AddQuad(mTutorialBatch.TexelRect(238, 0, 17, 44), {w - 134.0f, top + 72.0f, w, top + 116.0f}, anchor,
                           white);
    const float padX = w - 122.5f;
    const float padY = top + 15.0f;
    mTutorialBatch.AddQuad(mTutorialBatch.TexelRect(0, 0, 111, 86), {padX, padY, padX + 111.0f, padY + 86.0f}, anchor,
                           white);
    const int function = entry.mHint >= 0 && entry.mHint < kHintCount ? kHints[entry.mHint].mFunction : -1;
    PlayerProfile* profile = function >= 0 ? GetCurrentPlayerProfile() : nullptr;
    const int32_t key = profile != nullptr ? profile->GetBinding(function) : -1;
    if (const HudRect* rect = key != -1 ? GetHintHighlight(key) : nullptr)
    {
        // The highlights lie in the texture where the buttons of a second pad picture at (153, 56) are.
        const float x0 = padX + rect->mX0 - 153.0f;
        const float y0 = padY + rect->mY0 - 56.0f;
        const float x1 = x0 + rect->mX1 - rect->mX0;
        const float y1 = y0 + rect->mY1 - rect->mY0;
        mTutorialBatch.AddQuad(mTutorialBatch.TexelRectF(*rect), {x0, y0, x1, y1}, anchor, white);
        const float cx = (x0 + x1) * 0.5f;
        const float cy = (y0 + y1) * 0.5f;
        for (int ring = 0; ring < 2; ++ring)
        {
            // Each ring shrinks from full size to nothing in four seconds, and the second runs
            // half a cycle apart. At a clock of 1 the factors are 0.75 and 0.25.
            const float q = 1.0f - std::fmod(mHintClock * 0.25f + 0.5f * float(ring), 1.0f);
            // Fades in over the first quarter of the shrinking and out over the last, so a ring
            // does not pop when it starts again at full size.
            const float alpha = q < 0.25f ? 4.0f * q : q > 0.75f ? 1.0f - 4.0f * (q - 0.75f) : 1.0f;
            const float hw = 53.0f * q * 0.5f;
            const float hh = 63.0f * q * 0.5f;
            mTutorialBatch.AddQuad(mTutorialBatch.TexelRect(112, 0, 53, 63), {cx - hw, cy - hh, cx + hw, cy + hh},
                                   anchor, Colour(255, 255, 255, uint8_t(alpha * 255.0f)));
        }
    }
    mTutorialBatch.End();
    const TextLayout& layout = mHintText.GetLayout();
    if (layout.mWidth > 0.0f)
    {
        // The text ends where the middle edge piece begins and is centred on the 72 high strip.
        // Draw gets no anchor, so the scale and offset are applied here by hand.
        mHintText.Draw(white, w - 163.0f - layout.mWidth,
                       (top + 36.0f) * anchor.mScale + anchor.mOffset - layout.mHeight * 0.5f, 1.0f, MenuTextScale);
    }
}
