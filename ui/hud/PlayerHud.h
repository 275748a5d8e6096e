#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "base/image/Colour.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"
#include "render/text/Typeface.h"
#include "ui/hud/GameNotice.h"
#include "ui/hud/HudMessage.h"
#include "ui/hud/HudSpriteBatch.h"
#include "ui/text/AnimatedStyledText.h"

class ActorStatistics;
class Entity;
class FirstPerson;
class Material;
class ObjectManager;
class Texture;
class PlayerHudService;
class WeaponFunctionService;
struct HudState;
struct StreamingRequest;

// A text the elements queue during the frame, drawn in one pass at its end in the default font. Its colour has the
// HUD's fade applied and its y its anchor; align 0 centres it on x, 1 starts it at x, -1 ends it at x.
struct HudText
{
    String mText;
    Colour mColour;
    float mX = 0.0f;
    float mY = 0.0f;
    int mAlign = 0;
};

// A tutorial hint waiting or shown: its number, its phase (fade-in, hold, fade-out, done) with the time in it, and
// the hold's length.
struct HintQueueEntry
{
    int mHint = -1;
    int mPhase = 0;
    float mTimer = 0.0f;
    float mHold = 5.0f;
};

// What the HUD draws one frame with: the viewport's size in pixels and the frame's time steps.
struct PlayerHudFrame
{
    float mViewportWidth = 512.0f;
    float mViewportHeight = 448.0f;
    float mTimeStep = 0.0f;     // seconds
    int mTimeStepMs = 0;        // milliseconds
    float mGameTimeStep = 0.0f; // the game clock's step, which moves the notices
};

// What the ammunition panels read of a fire mode: its weapon type, clip size and the two counters, whether it is
// reloading and ready to fire again, the resource's "Unlimited", "Temperature"."Increase" and "IsPrimary", its heat,
// and whether a secondary shares the primary's counters. The identity tells one fire mode from another.
struct HudFireMode
{
    const void* mIdentity = nullptr;
    int32_t mType = 0;
    int32_t mClipSize = 0;
    int32_t mClip = 0;
    int32_t mSpare = 0;
    bool mReloading = false;
    bool mReady = false;
    bool mUnlimited = false;
    float mHeatIncrease = 0.0f;
    float mHeat = 0.0f;
    bool mIsPrimary = true;
    bool mSharesPrimary = false;
};

// What the score panel is laid out from: the viewport in pixels, the text size and the column unit (the width of
// "WWWWW " in the default font), the game mode with the two faction scores, the entities whose actors are listed
// and the local player's actor, whose row is tinted.
struct ScorePanelInput
{
    float mViewportX = 0.0f;
    float mViewportY = 0.0f;
    float mViewportWidth = 512.0f;
    float mViewportHeight = 448.0f;
    float mTextSize = 0.0f;
    float mColumnUnit = 0.0f;
    int32_t mGameMode = 0;
    int32_t mUcfScore = 0;
    int32_t mDraskariScore = 0;
    const ObjectManager* mEntities = nullptr;
    const Entity* mLocalActor = nullptr;
};

// The score panel in viewport pixels: its translucent box and its texts (align 0 centred on x, 1 starting at x),
// in the order they are drawn.
struct ScorePanel
{
    HudRect mBox;
    Colour mBoxColour;
    Array<HudText> mTexts;
};

// One local player's HUD: the 2D overlay over that player's first-person view. It never decides anything: each frame
// it reads the view (its owner and the owner's weapons and character), the view's HudState and the owner's playable
// character, and draws the elements in a fixed order. Layouts are in view pixels with the logical height H (the
// viewport's height over the vertical scale, 8/7 in PAL), and every y passes one of three anchors (top, the centre
// line 244, the bottom line 448) so that one set of numbers serves every video mode and aspect.
//
// The HudState fields it reads, by the names the elements' descriptions use: weaponMode is mViewModeCode,
// reloadState mReloadStage, weaponReady mCanFire, grenadeCount mGrenadeCount, promptCode mActionPrompt, hits
// mReceivedHits, targetCode mAimResult, aimOffset mScreenOffset, stamina mStamina, notifications mNotifications,
// pickupShown/pickupWeaponType/pickupAmount mPickupNotice, weaponPickupShown mWeaponPickupNotices,
// hintRequest/hintHoldTime mMessageItem/mMessageValue, showWeaponIcon mSelectButtonDown; the three unnamed flag bytes
// are checkpointTaken mFrameFlag, showPosition mLastingFlag and showScores mFrameFlag2.
//
// Every colour it builds is multiplied by 1 - fade, except those of the damage bands, the slanted health gauge, the
// tutorial hint box, the script notices and the score panel. Main thread only.
class PlayerHud : public CoreObject
{
    DROVMARK_DECLARE_CLASS(PlayerHud)

public:
    // Vertex capacities of the batches: layouts stay within them.
    static constexpr int kPartsCapacity = 1280;
    static constexpr int kIconsCapacity = 32;
    static constexpr int kCrosshairCapacity = 8;
    static constexpr int kTutorialCapacity = 64;
    static constexpr int kMessageCapacity = 36;
    static constexpr int kWeaponIconCapacity = 32;
    static constexpr float kMaxDamageTime = 1.5f;
    static constexpr int kHitFlashMs = 800;
    static constexpr float kCheckpointTime = 2.0f;
    // Layout B's slant (27.5 degrees), of its gauge and of the rounds beside it.
    static constexpr float kLayoutBSlant = 0.479966f;

    // Makes the HUD in the holder when it is empty, then (new or not) points it at the view and its state.
    static PlayerHud* Create(Counted<PlayerHud>& holder, FirstPerson* view, HudState* state);
    // Gives up what the HUD holds and empties the holder (the name Release is the reference count's).
    static void ReleaseHud(Counted<PlayerHud>& holder);
    static void SetFade(PlayerHud* holder, float fade);
    // Draws one frame; nothing while the view's owner is not alive (and nothing moves on then).
    static void Draw(PlayerHud* holder, const PlayerHudFrame& frame);

    // Timers, flashes and memories to 0; the notices go.
    void Reset();
    // Points the HUD at the view it draws over and the view's state (not owned).
    void Attach(FirstPerson* view, HudState* state);
    // Forgets the view and lets go of the notices and texts, as the HUD is given up.
    void Detach();
    // The colour with its alpha times 1 - fade (truncated).
    Colour FadeColour(const Colour& colour) const;
    // Queues a text for the frame's text pass.
    void AddText(const HudText& text);

    // Where the text pass and the notices' lines go (nothing by default), and the one before. A notice's line has
    // its opacity in the colour's alpha and align 2 (centred on x, its line index in y).
    using TextSink = void (*)(const HudText& text);
    static TextSink SetTextSink(TextSink sink);

    float GetViewWidth() const { return mViewWidth; }
    float GetViewHeight() const { return mViewHeight; }
    const HudAnchor& GetAnchor(int adjust) const;
    float GetFade() const { return mFade; }
    const Array<GameNotice>& GetNotices() const { return mNotices; }
    const float* GetDamageTimers() const { return mDamageTimers; }
    int GetHitFlashMs() const { return mHitFlashMs; }
    int GetPromptFlash() const { return mPromptFlash; }
    float GetReloadBlend() const { return mReloadBlend; }
    bool NeedsSetup() const { return mNeedsSetup; }

    HudSpriteBatch mPartsBatch;
    HudSpriteBatch mIconsBatch;
    HudSpriteBatch mCrosshairBatch;
    HudSpriteBatch mTutorialBatch;
    HudSpriteBatch mMessageBatch;
    HudSpriteBatch mWeaponIconBatch;
    // The damage bands' quads, over the hit overlay.
    HudSpriteBatch mBandsBatch;

    // The layout A health colour at a health fraction, and the byte blend it is made with:
    // from + ((to - from) · int(t · 255)) / 256 per channel.
    static Colour HealthColour(float fraction);
    static Colour BlendColour(const Colour& from, const Colour& to, float t);

    // The tutorial's hints: how many, the highlight of a key code in the "hud_tutorial" texture (null: none), and
    // how long an entry's phase lasts (the hold its own time, the fades a second each).
    static constexpr int kHintCount = 13;
    static const HudRect* GetHintHighlight(int32_t keyCode);
    static float GetHintPhaseDuration(const HintQueueEntry& entry);
    const Array<HintQueueEntry>& GetHintQueue() const { return mHintQueue; }

    // The picture of a weapon type's rounds in the "Ammo Icons" texture, in pixels; all 0 for a type without one.
    struct AmmoIcon
    {
        int mX = 0;
        int mY = 0;
        int mW = 0;
        int mH = 0;
    };
    static AmmoIcon GetAmmoIconRect(int32_t weaponType);
    // The ammunition panel's icon of a weapon type in the "Parts" texture, in pixels, and the panel's width; a heated
    // fire mode has the heat gauge's.
    struct AmmoPanelIcon
    {
        AmmoIcon mRect;
        int mWidth = 0;
    };
    static AmmoPanelIcon GetAmmoPanelIcon(int32_t weaponType, bool heated);
    // Adds every texture the HUD draws (the character's HUD textures, the weapon's icon and crosshairs) to the view's
    // streaming request, needed at once.
    void RequestResources(StreamingRequest* request);
    // Layout B's slanted health gauge at a health fraction: its pieces (one to four) in the gauge's 61 x 94 area, each
    // coloured along the slant; the count.
    static int BuildHealthGauge(float health, HudQuad (&pieces)[4]);
    // A fire mode as the panels read it; false for none.
    static bool ReadFireMode(WeaponFunctionService* fireMode, HudFireMode& out);
    // Layout A's ammunition panels from the right edge leftwards on the line, the left cap and the grenades, or
    // layout B's beside its right frame over the bottom line (the fire modes may be null), as one parts batch and the
    // text pass: what the frame draws of them.
    void DrawAmmunitionPanels(const HudFireMode* primary, const HudFireMode* secondary, float line,
                              bool layoutB = false);
    // The weapon icon's timer (select held keeps it up; it slides out 2.25 s after) and its slide, 0 to 1.
    void UpdateWeaponIcon(float dt, bool selectHeld);
    float GetWeaponIconSlide() const;
    float GetWeaponIconTimer() const { return mWeaponIconTimer; }
    const HudPickupMessage& GetPickupMessage() const { return mPickupMessage; }
    // The icon message's events of a frame: an icon shown (restarted in place when it is the one shown, its alpha
    // kept), and the weapon pickup prompt while a weapon pickup is at hand (null: no such event); then its fade by dt.
    void UpdateIconMessage(Texture* iconShown, Texture* weaponPickup, float dt);
    const HudMessage& GetIconMessage() const { return mIconMessage; }

    // The scoreboard's order: the highest score first, by a quicksort whose pivots a generator seeded at 0 for every
    // sort chooses, so that equal scores keep one order for one input order.
    static void SortActorsByScore(Array<ActorStatistics*>& rows);
    // The statistics of every actor among the entities whose faction bits share one with the mask, best first.
    static void CollectScoreRows(const ObjectManager* entities, uint32_t factionMask, Array<ActorStatistics*>& rows);
    // The box, the title, the team scores outside Deathmatch and one table (Deathmatch: the all-hostile actors) or
    // two (the factions), each with its header and as many rows as fit.
    static void LayoutScorePanel(const ScorePanelInput& input, ScorePanel& panel);

    // The damage timers' order.
    static constexpr int kBandFront = 0;
    static constexpr int kBandRight = 1;
    static constexpr int kBandBack = 2;
    static constexpr int kBandLeft = 3;

    PlayerHud();

    // The crosshair's layers (spread, then centre; a missing one or one without a texture is skipped) at the view's
    // middle in the target's colour: red for code 1, green for 2, else white. A lock-on fire mode (lock time above
    // 0) shows on an animated texture the frame of the time the trigger has been held, wrapping every lock time.
    void DrawCrosshairLayers(Material* const (&layers)[2], float lockTime, float held);

private:
    void SetUp();
    void DrawElements(const PlayerHudFrame& frame);
    // The crosshair's two layers (spread, then centre) of the primary fire mode, in the target's colour.
    void DrawCrosshair(WeaponFunctionService& primary);
    Colour CrosshairColour(int32_t targetCode) const;
    // The action prompt's icon above the bottom line.
    void DrawPrompt(float bottom);
    // "CheckPoint" for two seconds after a checkpoint is taken.
    void DrawCheckpointNotice(float dt);
    // The frame's hits light the band of the side they came from; the lit bands are drawn over the whole viewport.
    void TakeHits();
    void DrawDamageBands(const PlayerHudFrame& frame);
    void UpdateNotices(const PlayerHudFrame& frame);
    // The rounds' reload blend: towards 1 at 8 a second while a reload runs, back at 10 a second as it finishes.
    void UpdateReloadBlend(float dt);
    // The panels of the owner's character: layout A for Corwell, Kovra and Velnir (none for no character).
    void DrawPanels(float bottom, float dt);
    // Layout A's health frame, its 20 segments in the health colour and the stamina marks.
    void DrawHealthPanelA(float bottom);
    void DrawAmmunitionA(const HudFireMode* primary, const HudFireMode* secondary, float line);
    // Layout B: the grenades, the slanted health gauge and the two frames.
    void DrawPanelsB(float bottom);
    float GetOwnerHealthFraction() const;
    // Layout A's weapon icon over the bottom line; the line the ammunition panels stand on.
    float DrawWeaponIconA(float bottom);
    // The rounds of the fire mode in its panel centred on c above the line s: layout A's upright, layout B's slanted
    // in the right frame's window.
    void DrawRounds(const HudFireMode& mode, float c, float s, bool layoutB);
    void DrawBelt(const HudFireMode& mode, const AmmoIcon& icon, const HudRect& texels, int shown, float c, float y0);
    void DrawDesignatorCells(const HudFireMode& mode, float x, float y);
    // A count queued centred at x on the line s, through the bottom anchor.
    void QueueCount(const String& text, float x, float s);
    void DrawPanelFrame(float& x, int width, float line, int firstWidth);
    // The pickup message: made anew by the frame's pickup, fading in over a quarter second, shown two seconds and
    // fading out over one; drawn at (W - 20, H/4) while it lasts.
    void UpdatePickupMessage(float dt);
    // The pickup's icon above the row, "+" and the count ending at x, and up to three of the rounds' pictures to its
    // left.
    void DrawPickupMessage(float x, float y);
    // The icon centred on (x, y) and, with a typeface, its caption below it.
    void DrawIconMessage(float x, float y, Typeface* typeface);
    // The tutorial's texture and typeface, found by name in the world's database.
    void SetUpTutorial();
    // The frame's hint request: queued after the shown hint, which then ends after its phase.
    void QueueHint();
    // The hint box sliding in from the top with the text, the pad and the hinted button's highlight.
    void DrawTutorialHint(const PlayerHudFrame& frame);
    void DrawTexts();
    // The score panel over the viewport, in the game system's default font: its own colours, no fade.
    void DrawScorePanel(const PlayerHudFrame& frame);
    // Layout B's ammunition: the primary fire mode's rounds or heat gauge beside the right frame, the secondary's
    // icon above it.
    void DrawAmmunitionB(const HudFireMode* primary, const HudFireMode* secondary, float bottom);
    // The spare count (never counting up during a reload) and the fire mode it belongs to; queued at c over s.
    void ShowSpareCount(const HudFireMode& mode, float c, float s);
    // The heat gauge's filled part and its frame from those texel columns at (x, y); the clip count at c over s.
    void DrawHeatGauge(const HudFireMode& mode, int filledX, int emptyX, int texelY, float x, float y, float c,
                       float s);
    // A secondary fire mode's icon centred on (x, y), dim when its clip is empty, and "Full" or its spare count at x
    // over s.
    void DrawSecondaryIcon(const HudFireMode& mode, float x, float y, float s);
    // The rounds a clip shows: the one just fired stays a frame, and the reload blend takes them away.
    int CountShownRounds(const HudFireMode& mode) const;

    Texture* mHitOverlay = nullptr;
    FirstPerson* mFirstPerson = nullptr;
    HudState* mHudState = nullptr;
    float mDamageTimers[4] = {};
    int mHitFlashMs = 0;
    float mViewWidth = 0.0f;
    float mViewHeight = 0.0f;
    float mHalfWidth = 0.0f;
    float mHalfHeight = 0.0f;
    HudAnchor mAnchors[3];
    bool mNeedsSetup = true;
    bool mOverflowSaid = false;
    float mFade = 0.0f;
    int mShownClip = 0;
    int mShownSpare = 0;
    float mReloadBlend = 0.0f;
    float mWeaponIconTimer = 0.0f;
    const void* mLastFireMode = nullptr;
    int mPromptFlash = 0;
    float mCheckpointTimer = 0.0f;
    Array<GameNotice> mNotices;
    HudPickupMessage mPickupMessage;
    HudMessage mIconMessage;
    AnimatedStyledText mIconCaption;
    Array<HintQueueEntry> mHintQueue;
    Texture* mTutorialTexture = nullptr;
    Counted<Typeface> mTutorialTypeface;
    AnimatedStyledText mHintText;
    bool mHintTextChanged = false;
    float mHintClock = 0.0f;
    Array<HudText> mTextList;
};

// The HUD hooks of the game system (game/system/MenuHooks.h): the player entry holds the HUD made for its view.
CoreObject* CreatePlayerHudHook(int player, FirstPerson& view);
void ReleasePlayerHudHook(CoreObject* hud);
void DrawPlayerHudHook(CoreObject* hud, float dt);
// The views' way to their HUD's textures, which the menus' registration installs.
PlayerHudService& GetPlayerHudStreaming();
